// Bibliant - personal reference manager.
// Citation fields: recognising them and reading and rewriting their payloads.
#include "addin/citation_field.h"

#include "addin/word_document.h"
#include "platform/messages.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/text/string_tools.h"

#include <new>

namespace vellox {
namespace {

constexpr std::u16string_view kListCodeStart = u"ADDIN BLNT List";

// One record block of a payload while it is read: its lines, and the title they loaded.
struct ReadBlock {
    std::u16string text;           // the lines joined by line feeds, as stored
    std::unique_ptr<CTitle> title; // null when the block does not load
};

std::u16string JoinLines(const std::vector<std::u16string_view>& lines) {
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += u'\n';
        }
        text += lines[i];
    }
    return text;
}

// What one block adds to the collection and the index list. A block whose title is new asks
// `fetch` (when given) for the library's current text first. False on memory failure.
bool TakeBlock(ReadBlock& block, TitleMan& collection, std::vector<int>& indexes,
               const RecordFetcher* fetch, bool& refreshed) {
    int index = collection.FindByUuid(block.title->Uuid());
    if (index >= 0) {
        block.title.reset(); // the duplicate of a title the collection holds
    } else {
        if (fetch && *fetch) {
            if (std::optional<std::u16string> current = (*fetch)(block.title->Uuid())) {
                std::unique_ptr<CTitle> fresh = TitleFromRecordText(*current);
                // Only the record asked for replaces the stored one.
                if (fresh && EqualsNoCase(fresh->Uuid(), block.title->Uuid())) {
                    block.title = std::move(fresh);
                    block.text = std::move(*current);
                    refreshed = true;
                }
            }
        }
        std::u16string error;
        index = collection.Add(block.title, error);
        if (index < 0) {
            return false;
        }
    }
    indexes.push_back(index);
    return true;
}

} // namespace

bool IsCitationPayload(std::u16string_view data) {
    return StartsWithNoCase(data, kPayloadStart);
}

bool IsReferenceListCode(std::u16string_view code) {
    return StartsWithNoCase(Trim(code), kListCodeStart);
}

bool IsCitationField(const WordField& field) {
    return field.Type() == kWordFieldAddin && IsCitationPayload(field.Data());
}

bool IsQuoteField(const WordField& field) {
    return field.Code().find(u"Inline") != std::u16string::npos;
}

bool IsReferenceListField(const WordField& field) {
    if (IsReferenceListCode(field.Code())) {
        return true;
    }
    return field.Type() == kWordFieldAddin && EqualsNoCase(field.Data(), kReferenceListData);
}

std::unique_ptr<CTitle> TitleFromRecordText(std::u16string_view recordText) {
    const size_t lineEnd = recordText.find(u'\n');
    const std::u16string_view name = recordText.substr(0, lineEnd);
    for (const TitleKindInfo& kind : TitleKinds()) {
        if (!EqualsNoCase(kind.name, name)) {
            continue;
        }
        std::unique_ptr<CTitle> title = CreateTitleByName(kind.name);
        if (!title) {
            return nullptr;
        }
        // The record text names the kind exactly as the kind itself does.
        std::u16string text(kind.name);
        if (lineEnd != std::u16string_view::npos) {
            text += recordText.substr(lineEnd);
        }
        if (!title->FromRecordText(text)) {
            return nullptr;
        }
        return title;
    }
    return nullptr;
}

std::u16string PayloadBlock(std::u16string_view recordText) {
    std::u16string block;
    block.reserve(recordText.size() + 24);
    block += u'\n';
    block += kRecordStart;
    block += u'\n';
    block += recordText;
    block += u'\n';
    block += kRecordEnd;
    return block;
}

std::u16string PayloadBlock(const CTitle& title) {
    return PayloadBlock(title.ToRecordText());
}

PayloadRead ReadPayload(std::u16string_view payload, TitleMan& collection,
                        std::vector<int>& indexes, bool refresh, const RecordFetcher& fetch) {
    PayloadRead read;
    try {
        // The texts of every block in order, for the rewrite after a refresh. A block that does
        // not load is kept as it stands: it may be a record this version cannot read.
        std::vector<std::u16string> blockTexts;
        bool refreshed = false;
        bool inBlock = false;
        std::vector<std::u16string_view> lines;
        size_t start = 0;
        bool first = true;
        while (start <= payload.size()) {
            size_t end = payload.find(u'\n', start);
            if (end == std::u16string_view::npos) {
                end = payload.size();
            }
            const std::u16string_view line = payload.substr(start, end - start);
            start = end + 1;
            if (first) {
                if (!EqualsNoCase(line, kPayloadStart)) {
                    return read;
                }
                first = false;
                continue;
            }
            if (EqualsNoCase(line, kRecordStart)) {
                inBlock = true;
                lines.clear();
            } else if (EqualsNoCase(line, kRecordEnd)) {
                if (!inBlock || lines.empty()) {
                    inBlock = false;
                    continue;
                }
                inBlock = false;
                ReadBlock block{JoinLines(lines), nullptr};
                lines.clear();
                block.title = TitleFromRecordText(block.text);
                if (block.title &&
                    !TakeBlock(block, collection, indexes, refresh ? &fetch : nullptr, refreshed)) {
                    read.error = Message(kMsgMemoryFault);
                    return read;
                }
                if (refresh) {
                    blockTexts.push_back(std::move(block.text));
                }
            } else if (inBlock) {
                lines.push_back(line);
            }
        }
        read.ok = true;
        if (refresh && refreshed) {
            read.rewritten = kPayloadStart;
            for (const std::u16string& text : blockTexts) {
                read.rewritten += PayloadBlock(text);
            }
            read.rewritten += u'\n';
            read.rewritten += kPayloadEnd;
            read.changed = true;
        }
    } catch (const std::bad_alloc&) {
        read = PayloadRead{};
        read.error = Message(kMsgMemoryFault);
    }
    return read;
}

} // namespace vellox
