// Bibliant - personal reference manager.
// Citation fields: what a citation field and the reference-list field hold, how they are
// recognised, and how a citation field's payload (the record texts of the titles it cites) is
// read into a title collection and rewritten.
//
// A citation field is an ADDIN field whose code is "ADDIN [Inline ]BLNT Field \* MERGEFORMAT "
// and whose data is the payload:
//   <TitleRECS>
//   <TitleREC>
//   (record text, one line per value)
//   </TitleREC>
//   ...
//   [</TitleRECS>]
// The reference list is an ADDIN field with code "ADDIN BLNT List \* MERGEFORMAT " and data
// "<TitleBIB>".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class CTitle;
class TitleMan;
class WordField;

inline constexpr char16_t kPayloadStart[] = u"<TitleRECS>";
inline constexpr char16_t kPayloadEnd[] = u"</TitleRECS>";
inline constexpr char16_t kRecordStart[] = u"<TitleREC>";
inline constexpr char16_t kRecordEnd[] = u"</TitleREC>";
inline constexpr char16_t kReferenceListData[] = u"<TitleBIB>";
inline constexpr char16_t kCitationCode[] = u"ADDIN BLNT Field \\* MERGEFORMAT ";
inline constexpr char16_t kQuoteCode[] = u"ADDIN Inline BLNT Field \\* MERGEFORMAT ";
inline constexpr char16_t kReferenceListCode[] = u"ADDIN BLNT List \\* MERGEFORMAT ";
// No block is appended to a payload longer than this.
inline constexpr size_t kMaxPayloadLength = 60123;

bool IsCitationField(const WordField& field);
bool IsQuoteField(const WordField& field);
bool IsReferenceListField(const WordField& field);

// The same tests on the texts, for callers that hold them already.
bool IsCitationPayload(std::u16string_view data);
bool IsReferenceListCode(std::u16string_view code);

// The library's current record text of the title with a Uuid (FetchCurrentRecord); nullopt
// when no running program knows it.
using RecordFetcher = std::function<std::optional<std::u16string>(std::u16string_view uuid)>;

struct PayloadRead {
    bool ok = false;          // false: not a payload, or `error` says why the read failed
    bool changed = false;     // a refresh rewrote the payload
    std::u16string rewritten; // the new payload when `changed`
    std::u16string error;     // "There was a memory allocation or access fault." or empty
};

// Reads `payload` into `collection`: a title not in it yet is added, a title already in it
// (by Uuid) keeps its index. The index of each title of the field is appended to `indexes`.
// With `refresh`, titles that are not yet in the collection are asked of `fetch` and reloaded
// from its answer; the payload is then rewritten (with "</TitleRECS>" at the end) when at
// least one title was refreshed.
PayloadRead ReadPayload(std::u16string_view payload, TitleMan& collection,
                        std::vector<int>& indexes, bool refresh, const RecordFetcher& fetch = {});

// The block of one title: "\n<TitleREC>\n" + record text + "\n</TitleREC>".
std::u16string PayloadBlock(const CTitle& title);
// The same block around a record text as it stands.
std::u16string PayloadBlock(std::u16string_view recordText);

// A title built from a record text: the kind from its first line (one of the seven display
// names, case ignored), the content by FromRecordText. Null when the name is unknown or the
// text does not load.
std::unique_ptr<CTitle> TitleFromRecordText(std::u16string_view recordText);

} // namespace vellox
