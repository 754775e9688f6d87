// Bibliant - personal reference manager.
// Answers to the add-in's requests.
#include "app/host_link_server.h"

#include "app/VELLOXDlg.h"
#include "app/vellox_lib.h"
#include "platform/messages.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/default_style.h"
#include "styles/formatter.h"

namespace vellox {

bool HostLinkServer::IsHostRequest(uint32_t kind) {
    // The bits above the low four must equal kHostLinkMainWindow exactly, and the low four must
    // not exceed kHostLogMessage.
    return (kind & ~0xFu) == kHostLinkMainWindow && (kind & 0xFu) <= kHostLogMessage;
}

SessionAnswer HostLinkServer::Answer(const SessionRequest& request) {
    // Starts from NoHostAnswer so that a case which sets nothing, such as kHostRelease, answers
    // with its defaults.
    SessionAnswer answer = NoHostAnswer(request.kind);
    if (!IsHostRequest(request.kind)) {
        return answer;
    }
    switch (static_cast<HostMessage>(request.kind & 0xFu)) {
    case kHostProbe:
        answer.value = 1;
        break;
    case kHostFormatReference:
    case kHostShortDescription:
    case kHostRecordText:
        return TextAnswer(request.kind, request.text);
    // The block is its own length (handles + 2), then the count of handles that are not -1, then
    // every handle in selection order. For example, handles {4, -1, 7} give {5, 2, 4, -1, 7}.
    case kHostSelectedTitles: {
        const std::vector<int32_t> handles = m_side.SelectedHandles();
        std::vector<int32_t> block;
        block.reserve(handles.size() + 2);
        block.push_back(static_cast<int32_t>(handles.size() + 2));
        int32_t resolved = 0;
        for (int32_t handle : handles) {
            resolved += handle >= 0 ? 1 : 0;
        }
        block.push_back(resolved);
        block.insert(block.end(), handles.begin(), handles.end());
        answer.value = 1;
        answer.data = EncodeHostBlock(block);
        break;
    }
    case kHostRelease:
        break; // answers are sent whole: nothing is held for the client
    case kHostFindUuid:
        // A title that is not found sends -1, which the cast turns into 0xFFFFFFFF.
        answer.value = static_cast<uint32_t>(FindUuid(request.text));
        break;
    case kHostBringToFront:
        answer.value = m_side.BringToFront() ? 1 : 0;
        break;
    // Shows the title only when it was found, but answers with the handle either way, so the
    // client reads -1 as a miss.
    case kHostShowTitle: {
        const int32_t handle = FindUuid(request.text);
        if (handle >= 0) {
            m_side.ShowTitle(handle);
        }
        answer.value = static_cast<uint32_t>(handle);
        break;
    }
    case kHostLogMessage:
        m_side.WriteLog(request.text);
        answer.value = 1;
        break;
    }
    return answer;
}

SessionAnswer HostLinkServer::TextAnswer(uint32_t kind, const std::u16string& text) {
    SessionAnswer answer = NoHostAnswer(kind);
    const auto message = static_cast<HostMessage>(kind & 0xFu);
    // A reference needs two numbers (the handle, then the value FormatReference takes with the
    // style); the description and record text need only the handle.
    std::vector<int32_t> arguments(message == kHostFormatReference ? 2 : 1);
    if (!ParseHostArguments(text, arguments)) {
        return answer;
    }
    TitleMan& titles = m_side.Titles();
    // The handle is checked against the title count and the slot must hold a title; otherwise the
    // unset answer goes back.
    const CTitle* title = arguments[0] >= 0 && arguments[0] < titles.GetCount()
                              ? titles.GetAt(arguments[0])
                              : nullptr;
    if (!title) {
        return answer;
    }
    std::u16string result;
    switch (message) {
    case kHostFormatReference:
        result = FormatReference(titles, title, arguments[1], m_side.FormattingStyle());
        break;
    case kHostShortDescription:
        result = title->GetShortDescription();
        break;
    default:
        result = title->ToRecordText();
        break;
    }
    answer.value = 1;
    answer.data = EncodeHostText(result);
    return answer;
}

int32_t HostLinkServer::FindUuid(const std::u16string& uuid) {
    TitleMan& titles = m_side.Titles();
    const int index = titles.FindByUuid(uuid);
    // -1 both when the uuid is unknown and when its slot no longer holds a title.
    return index >= 0 && titles.GetAt(index) ? index : -1;
}

TitleMan& MainWindowHostSide::Titles() {
    return m_dlg.Titles();
}

// Keeps one entry per selected node, so positions match the selection; a node without a live title
// is logged with its label and stands as -1.
std::vector<int32_t> MainWindowHostSide::SelectedHandles() {
    std::vector<int32_t> handles;
    for (CVELLOXDlg::NodeId node : m_dlg.SelectedTitles()) {
        const int index = m_dlg.Tree().TitleIndex(node);
        if (index >= 0 && m_dlg.Titles().GetAt(index)) {
            handles.push_back(index);
            continue;
        }
        m_dlg.WriteLog(Message(kMsgItemAlreadyDeleted) + u"\n" + m_dlg.NodeLabel(node), true);
        handles.push_back(-1);
    }
    return handles;
}

const CStyle* MainWindowHostSide::FormattingStyle() {
    return &m_dlg.App().Styles().GetFormattingStyle();
}

bool MainWindowHostSide::BringToFront() {
    // An empty function answers false without being called.
    return m_bringToFront && m_bringToFront();
}

void MainWindowHostSide::ShowTitle(int32_t handle) {
    const CVELLOXDlg::NodeId node = m_dlg.Tree().NodeOfTitle(handle);
    // A handle the tree has no node for is ignored, so nothing is selected or previewed.
    if (node != FolderTree::kNone) {
        m_dlg.Tree().Select(node);
        m_dlg.ShowPreview();
    }
}

void MainWindowHostSide::WriteLog(const std::u16string& text) {
    m_dlg.WriteLog(text, true);
}

} // namespace vellox
