// Bibliant - personal reference manager.
// The update of a document: every citation field read into one collection, formatted again
// in document order, and the reference list rebuilt; the rich results of fields.
#include "addin/citation_field.h"
#include "addin/command_support.h"
#include "addin/host_link.h"
#include "addin/word_commands.h"
#include "addin/word_document.h"
#include "platform/messages.h"
#include "platform/ui.h"
#include "store/TitleMan.h"
#include "styles/default_style.h"
#include "styles/formatter.h"
#include "styles/text/string_tools.h"

#include <memory>
#include <new>

namespace vellox {
namespace {

// Written into a field whose result is empty before its result range is taken, so the range that
// SetFieldResultRich replaces is not empty.
constexpr char16_t kBlankResult[] = u"{ADDIN BLNT Blank Field}";

// One field of the document during an update.
struct FieldRecord {
    // Null when Item gave nothing for this index; both passes of UpdateDocument skip such records.
    WordField* field = nullptr; // null: the field could not be had
    // Set only after ReadPayload succeeded on the field's data; the second pass formats only these
    // records.
    bool citation = false;
    // Positions in the collection of the titles this field cites, filled by ReadPayload and passed
    // to FormatCitation in the second pass.
    std::vector<int> indexes;
};

// ASCII only, so a run of control words ends at the first character outside a-z, A-Z and 0-9.
bool IsAsciiAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The body of a rich-text document: what follows "\rtf" with the control words after it (and
// one space), up to the last "}".
std::u16string_view RichTextBody(std::u16string_view rtf) {
    // Example: for "{\rtf1\ansi\deff0 Hello}" the header is at 1, start moves past "1\ansi\deff0"
    // and the one space to land on H, and end is the last brace, giving "Hello". A '{' stops the
    // skip, so a group such as a font table stays in the body.
    size_t start = 0;
    const size_t header = rtf.find(u"\\rtf");
    if (header != std::u16string_view::npos) {
        start = header + 4;
        while (start < rtf.size() &&
               (IsAsciiAlnum(rtf[start]) || rtf[start] == u'\\' || rtf[start] == u'-')) {
            ++start;
        }
        if (start < rtf.size() && rtf[start] == u' ') {
            ++start;
        }
    }
    size_t end = rtf.rfind(u'}');
    // With no closing brace, or one only inside the skipped header, the body runs to the end of
    // the text.
    if (end == std::u16string_view::npos || end < start) {
        end = rtf.size();
    }
    return rtf.substr(start, end - start);
}

// A citation as FormatCitation writes it, without the document header and the group ends:
// plain text when no control word is left.
std::u16string StripCitation(std::u16string_view citation) {
    // Every '}' is removed, not just group ends, so a brace in the citation's own text is lost
    // too; the result is used as text only when no backslash is left in it.
    std::u16string text(citation);
    ReplaceAll(text, kRtfHeader, u"");
    ReplaceAll(text, u"}", u"");
    return text;
}

void ShowFieldError(AddinContext& context, std::u16string_view error) {
    // The fixed field-object error heads the message, with the detail from ReadPayload on the next
    // line.
    context.ui.ShowMessage(std::u16string(text::kFieldObjectError) + u"\n" + std::u16string(error),
                           MessageKind::Error);
}

} // namespace

bool SetFieldResultRich(WordField& field, std::u16string_view rtf, bool restoreFont,
                        bool restoreParagraph) {
    if (field.ShowCodes()) {
        field.SetShowCodes(false);
    }
    if (field.Result().empty()) {
        field.SetResult(kBlankResult);
    }
    std::unique_ptr<WordRange> result = field.ResultRange();
    if (!result) {
        return false;
    }
    // Font and paragraph format are read before the insertion replaces the text that carries them,
    // so they can be put back afterwards.
    const WordFont font = result->Font();
    const WordParagraphFormat paragraph = result->ParagraphFormat();

    std::u16string rich = kRtfHeader;
    rich += u"{\\fonttbl{\\f0\\fnil\\fcharset0 ";
    rich += font.name;
    rich += u";}}";
    // Rich text gives sizes in half-points: a 12 pt font gives \fs24; the cast truncates, so 10.25
    // pt gives \fs20.
    rich += FormatMessage(u"\\f0\\fs%d ", {FromNumber(static_cast<long long>(font.size * 2))});
    // The given document's header control words are dropped, so the text follows the font table
    // built here and starts in the result's own font.
    rich += RichTextBody(rtf);
    rich += kRtfEnd;

    if (!result->InsertRichText(rich)) {
        // On a false return the blank placeholder written above may remain as the result.
        return false;
    }
    if (restoreParagraph) {
        result->SetParagraphFormat(paragraph);
    }
    if (restoreFont) {
        result->SetFont(font);
    }
    return true;
}

WordField* InsertReferenceList(WordFields& fields, WordRange& range, std::u16string_view rtf) {
    // The font at the insertion point is taken before the field goes in, then applied to both its
    // code and its result.
    const WordFont font = range.Font();
    // The field is made with a placeholder QUOTE code and then given the real code; data is set
    // only if that code makes it an ADDIN field.
    WordField* field = fields.Add(range, kWordFieldEmpty, u"QUOTE \"{Blank BLNT Fld}\"", true);
    if (!field) {
        return nullptr;
    }
    field->SetCode(kReferenceListCode);
    if (field->Type() == kWordFieldAddin) {
        field->SetData(kReferenceListData);
    }
    if (const std::unique_ptr<WordRange> code = field->CodeRange()) {
        code->SetFont(font);
    }
    if (const std::unique_ptr<WordRange> result = field->ResultRange()) {
        result->SetFont(font);
    }
    // The field is returned even when its rich result could not be set.
    SetFieldResultRich(*field, rtf, true, true);
    return field;
}

bool UpdateDocument(AddinContext& context, WordDocument& document, bool refresh) {
    WordApplication& word = context.word;
    const CStyle& style = context.styles.GetFormattingStyle();
    WordFields& fields = document.Fields();
    const int count = fields.Count();
    // A document without fields counts as updated, and the status bar is not touched.
    if (count <= 0) {
        return true;
    }
    word.SetStatusBar(text::kStatusUpdatingCitations);

    std::unique_ptr<TitleMan> collection;
    std::vector<FieldRecord> records;
    try {
        collection = std::make_unique<TitleMan>(style.GetField(CStyle::kSortKey));
        records.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        word.SetStatusBar(u"");
        context.ui.ShowMessage(Message(kMsgMemoryFault), MessageKind::Error);
        return false;
    }

    RecordFetcher fetch;
    // Only with refresh does fetch ask the host for the current record of a uuid; otherwise it
    // stays empty.
    if (refresh) {
        fetch = [&context](std::u16string_view uuid) {
            return FetchCurrentRecord(context.host, uuid);
        };
    }
    WordField* list = nullptr;
    // First pass, in document order with 1-based indexes: each citation payload is read into the
    // collection. A later reference-list field replaces an earlier one in list, so the last one
    // found is the one rebuilt.
    for (int i = 1; i <= count; ++i) {
        detail::SetNumberedStatus(word, text::kStatusGettingField, i, count);
        FieldRecord& record = records[static_cast<size_t>(i - 1)];
        record.field = fields.Item(i);
        WordField* field = record.field;
        if (!field) {
            continue;
        }
        // The code is tested before the type, so a list field is found whatever its type.
        if (IsReferenceListCode(field->Code())) {
            list = field;
            continue;
        }
        if (field->Type() != kWordFieldAddin) {
            continue;
        }
        const std::u16string data = field->Data();
        if (EqualsNoCase(data, kReferenceListData)) {
            list = field;
            continue;
        }
        if (!IsCitationPayload(data)) {
            continue;
        }
        const PayloadRead read = ReadPayload(data, *collection, record.indexes, refresh, fetch);
        // An error ends the whole update: fields already read keep any data rewritten for them,
        // and no result is formatted.
        if (!read.ok) {
            if (read.error.empty()) {
                // Data that only starts like a payload: not a citation, left alone.
                continue;
            }
            word.SetStatusBar(u"");
            ShowFieldError(context, read.error);
            return false;
        }
        record.citation = true;
        // Data is written back only when ReadPayload reports that it changed.
        if (read.changed) {
            field->SetData(read.rewritten);
        }
    }

    // The titles cited in the fields formatted so far. Only whether a title is among them
    // counts, so each is listed once: the list stays as short as the collection, and a
    // document of many fields formats in time linear in its fields.
    std::vector<int> earlier;
    // Sized after the first pass, when the collection holds every cited title; an index outside
    // this range is never added to earlier.
    std::vector<bool> isEarlier(static_cast<size_t>(collection->GetCount()), false);
    for (int i = 1; i <= count; ++i) {
        const FieldRecord& record = records[static_cast<size_t>(i - 1)];
        if (!record.field || !record.citation) {
            continue;
        }
        detail::SetNumberedStatus(word, text::kStatusSettingField, i, count);
        WordField& field = *record.field;
        const std::u16string citation =
            FormatCitation(*collection, record.indexes, earlier, IsQuoteField(field), &style);
        const std::u16string plain = StripCitation(citation);
        // A result with no control word left goes in as plain text, anything else as rich text.
        if (plain.find(u'\\') == std::u16string::npos) {
            if (field.ShowCodes()) {
                field.SetShowCodes(false);
            }
            field.SetResult(plain);
        } else {
            SetFieldResultRich(field, citation, true, true);
        }
        // Titles are marked only after this field is formatted, so a field never counts its own
        // titles as earlier.
        for (const int index : record.indexes) {
            if (index >= 0 && index < static_cast<int>(isEarlier.size()) &&
                !isEarlier[static_cast<size_t>(index)]) {
                isEarlier[static_cast<size_t>(index)] = true;
                earlier.push_back(index);
            }
        }
    }

    word.SetStatusBar(text::kStatusMakingList);
    bool listIsEmpty = true;
    const std::u16string referenceList = FormatReferenceList(*collection, &style, &listIsEmpty);

    word.SetStatusBar(text::kStatusNewList);
    const bool hasTitles = collection->GetCount() > 0;
    // With no titles or an empty formatted list, an existing list field is left as it was.
    if (hasTitles && !listIsEmpty) {
        std::unique_ptr<WordRange> range;
        // The new list takes the place of the old list's result, or goes at the end of the content
        // when the document has no list.
        if (list) {
            range = list->ResultRange();
            list->Delete();
        } else {
            range = document.Content();
        }
        if (range) {
            range->Collapse(true);
            InsertReferenceList(fields, *range, referenceList);
        }
    }

    word.SetStatusBar(u"");
    // The balloon shows only when no field cited a title; the update still returns true.
    if (!hasTitles) {
        context.host.ShowBalloon(text::kNoCitationsInDocument);
    }
    return true;
}

} // namespace vellox
