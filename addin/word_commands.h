// Bibliant - personal reference manager.
// The citation commands on a word-processor document: Cite and Quote (titles selected in the
// running program into a citation field at the insertion point), Update (every citation and the
// reference list formatted again from the fields alone), Edit (titles removed from the field
// under the insertion point), the style choice, and the main-program button.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class AddinHost;
class StyleContext;
class Ui;
class WordApplication;
class WordDocument;
class WordField;
class WordFields;
class WordRange;

// Everything a command works with. The Ui shows the boxes and questions; balloons go to the
// host (ShowStatusBalloon).
struct AddinContext {
    WordApplication& word;
    AddinHost& host;
    Ui& ui;
    StyleContext& styles;
};

// FetchCurrentRecord: the running program's current record text of the title with `uuid`
// (its handle by FindUuid, then RecordText); nullopt when no program knows it.
std::optional<std::u16string> FetchCurrentRecord(AddinHost& host, std::u16string_view uuid);

// In the process that runs the commands, the balloons and log texts of the layers below (the
// formatter's warnings) go to the running program: ShowStatusBalloon to `host`'s balloon, and
// ReportToLog to its log (LogHostMessage). Null gives the defaults back.
void RouteReportsToHost(AddinHost* host);

// Before Cite, Quote, Update and Edit: false (with the status bar set to "No documents open.")
// when the application has no selection.
bool HasOpenDocument(AddinContext& context);

// The main-program button.
void ShowMainProgram(AddinContext& context);

// Cite (quote false) and Quote (quote true) of the titles selected in the running program:
// asks for confirmation (an OK/Cancel question whose text is rich text), then InsertCitations
// and UpdateDocument without refresh. True when the titles were cited.
bool CiteSelected(AddinContext& context, bool quote);

// Puts the titles of `records` (record texts) into the citation field at the insertion point,
// or into a new one.
bool InsertCitations(AddinContext& context, const std::vector<std::u16string>& records, bool quote);

// Formats every citation field of `document` and rebuilds its reference list. With `refresh`,
// titles are reloaded from the running program's library first.
bool UpdateDocument(AddinContext& context, WordDocument& document, bool refresh);

// Removes titles from the citation field under the insertion point, asking Yes/No/Cancel for
// each; on success the document is updated (without refresh).
bool EditCitation(AddinContext& context);

// Replaces the field's result by rich text in the result's own font and size. The rich text
// goes straight into the result range (WordRange::InsertRichText): no file is written and no
// paragraph mark is left to delete.
bool SetFieldResultRich(WordField& field, std::u16string_view rtf, bool restoreFont,
                        bool restoreParagraph);

// Creates the reference-list field at `range` with `rtf` as its result; null on failure.
WordField* InsertReferenceList(WordFields& fields, WordRange& range, std::u16string_view rtf);

// The style box's choice: finds the style by name; when it differs from the default style,
// makes it the default, shows its description as a balloon and updates the active document
// (without refresh). False when nothing changed.
bool ChooseCitationStyle(AddinContext& context, std::u16string_view name);

} // namespace vellox
