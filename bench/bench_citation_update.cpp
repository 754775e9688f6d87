// Bibliant - personal reference manager.
// The update of a document's citations: a .docx document (DocxDocument, in memory) with N
// citation fields over 300 titles, each field citing one to three of them, in paragraphs of
// text, is formatted again with UpdateDocument (refresh clear: the titles come from the fields
// alone) in an author-date style (APA) and a numbered one (Vancouver), for N = 1,000 and
// 10,000. The document is read before the clock starts; each update is timed on a fresh copy.
// Goals: 1,000 fields take under 1 second, and 10,000 fields at most 12 times as long. The
// figure is the updating thread's processor time, so that other work on a busy machine does not
// count against it; the elapsed time is printed beside it.
//   bench_citation_update [ROUNDS]   (each update ROUNDS times, 3 by default; the best counts)
#include "addin/citation_field.h"
#include "addin/docx_document.h"
#include "addin/host_link.h"
#include "addin/word_commands.h"
#include "bench_goals.h"
#include "platform/main_thread.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "styles/default_style.h"
#include "support/scripted_ui.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vellox;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTitles = 300;

double ThreadProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
// The two document sizes; BENCH_SMALL and BENCH_LARGE (environment) set others for a quick look.
const int kSmall = std::getenv("BENCH_SMALL") ? std::atoi(std::getenv("BENCH_SMALL")) : 1000;
const int kLarge = std::getenv("BENCH_LARGE") ? std::atoi(std::getenv("BENCH_LARGE")) : 10000;

// No running program: the update needs none without refresh.
class NoProgram final : public AddinHost {
public:
    bool FindMainWindow() override { return false; }
    bool SelectedTitles(std::vector<int32_t>&) override { return false; }
    std::optional<std::u16string> FormatReference(int32_t, int32_t) override { return {}; }
    std::optional<std::u16string> ShortDescription(int32_t) override { return {}; }
    std::optional<std::u16string> RecordText(int32_t) override { return {}; }
    int32_t FindUuid(std::u16string_view) override { return -1; }
    bool BringToFront() override { return false; }
    bool ShowTitle(std::u16string_view) override { return false; }
    bool LogMessage(std::u16string_view) override { return false; }
    bool ShowBalloon(std::u16string_view) override { return true; }
    bool StartProgram(std::u16string&) override { return false; }
};

// A silent word processor over one document.
class Word final : public WordApplication {
public:
    WordSelection* Selection() override { return nullptr; }
    void SetStatusBar(std::u16string_view) override {}
};

std::vector<std::u16string> RecordTexts() {
    const char16_t* surnames[] = {u"Smith",  u"Jones", u"Brown",  u"Li",    u"Garcia", u"Müller",
                                  u"Nguyen", u"Rossi", u"Tanaka", u"Silva", u"Cohen",  u"Okafor"};
    std::vector<std::u16string> records;
    for (int i = 0; i < kTitles; ++i) {
        std::unique_ptr<CTitle> title = CreateTitleByKeyword(u"article");
        std::u16string authors = std::u16string(surnames[i % 12]) + u", A.";
        if (i % 3 != 0) {
            authors += u"\n" + std::u16string(surnames[(i / 12) % 12]) + u", B.";
        }
        title->SetStoredText(u"Authors", authors);
        title->SetStoredText(u"Year", FromUtf8(std::to_string(1950 + i % 50)));
        title->SetStoredText(u"Title", FromUtf8("Study number " + std::to_string(i)));
        title->SetStoredText(u"Journal", u"Journal of Benchmarks");
        title->SetStoredText(u"Journal Abbreviation", u"J Bench");
        title->SetStoredText(u"Volume", u"12");
        title->SetStoredText(u"Pages", u"1-10");
        char uuid[64];
        std::snprintf(uuid, sizeof uuid, "{%08d-0000-4000-8000-000000000000}", i);
        title->SetUuid(FromUtf8(uuid));
        records.push_back(title->ToRecordText());
    }
    return records;
}

std::string Base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size()) {
            v |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

// The main document part as Cite leaves it: N paragraphs of text, each with a citation field
// not formatted yet whose payload is in w:fldData (UTF-16LE in base64, as Word keeps it).
// Written as XML, so that building it does not weigh on the run.
std::string MakeDocumentXml(int fields, const std::vector<std::u16string>& records) {
    std::mt19937 random(static_cast<unsigned>(fields));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/"
                      "2006/main\"><w:body>";
    for (int i = 0; i < fields; ++i) {
        std::u16string payload = kPayloadStart;
        const int cited = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < cited; ++k) {
            payload += PayloadBlock(records[random() % records.size()]);
        }
        std::string bytes;
        for (const char16_t c : payload) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        xml += "<w:p><w:r><w:t xml:space=\"preserve\">A sentence that cites </w:t></w:r>"
               "<w:r><w:fldChar w:fldCharType=\"begin\"><w:fldData xml:space=\"preserve\">";
        xml += Base64(bytes);
        xml += "</w:fldData></w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\">ADDIN "
               "BLNT Field \\* MERGEFORMAT </w:instrText></w:r><w:r><w:fldChar "
               "w:fldCharType=\"separate\"/></w:r><w:r><w:t>{ADDIN BLNT Field}</w:t></w:r>"
               "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>.</w:t></w:r></w:p>";
    }
    xml += "<w:p/></w:body></w:document>";
    return xml;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    bench::Goals goals;
    ManualLoop loop(ManualLoop::Clock::Virtual);
    ScriptedUi ui;
    StyleContext styles(loop, ui);
    styles.SetProgramFolder(VELLOX_BUILD_PROGRAM_DIR);
    styles.Loader().LoadAll();
    if (!goals.Require("the shipped styles load", styles.Styles().GetCount() > 0)) {
        return goals.Finish();
    }
    const std::vector<std::u16string> records = RecordTexts();
    NoProgram host;
    Word word;
    for (const char16_t* style : {u"APA", u"Vancouver"}) {
        styles.ChooseStyle(style);
        double seconds[2] = {0, 0};
        const int sizes[2] = {kSmall, kLarge};
        for (int s = 0; s < 2; ++s) {
            if (s == 1 && seconds[0] > 10.0) {
                // Ten times over its goal already: the large document would take hours.
                std::printf("%s, %d fields: skipped\n", ToUtf8(style).c_str(), sizes[s]);
                seconds[1] = -1;
                break;
            }
            const std::string xml = MakeDocumentXml(sizes[s], records);
            double best = 1e9;
            double bestElapsed = 1e9;
            int formatted = 0;
            for (int r = 0; r < rounds; ++r) {
                std::unique_ptr<DocxDocument> document = DocxDocument::FromDocumentXml(xml);
                if (!goals.Require("the document reads",
                                   document && document->Fields().Count() == sizes[s])) {
                    return goals.Finish();
                }
                AddinContext context{word, host, ui, styles};
                const auto start = Clock::now();
                const double processorStart = ThreadProcessorSeconds();
                const bool updated = UpdateDocument(context, *document, false);
                const double processor = ThreadProcessorSeconds() - processorStart;
                const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
                goals.Require("the update succeeds", updated);
                best = std::min(best, processor);
                bestElapsed = std::min(bestElapsed, elapsed);
                formatted = 0;
                WordFields& fields = document->Fields();
                for (int i = 1; i <= fields.Count(); ++i) {
                    const WordField& field = *fields.Item(i);
                    formatted += IsCitationField(field) && !field.Result().empty() &&
                                 field.Result() != u"{ADDIN BLNT Field}";
                }
            }
            goals.Require("every citation is formatted", formatted == sizes[s]);
            seconds[s] = best;
            std::printf("%s, %d fields: %.3f s processor, %.3f s elapsed\n", ToUtf8(style).c_str(),
                        sizes[s], best, bestElapsed);
            std::fflush(stdout);
        }
        const std::string name = ToUtf8(style);
        goals.AtMost(name + ": " + std::to_string(sizes[0]) + " fields (s)", seconds[0], 1.0,
                     "%.3f");
        goals.Require(name + ": the large document was updated", seconds[1] >= 0);
        if (seconds[1] >= 0) {
            goals.AtMost(name + ": " + std::to_string(sizes[1]) + " fields / " +
                             std::to_string(sizes[0]) + " fields",
                         seconds[1] / seconds[0], 12.0);
        }
    }
    return goals.Finish();
}
