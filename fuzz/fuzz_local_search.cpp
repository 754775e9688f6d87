// Bibliant - personal reference manager.
// Fuzz target: both query parsers, the query text, and the search run with its report on a
// small library. The input is read as UTF-16 code units (two bytes each, little-endian); its
// first line is the query, the rest becomes the title and notes of one of the titles, so the
// highlighting meets any text the formatter can write.
#include "fuzz/fuzz_input.h"
#include "search/local_search.h"
#include "search/search_term.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/Style.h"
#include "styles/formatter.h"
#include "styles/rtf.h"
#include "styles/text/string_tools.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

const vellox::CStyle& Style() {
    static const vellox::CStyle style = [] {
        std::vector<std::u16string> fields(vellox::CStyle::kFieldCount);
        fields[vellox::CStyle::kName] = u"Fuzz";
        fields[vellox::CStyle::kNameSeparator] = u", ";
        fields[vellox::CStyle::kEtAlText] = u" et al.";
        fields[vellox::CStyle::kArticleTemplate] = u"AU YEAR. TITLE. JOURNAL.";
        fields[vellox::CStyle::kGenericTemplate] = u"AU YEAR. TITLE.";
        return vellox::CStyle(std::move(fields));
    }();
    return style;
}

void AddTitle(vellox::TitleMan& titles, std::u16string_view kind, std::u16string_view title,
              std::u16string_view authors, std::u16string_view folder, std::u16string_view notes) {
    auto record = vellox::CreateTitleByKeyword(kind);
    std::u16string error;
    record->SetField(u"Title", title, error);
    record->SetField(u"Authors", authors, error);
    record->SetField(u"Year", u"2001", error);
    record->SetField(u"Notes", notes, error);
    record->SetFolder(std::u16string(folder));
    titles.Add(std::move(record));
}

// Every link lies in the visible text and shows its own text there; the report is one group.
void CheckReport(const vellox::SearchReport& report) {
    if (report.rtf.empty()) {
        Check(report.links.empty());
        return;
    }
    const std::u16string visible = vellox::RtfToPlainText(report.rtf);
    for (const vellox::ReportLink& link : report.links) {
        Check(link.start >= 0 && link.start <= link.end);
        Check(link.end <= static_cast<long>(visible.size()));
        Check(visible.compare(static_cast<size_t>(link.start),
                              static_cast<size_t>(link.end - link.start), link.text) == 0);
    }
    Check(report.TitlesListed() <= vellox::kMaxReportTitles);
}

void Search(const vellox::SearchTermList& list, vellox::TitleMan& titles) {
    CheckReport(vellox::RunLocalSearch(list, titles, &Style()));
    for (int i = 0; i < titles.GetCount(); ++i) {
        const std::u16string entry = vellox::FormatReferenceAt(titles, i, &Style());
        const std::u16string highlighted = vellox::HighlightReference(entry, list);
        // Colouring never changes the text.
        Check(vellox::RtfToPlainText(highlighted) == vellox::RtfToPlainText(entry));
        vellox::CountMatches(*titles.GetAt(i), vellox::QueryText(list));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned runs = 0;
    if (++runs % 1000 == 0) {
        vellox::ResetTechnicalWords();
    }
    const std::u16string text = vellox::fuzz::Utf16Units(data, size);
    const size_t lineEnd = text.find(u'\n');
    const std::u16string query = text.substr(0, lineEnd);
    const std::u16string rest = lineEnd == std::u16string::npos ? u"" : text.substr(lineEnd + 1);

    vellox::TitleMan titles;
    AddTitle(titles, u"article", u"Heart failure and stroke", u"Smith, J.", u"", u"");
    AddTitle(titles, u"book", u"House prices", u"Jones, K.; Brown, C.", u"Deleted Items\\", u"");
    AddTitle(titles, u"article", rest, u"Lee, A.", u"Reviews\\", rest);
    AddTitle(titles, u"title", u"par line i0 cf2 ansi", u"", u"", u"{\\par}");

    std::u16string error;
    vellox::SearchTermList local;
    if (vellox::ParseLocal(query, local, error)) {
        Search(local, titles);
        // The query written back reads again.
        vellox::SearchTermList again;
        vellox::ParseLocal(vellox::QueryText(local), again, error);
    } else {
        Check(!error.empty());
    }
    vellox::SearchTermList online;
    if (vellox::ParseOnline(query, online, error)) {
        Search(online, titles);
    }
    // The hot-term path takes any text as a word.
    vellox::SearchTermList hot;
    vellox::AddHotTerm(hot, query, false, size % 2 == 1, error);
    vellox::AddHotTerm(hot, rest.substr(0, 40), size % 3 == 0, false, error);
    Search(hot, titles);
    return 0;
}
