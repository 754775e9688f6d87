// Bibliant - personal reference manager.
// Showing the highlighted title's repository file: at once with the system's program for
// research data, else in the document viewer after a short pause, always from a copy in the
// library's TEMP folder so that the viewer never holds the repository file open.
#include "app/VELLOXDlg.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/field_table.h"
#include "store/title_file.h"
#include "store/title_files.h"
#include "styles/text/string_tools.h"

#include <system_error>

namespace vellox {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kTempFolder[] = u"TEMP";
constexpr char16_t kResearchDataName[] = u"research data";
constexpr char16_t kDefaultExtension[] = u".pdf";

} // namespace

fs::path CVELLOXDlg::RepositoryPdfPath(const CTitle& record) const {
    const std::u16string name = RepositoryPdfName(record);
    if (m_store.FilesRoot().empty() || name.empty() || !IsSafeFileName(name) ||
        !IsSafeFolder(record.Folder())) {
        return {};
    }
    return m_store.FilesRoot() / FolderToPath(record.Folder()) / ToUtf8(name);
}

std::u16string CVELLOXDlg::ViewCopyExtension(const CTitle& record) {
    const std::u16string pdf = record.GetField(field::kPdf);
    const size_t dot = pdf.rfind(u'.');
    if (dot == std::u16string::npos) {
        return kDefaultExtension;
    }
    std::u16string extension = Trim(std::u16string_view(pdf).substr(dot));
    // The Pdf field comes from the record: an "extension" that names another folder
    // ("C:\a.b\c") or holds control characters must not shape a path.
    if (extension.size() < 2) {
        return kDefaultExtension;
    }
    for (char16_t c : extension) {
        if (c == u'/' || c == u'\\' || c == u':' || c < 0x20) {
            return kDefaultExtension;
        }
    }
    return extension;
}

void CVELLOXDlg::SelectNode(NodeId node) {
    m_tree.Select(node);
    ShowPreview();
    if (m_viewTimer != 0) {
        m_mainThread.KillTimer(m_viewTimer);
        m_viewTimer = 0;
    }
    const NodeId selected = m_tree.Selected();
    const CTitle* record = TitleOfNode(selected);
    if (!record) {
        return;
    }
    const fs::path file = RepositoryPdfPath(*record);
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) {
        return;
    }
    if (ToLower(record->GetTypeName()) == kResearchDataName) {
        if (!m_view || !m_view->OpenWithDefaultProgram(file)) {
            WriteLog(text::kNotImplementedYet, false);
        }
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_viewTimer = m_mainThread.StartTimer(kViewDelay, [this, alive, selected, file] {
        if (!alive.lock()) {
            return;
        }
        m_viewTimer = 0;
        if (m_tree.Selected() != selected) {
            return;
        }
        if (const CTitle* current = TitleOfNode(selected)) {
            ShowLibraryFile(*current, file);
        }
    });
}

bool CVELLOXDlg::ShowLibraryFile(const CTitle& record, const fs::path& file) {
    if (int pane = m_viewer.FindLibraryFile(file); pane >= 0) {
        m_viewer.BringForward(pane);
        ShowViewerPane(pane);
        return true;
    }
    const fs::path temp = m_store.FilesRoot() / ToUtf8(kTempFolder);
    std::error_code ec;
    if (!fs::is_directory(temp, ec)) {
        fs::create_directory(temp, ec);
    }
    const fs::path copy = temp / ToUtf8(NewUuid() + u".TMP" + ViewCopyExtension(record));
    if (!ec) {
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
        WriteLog(SystemErrorText(ec.value()), false);
        return false;
    }
    const int pane = m_viewer.ChoosePane();
    m_viewer.Show(pane, copy, file);
    ShowViewerPane(pane);
    return true;
}

void CVELLOXDlg::ShowViewerPane(int pane) {
    if (!m_view || !m_view->ShowDocument(pane)) {
        WriteLog(text::kNotImplementedYet, false);
    }
}

} // namespace vellox
