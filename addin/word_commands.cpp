// Bibliant - personal reference manager.
// The citation commands: Cite and Quote of the running program's selection, the insertion of
// record texts into the citation field at the insertion point, Edit, the style box's choice
// and the main-program button. The update of a whole document is in document_update.cpp.
#include "addin/word_commands.h"

#include "addin/citation_field.h"
#include "addin/command_support.h"
#include "addin/host_link.h"
#include "addin/word_document.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/default_style.h"
#include "styles/text/string_tools.h"

#include <new>

namespace vellox {
namespace {

// Elements of the selected titles block: the element count, the title count, the handles.
constexpr int32_t kBlockMinElements = 2;
// Upper bounds for the block's two count fields; CiteSelected rejects a block whose element or
// title count lies outside 2..1000 or 0..1000 before it reads any handle.
constexpr int32_t kBlockMaxElements = 1000;
constexpr int32_t kBlockMaxTitles = 1000;
// Descriptions listed in the confirmation before "etc..".
constexpr int kConfirmDescriptions = 6;

// The field whose code or result holds the insertion point [start, end].
struct FieldAtSelection {
    WordField* field = nullptr;
    bool refused = false; // a field of the other kind holds it (strict test): the command stops
};

// Both ends are inclusive: Within(5, 5, 9) and Within(9, 5, 9) are true, Within(10, 5, 9) is
// false.
bool Within(long position, long from, long to) {
    return position >= from && position <= to;
}

// The scan of the fields for the citation field at the insertion point. `quote` is the kind
// the command wants; with `anyKind` (Edit) every citation field matches by the tolerant test.
FieldAtSelection FindFieldAtSelection(WordApplication& word, WordFields& fields, long start,
                                      long end, bool quote, bool anyKind) {
    // Fields are scanned from 1 to Count() and the first field that decides the question ends the
    // scan.
    FieldAtSelection found;
    const int count = fields.Count();
    for (int i = 1; i <= count; ++i) {
        detail::SetNumberedStatus(word, text::kStatusCheckingField, i, count);
        WordField* field = fields.Item(i);
        // Fields that are not citation fields, or whose code or result range cannot be read, never
        // match and never refuse.
        if (!field || !IsCitationField(*field)) {
            continue;
        }
        const std::unique_ptr<WordRange> code = field->CodeRange();
        const std::unique_ptr<WordRange> result = field->ResultRange();
        if (!code || !result) {
            continue;
        }
        const long codeStart = code->Start();
        const long codeEnd = code->End();
        const long resultStart = result->Start();
        const long resultEnd = result->End();
        // Tolerant: the begin mark before the code and the end mark after the result count.
        const bool tolerant =
            (Within(start, codeStart - 1, codeEnd) && Within(end, codeStart - 1, codeEnd)) ||
            (Within(start, resultStart, resultEnd + 1) && Within(end, resultStart, resultEnd + 1));
        // Example: with the code at 10..20 and the result at 21..30, an insertion point at 9 (the
        // begin mark) or at 31 (the end mark) passes this tolerant test.
        if (!tolerant) {
            continue;
        }
        // A field of the other kind refuses only when the point lies strictly inside its code or
        // result. At 9 or 31 in the example it does not, so the scan goes on to later fields.
        if (!anyKind && IsQuoteField(*field) != quote) {
            const bool strict =
                (Within(start, codeStart, codeEnd) && Within(end, codeStart, codeEnd)) ||
                (Within(start, resultStart, resultEnd) && Within(end, resultStart, resultEnd));
            if (strict) {
                found.refused = true;
                return found;
            }
            continue;
        }
        // A field of the wanted kind, or any citation field for Edit, is taken as soon as the
        // tolerant test holds.
        found.field = field;
        return found;
    }
    return found;
}

// RTF's special characters in a text put into rich text.
std::u16string EscapeForRtf(std::u16string_view text) {
    // Each backslash or brace gets a backslash in front of it, so "a{b}" becomes "a\{b\}". The
    // result can be longer than the reservation.
    std::u16string escaped;
    escaped.reserve(text.size());
    for (const char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            escaped += u'\\';
        }
        escaped += c;
    }
    return escaped;
}

// The confirmation of Cite and Quote, as rich text.
std::u16string ConfirmationText(AddinHost& host, const std::vector<int32_t>& block, bool quote) {
    // CiteSelected has checked that 2 <= block[0] <= block.size(), so indexes 2..elements-1 below
    // stay inside the block.
    const int32_t elements = block[0];
    const int32_t titles = block[1];
    const std::u16string_view verb = quote ? text::kVerbQuote : text::kVerbCite;
    std::u16string confirmation = kRtfHeader;
    // The heading uses the title count from block[1], not the number of descriptions that can
    // actually be fetched.
    confirmation += titles == 1 ? FormatMessage(text::kConfirmCiteOne, {verb})
                                : FormatMessage(text::kConfirmCiteMany, {verb, FromNumber(titles)});
    confirmation += kRtfLine;
    confirmation += kRtfLine;
    // Counts only descriptions actually added; handles of -1 and handles without an answer are
    // skipped and do not count.
    int listed = 0;
    for (int32_t i = 2; i < elements; ++i) {
        // The "more" text appears once six are listed and another element remains, even if that
        // element would give no description. With 8 handles all described, i = 8 adds it; with
        // exactly 6, the loop ends without it.
        if (listed == kConfirmDescriptions) {
            confirmation += kRtfLine;
            confirmation += text::kConfirmCiteMore;
            break;
        }
        // A handle of -1 is a selected node that is not a title.
        const std::optional<std::u16string> description =
            block[static_cast<size_t>(i)] < 0
                ? std::nullopt
                : host.ShortDescription(block[static_cast<size_t>(i)]);
        if (!description) {
            continue;
        }
        if (listed > 0) {
            // " and " goes only before the block's last element, "; " elsewhere. So descriptions
            // A, B, C at i = 2, 3, 4 with elements = 5 give "A; B and C".
            confirmation += i == elements - 1 ? u" and " : u"; ";
        }
        // Descriptions are escaped because the confirmation is rich text.
        confirmation += EscapeForRtf(*description);
        ++listed;
    }
    return confirmation;
}

} // namespace

// Two requests: a negative handle (no such title, or no answer) stops before the record text is
// asked for.
std::optional<std::u16string> FetchCurrentRecord(AddinHost& host, std::u16string_view uuid) {
    const int32_t handle = host.FindUuid(uuid);
    if (handle < 0) {
        return std::nullopt;
    }
    return host.RecordText(handle);
}

// Null removes both sinks. Otherwise the host pointer is captured as it is, so it must stay alive
// until routing is reset with null.
void RouteReportsToHost(AddinHost* host) {
    if (!host) {
        SetBalloonSink({});
        SetLogSink({});
        return;
    }
    SetBalloonSink([host](std::u16string_view text) { return host->ShowBalloon(text); });
    // The log sink ignores whether the program wrote the text.
    SetLogSink([host](std::u16string_view text) { host->LogMessage(text); });
}

// A selection is taken as the sign of an open document; without one the status bar says so.
bool HasOpenDocument(AddinContext& context) {
    if (context.word.Selection()) {
        return true;
    }
    context.word.SetStatusBar(text::kNoDocumentsOpen);
    return false;
}

// When a main window answers, it is only brought forward. Otherwise a balloon is shown, whose
// result is ignored, and the program is started; a failed start shows its error text.
void ShowMainProgram(AddinContext& context) {
    if (context.host.FindMainWindow()) {
        if (!context.host.BringToFront()) {
            context.ui.ShowMessage(text::kHostNotActivated, MessageKind::Error);
        }
        return;
    }
    context.host.ShowBalloon(text::kLoadingBibliant);
    std::u16string error;
    if (!context.host.StartProgram(error)) {
        context.ui.ShowMessage(error, MessageKind::Error);
    }
}

// Asks the program for its selection and confirms it with the user. It then fetches each record
// text, inserts them into the citation field at the insertion point and updates the document.
// Every early stop returns false.
bool CiteSelected(AddinContext& context, bool quote) {
    if (!HasOpenDocument(context)) {
        return false;
    }
    AddinHost& host = context.host;
    // Without a main window the user is asked to select titles and the program is started, but the
    // command ends here; the user must run it again.
    if (!host.FindMainWindow()) {
        context.ui.ShowMessage(
            FormatMessage(text::kSelectTitlesFirst,
                          {quote ? text::kVerbQuoteCapital : text::kVerbCiteCapital}),
            MessageKind::Information);
        host.ShowBalloon(text::kLoadingBibliant);
        std::u16string error;
        if (!host.StartProgram(error)) {
            context.ui.ShowMessage(error, MessageKind::Error);
        }
        return false;
    }
    std::vector<int32_t> block;
    // False means no answer arrived. An answer of 0 comes back as an empty block and stops
    // silently in the check below.
    if (!host.SelectedTitles(block)) {
        context.ui.ShowMessage(text::kHostNoContact, MessageKind::Error);
        return false;
    }
    // No block, or one that does not hold what it says it holds, stops without a word.
    if (block.size() < 2 || block[0] < kBlockMinElements || block[0] > kBlockMaxElements ||
        block[1] < 0 || block[1] > kBlockMaxTitles ||
        block.size() < static_cast<size_t>(block[0])) {
        // Example: {4, 2, 17, 23} passes, with 4 elements, 2 titles and 4 integers received.
        // Integers beyond block[0] are ignored.
        return false;
    }
    // A selection without titles asks the user to select some and brings the program forward to do
    // so.
    if (block[1] == 0) {
        context.ui.ShowMessage(
            FormatMessage(text::kSelectTitlesFirst, {quote ? text::kVerbQuote : text::kVerbCite}),
            MessageKind::Information);
        if (!host.BringToFront()) {
            context.ui.ShowMessage(text::kHostNotActivated, MessageKind::Error);
        }
        return false;
    }
    // Any answer but Ok stops before a single record text is fetched.
    if (context.ui.AskOkCancel(ConfirmationText(host, block, quote)) != Answer::Ok) {
        return false;
    }
    std::vector<std::u16string> records;
    // A bad_alloc while collecting record texts is reported in a balloon, and nothing is inserted.
    try {
        // Runs to block[0], the element count. Handles of -1 are skipped, and handles whose record
        // text does not arrive are dropped silently.
        for (int32_t i = 2; i < block[0]; ++i) {
            const int32_t handle = block[static_cast<size_t>(i)];
            if (handle < 0) {
                continue;
            }
            if (std::optional<std::u16string> record = host.RecordText(handle)) {
                records.push_back(std::move(*record));
            }
        }
    } catch (const std::bad_alloc& failure) {
        host.ShowBalloon(Message(kMsgMemoryFault) + u"\n" + FromUtf8(failure.what()));
        return false;
    }
    if (records.empty()) {
        return false;
    }
    if (!InsertCitations(context, records, quote)) {
        return false;
    }
    // After insertion the whole active document is updated with refresh false; the result of that
    // update is what the command returns.
    WordSelection* selection = context.word.Selection();
    return selection && UpdateDocument(context, selection->Document(), false);
}

bool InsertCitations(AddinContext& context, const std::vector<std::u16string>& records,
                     bool quote) {
    WordApplication& word = context.word;
    WordSelection* selection = word.Selection();
    if (!selection) {
        word.SetStatusBar(text::kNoDocumentsOpen);
        return false;
    }
    // The selection is collapsed first, so start and end are read after the collapse.
    selection->Collapse(true);
    WordDocument& document = selection->Document();
    WordFields& fields = document.Fields();
    const std::unique_ptr<WordRange> range = selection->Range();
    const long start = selection->Start();
    const long end = selection->End();
    word.SetStatusBar(text::kStatusInsertingCitations);

    // Only a field of the wanted kind is looked for; a field of the other kind strictly around the
    // point refuses the insertion.
    const FieldAtSelection found = FindFieldAtSelection(word, fields, start, end, quote, false);
    if (found.refused) {
        word.SetStatusBar(u"");
        context.ui.ShowMessage(quote ? text::kCannotQuoteHere : text::kCannotCiteHere,
                               MessageKind::Warning);
        return false;
    }

    // The collection is filled from the existing payload, so titles already cited in this field
    // can be recognised.
    TitleMan collection;
    std::u16string payload;
    WordField* field = found.field;
    if (field) {
        word.SetStatusBar(text::kStatusGettingFieldData);
        payload = field->Data();
        std::vector<int> indexes;
        // A payload that cannot be read stops the command before the field is touched.
        const PayloadRead read = ReadPayload(payload, collection, indexes, false);
        if (!read.ok) {
            context.ui.ShowMessage(std::u16string(text::kFieldObjectError) + u"\n" + read.error,
                                   MessageKind::Error);
            return false;
        }
    } else {
        word.SetStatusBar(text::kStatusNewField);
        // Without a range no new field can be placed, and the command returns false without a
        // message.
        if (!range) {
            return false;
        }
        // The font at the insertion point is read before the field is added and then given to its
        // code and result, so the field matches the surrounding text.
        const WordFont font = range->Font();
        // The field is added with a provisional code, which SetCode replaces with the citation or
        // quote code.
        field = fields.Add(*range, kWordFieldEmpty, u"QUOTE \"{ADDIN BLNT Field}\"", true);
        if (!field) {
            context.ui.ShowMessage(text::kFieldObjectError, MessageKind::Error);
            return false;
        }
        field->SetCode(quote ? kQuoteCode : kCitationCode);
        if (const std::unique_ptr<WordRange> code = field->CodeRange()) {
            code->SetFont(font);
        }
        if (const std::unique_ptr<WordRange> result = field->ResultRange()) {
            result->SetFont(font);
        }
    }
    // A new field, or an existing one with empty data, starts its payload with the start mark.
    if (payload.empty()) {
        payload = kPayloadStart;
    }

    const int count = static_cast<int>(records.size());
    for (int i = 0; i < count; ++i) {
        detail::SetNumberedStatus(word, text::kStatusInsertingReference, i + 1, count);
        // The length is checked before each record, so the payload can pass kMaxPayloadLength by
        // the last block added. The remaining records are then dropped with a single balloon.
        if (payload.size() > kMaxPayloadLength) {
            context.host.ShowBalloon(text::kCitationsLimited);
            break;
        }
        // Record texts that give no title are skipped without a message.
        std::unique_ptr<CTitle> title = TitleFromRecordText(records[static_cast<size_t>(i)]);
        if (!title) {
            continue;
        }
        // Catches titles already in the field and also a duplicate among the records of this call,
        // since each added title joins the collection.
        const int existing = collection.FindByUuid(title->Uuid());
        if (existing >= 0) {
            context.host.ShowBalloon(title->GetShortDescription() + u"\n" +
                                     FormatMessage(text::kAlreadyCitedHere,
                                                   {quote ? text::kVerbQuoted : text::kVerbCited}));
            continue;
        }
        // The block is built before Add, which takes the unique_ptr itself. If Add fails the loop
        // ends, and the payload keeps the blocks added so far.
        const std::u16string block = PayloadBlock(*title);
        std::u16string error;
        if (collection.Add(title, error) < 0) {
            context.host.ShowBalloon(Message(kMsgMemoryFault));
            break;
        }
        payload += block;
    }
    // The payload is written only into a field of the add-in type; true is returned in both cases.
    if (field->Type() == kWordFieldAddin) {
        field->SetData(payload);
    }
    return true;
}

bool EditCitation(AddinContext& context) {
    if (!HasOpenDocument(context)) {
        return false;
    }
    WordApplication& word = context.word;
    AddinHost& host = context.host;
    word.SetStatusBar(text::kStatusEditingCitations);
    // Without a main window the program is started once and asked again. The edit goes on either
    // way, and only the display of each title depends on the answer.
    bool mainWindow = host.FindMainWindow();
    if (!mainWindow) {
        host.ShowBalloon(text::kLoadingBibliant);
        std::u16string error;
        host.StartProgram(error); // the edit goes on without the program
        mainWindow = host.FindMainWindow();
    }

    // HasOpenDocument found a selection at the start; it is not checked again here.
    WordSelection* selection = word.Selection();
    WordFields& fields = selection->Document().Fields();
    // With anyKind the first citation or quote field passing the tolerant test is taken, and the
    // quote argument plays no part.
    const FieldAtSelection found =
        FindFieldAtSelection(word, fields, selection->Start(), selection->End(), false, true);
    if (!found.field) {
        word.SetStatusBar(u"");
        context.ui.ShowMessage(text::kPlaceCursorToEdit, MessageKind::Information);
        return false;
    }
    WordField& field = *found.field;

    word.SetStatusBar(text::kStatusGettingFieldData);
    std::u16string payload = field.Data();
    {
        TitleMan scratch;
        std::vector<int> indexes;
        const PayloadRead read = ReadPayload(payload, scratch, indexes, false);
        if (!read.ok) {
            word.SetStatusBar(u"");
            context.ui.ShowMessage(std::u16string(text::kFieldObjectError) + u"\n" + read.error,
                                   MessageKind::Error);
            return false;
        }
    }

    const std::u16string_view start = kRecordStart;
    const std::u16string_view stop = kRecordEnd;
    bool deleted = false;
    size_t position = 0;
    while (true) {
        const size_t blockStart = payload.find(start, position);
        if (blockStart == std::u16string::npos) {
            break;
        }
        // The end mark is searched after the start mark; a start mark without an end ends the
        // scan, leaving the rest as it is.
        const size_t blockStop = payload.find(stop, blockStart + start.size());
        if (blockStop == std::u16string::npos) {
            break;
        }
        const size_t blockEnd = blockStop + stop.size();
        // The record text lies between the line feeds that follow and precede the two marks.
        std::u16string_view record(payload);
        // For "<start>\nrec\n<end>" the record is "rec"; at most one line feed is removed at each
        // end.
        record = record.substr(blockStart + start.size(), blockStop - blockStart - start.size());
        if (!record.empty() && record.front() == u'\n') {
            record.remove_prefix(1);
        }
        if (!record.empty() && record.back() == u'\n') {
            record.remove_suffix(1);
        }
        // A block whose record text gives no title is left in the payload and not asked about.
        const std::unique_ptr<CTitle> title = TitleFromRecordText(record);
        if (!title) {
            position = blockEnd;
            continue;
        }
        if (mainWindow) {
            host.ShowTitle(title->Uuid());
        }
        const Answer answer = context.ui.AskYesNoCancel(
            FormatMessage(text::kRemoveTitlePrompt, {title->GetShortDescription()}));
        // Cancel drops the removals already answered Yes, because they were made only in the local
        // copy and the field is left unchanged.
        if (answer == Answer::Cancel) {
            word.SetStatusBar(u"");
            return false;
        }
        if (answer == Answer::Yes) {
            // The whole block including both marks is removed. The scan resumes at blockStart,
            // where the following text now begins.
            payload.erase(blockStart, blockEnd - blockStart);
            deleted = true;
            position = blockStart;
        } else {
            position = blockEnd;
        }
    }
    if (!deleted) {
        word.SetStatusBar(u"");
        return false;
    }
    // Removing every record would leave the field without any start mark, so this is refused and
    // nothing is written.
    if (payload.find(start) == std::u16string::npos) {
        word.SetStatusBar(u"");
        context.ui.ShowMessage(text::kEditWouldEmptyField, MessageKind::Warning);
        return false;
    }
    if (field.Type() == kWordFieldAddin) {
        field.SetData(payload);
    }
    // The result of the update is ignored; the edit reports success once the payload has been
    // written.
    UpdateDocument(context, selection->Document(), false);
    return true;
}

bool ChooseCitationStyle(AddinContext& context, std::u16string_view name) {
    StyleContext& styles = context.styles;
    const CStyle* style = styles.Styles().FindByName(name);
    // An unknown name, or the style that is already the default, returns false without choosing or
    // updating anything.
    if (!style || style->Name() == styles.DefaultStyle().Name()) {
        return false;
    }
    if (!styles.ChooseStyle(style->Name())) {
        return false;
    }
    // The balloon shows the description field of DefaultStyle() as it stands after ChooseStyle.
    context.host.ShowBalloon(styles.DefaultStyle().GetField(CStyle::kDescription));
    // Without a selection the style is still chosen and true is returned, but no document is
    // updated.
    if (WordSelection* selection = context.word.Selection()) {
        UpdateDocument(context, selection->Document(), false);
    }
    return true;
}

} // namespace vellox
