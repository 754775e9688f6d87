// Bibliant - personal reference manager.
// Adopting a document written with another reference manager.
#include "addin/adopt_document.h"

#include "addin/adopt_csl.h"
#include "addin/adopt_target.h"
#include "addin/citation_field.h"
#include "addin/word_document.h"
#include "platform/messages.h"
#include "store/CTitle.h"

#include <unordered_map>
#include <unordered_set>

namespace vellox {
namespace {

// A title of the library as a citation carries it.
struct CitedTitle {
    std::u16string uuid;
    std::u16string recordText;
};

// Walks the document's fields once. It turns each foreign citation and the first bibliography into
// ours, and remembers the titles it resolves for the later fields. Run moves the report out, so
// one Adopter serves one Run.
class Adopter {
public:
    Adopter(WordDocument& document, AdoptTarget& target) : m_document(document), m_target(target) {}

    AdoptReport Run() {
        WordFields& fields = m_document.Fields();
        // Count() is read again on each pass, and the 1-based numbers are the ones the report
        // lists.
        for (int number = 1; number <= fields.Count(); ++number) {
            WordField* field = fields.Item(number);
            if (field == nullptr) {
                continue;
            }
            switch (ClassifyForeignField(field->Code())) {
            case ForeignFieldKind::Citation:
                AdoptCitation(number, *field);
                break;
            case ForeignFieldKind::Bibliography:
                AdoptBibliography(number, *field);
                break;
            case ForeignFieldKind::None:
                break;
            }
        }
        // The counts come from sets of uuids, so a title cited in many fields counts once.
        m_report.titlesAdded = static_cast<int>(m_added.size());
        m_report.titlesReused = static_cast<int>(m_reused.size());
        return std::move(m_report);
    }

private:
    void Untouched(int number, std::u16string reason) {
        m_report.untouched.push_back({number, std::move(reason)});
    }

    // The library's title for one item: the one this document named the same way before, else
    // the library's own, else the item stored as a new title. False with `error`.
    bool TitleFor(ForeignItem& item, CitedTitle& cited, std::u16string& error) {
        // An item whose URI or id was seen earlier gets the same title without asking the library
        // again; an empty key is never remembered.
        if (!item.key.empty()) {
            if (const auto it = m_byKey.find(item.key); it != m_byKey.end()) {
                cited = it->second;
                return true;
            }
        }
        const CTitle* stored = m_target.FindSame(*item.title);
        if (stored != nullptr) {
            // The target indexes the titles it adds, so a title stored earlier in this run can
            // come back from FindSame. It stays counted as added, not as reused.
            if (!m_added.contains(stored->Uuid())) {
                m_reused.insert(stored->Uuid());
            }
        } else {
            // This is taken before the title is moved into Add, for the message if storing fails.
            const std::u16string description = item.title->GetShortDescription();
            std::u16string why;
            stored = m_target.Add(std::move(item.title), why);
            if (stored == nullptr) {
                error = FormatMessage(text::kAdoptTitleNotStored, {description, why});
                return false;
            }
            m_added.insert(stored->Uuid());
        }
        cited = {stored->Uuid(), stored->ToRecordText()};
        if (!item.key.empty()) {
            m_byKey.emplace(item.key, cited);
        }
        return true;
    }

    // An item that cannot be read or stored leaves the whole field as it was, but titles already
    // stored for earlier items of that field stay in the library and in the counts.
    void AdoptCitation(int number, WordField& field) {
        std::vector<ForeignItem> items;
        std::u16string error;
        if (!ReadForeignCitation(field.Code(), items, error)) {
            Untouched(number, std::move(error));
            return;
        }
        std::u16string payload = kPayloadStart;
        std::unordered_set<std::u16string> inField;
        for (ForeignItem& item : items) {
            CitedTitle cited;
            if (!TitleFor(item, cited, error)) {
                Untouched(number, std::move(error));
                return;
            }
            // Items are compared by the title they resolve to, so two items with different URIs
            // that FindSame maps to one title give one block.
            if (!inField.insert(cited.uuid).second) {
                continue; // a field names each title once
            }
            if (payload.size() > kMaxPayloadLength) {
                Untouched(number, text::kAdoptTooLong);
                return;
            }
            payload += PayloadBlock(cited.recordText);
        }
        if (!Rewrite(field, kCitationCode, payload)) {
            Untouched(number, text::kAdoptFieldNotWritten);
            return;
        }
        ++m_report.citationsAdopted;
    }

    void AdoptBibliography(int number, WordField& field) {
        // Only the first bibliography is rewritten. A first one whose rewrite fails leaves the
        // count at zero, so a later one can still become the list.
        if (m_report.referenceLists > 0) {
            Untouched(number, text::kAdoptSecondList);
            return;
        }
        if (!Rewrite(field, kReferenceListCode, kReferenceListData)) {
            Untouched(number, text::kAdoptFieldNotWritten);
            return;
        }
        ++m_report.referenceLists;
    }

    // Gives the field our code and data, its result untouched; a field that does not take
    // both gets its own back.
    static bool Rewrite(WordField& field, std::u16string_view code, std::u16string_view data) {
        const std::u16string oldCode = field.Code();
        const std::u16string oldData = field.Data();
        // && stops at the first failure, so SetCode is not tried when SetData fails; both old
        // values are written back either way.
        if (field.SetData(data) && field.SetCode(code)) {
            return true;
        }
        field.SetCode(oldCode);
        field.SetData(oldData);
        return false;
    }

    WordDocument& m_document;
    AdoptTarget& m_target;
    AdoptReport m_report;
    std::unordered_map<std::u16string, CitedTitle> m_byKey;
    // Uuids of titles stored during this run; m_reused holds those the library had before.
    std::unordered_set<std::u16string> m_added;
    std::unordered_set<std::u16string> m_reused;
};

} // namespace

// A fresh Adopter per call, so the key map and counts start empty for each document.
AdoptReport AdoptDocument(WordDocument& document, AdoptTarget& target) {
    return Adopter(document, target).Run();
}

} // namespace vellox
