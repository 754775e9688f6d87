// Bibliant - personal reference manager.
// The open library as the target of an adopted document.
#include "addin/adopt_target.h"

#include "store/CTitle.h"
#include "store/save_title.h"

namespace vellox {

LibraryAdoptTarget::LibraryAdoptTarget(LibraryTitles& titles, std::u16string folder)
    : m_titles(titles), m_folder(std::move(folder)) {
    m_index.AddAll(m_titles.Titles());
}

const CTitle* LibraryAdoptTarget::FindSame(const CTitle& title) {
    const int index = m_index.Find(KeysOf(title));
    return index < 0 ? nullptr : m_titles.Titles().GetAt(index);
}

const CTitle* LibraryAdoptTarget::Add(std::unique_ptr<CTitle> title, std::u16string& error) {
    error.clear();
    title->SetFolder(m_folder);
    std::u16string report;
    // No report file: a failure is handed back for the caller to list with the citation.
    if (!m_titles.SaveNewTitle(*title, u"", report, nullptr, &m_sync)) {
        error = report;
        return nullptr;
    }
    const int index = m_titles.Titles().FindByUuid(title->Uuid());
    const CTitle* stored = m_titles.Titles().GetAt(index);
    if (stored != nullptr) {
        m_index.Add(index, *stored);
    }
    return stored;
}

} // namespace vellox
