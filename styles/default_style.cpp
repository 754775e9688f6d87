// Bibliant - personal reference manager.
// The default style, its files, the formatting style and the style chooser's list.
#include "styles/default_style.h"

#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "store/field_escape.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <new>

namespace vellox {
namespace fs = std::filesystem;

namespace {

fs::path CandidateFile(const fs::path& folder, std::u16string_view namePart) {
    // The escaped name and extension are joined, then converted to UTF-8 to form the file name
    // inside the folder.
    return folder / ToUtf8(EscapeFieldText(namePart) + StyleContext::kExtension);
}

} // namespace

// ---- StyleContext ---------------------------------------------------------------------------

StyleContext::StyleContext(MainThread& mainThread, Ui& ui)
    : m_ui(ui), m_loader(m_styles, mainThread, ui) {}

void StyleContext::SetProgramFolder(fs::path folder) {
    // The loader is given the folder before it is moved into the member; swapping these lines
    // would pass a moved-from path.
    m_loader.SetFolder(folder);
    m_programFolder = std::move(folder);
}

void StyleContext::SetUserFolder(fs::path folder) {
    m_userFolder = std::move(folder);
}

void StyleContext::SetUserName(std::u16string name) {
    m_userName = std::move(name);
}

fs::path StyleContext::ProgramFolderPath() const {
    // If no folder was set, the platform lookup runs again on each call.
    return m_programFolder ? *m_programFolder : ProgramFolder();
}

fs::path StyleContext::UserFolderPath() const {
    return m_userFolder ? *m_userFolder : UserDataFolder();
}

std::u16string StyleContext::User() const {
    return m_userName ? *m_userName : UserName();
}

void StyleContext::Start() {
    // The default style is read before the list loader is started.
    LoadDefaultStyle();
    m_loader.Start();
}

void StyleContext::End() {
    SaveDefaultStyle();
}

std::vector<fs::path> StyleContext::DefaultStyleLoadCandidates() const {
    std::vector<fs::path> candidates = DefaultStyleSaveCandidates();
    // Load order is: the user's file, then the shared file in the per-user folder, then the shared
    // file shipped in the program folder.
    candidates.push_back(CandidateFile(ProgramFolderPath(), kSharedName));
    return candidates;
}

std::vector<fs::path> StyleContext::DefaultStyleSaveCandidates() const {
    std::vector<fs::path> candidates;
    const fs::path folder = UserFolderPath();
    // An empty user name leaves only the shared file in the per-user folder.
    if (const std::u16string user = User(); !user.empty()) {
        candidates.push_back(CandidateFile(folder, user));
    }
    candidates.push_back(CandidateFile(folder, kSharedName));
    return candidates;
}

bool StyleContext::LoadDefaultStyle() {
    for (const fs::path& candidate : DefaultStyleLoadCandidates()) {
        std::error_code ec;
        // An error while checking existence is treated the same as a missing file.
        if (!fs::exists(candidate, ec)) {
            continue;
        }
        // A fresh style is built for each candidate, so a failed read never touches the current
        // default.
        CStyle style;
        std::u16string error;
        if (style.Read(candidate, error)) {
            m_default = std::move(style);
            return true;
        }
        m_ui.ShowMessage(std::u16string(text::kDefaultStyleLoadError) + u"\n" + error,
                         MessageKind::Error);
    }
    return false;
}

bool StyleContext::SaveDefaultStyle() {
    if (m_default.Name().empty()) {
        return false;
    }
    // Every candidate is written even after one fails, and the result is true however many writes
    // failed.
    for (const fs::path& candidate : DefaultStyleSaveCandidates()) {
        std::u16string error;
        if (!m_default.Write(candidate, error)) {
            m_ui.ShowMessage(std::u16string(text::kDefaultStyleSaveError) + u"\n" + error,
                             MessageKind::Error);
        }
    }
    return true;
}

const CStyle& StyleContext::GetFormattingStyle() const {
    if (!m_default.Name().empty()) {
        return m_default;
    }
    if (const CStyle* first = m_styles.GetAt(0)) {
        return *first;
    }
    return m_default;
}

bool StyleContext::ChooseStyle(std::u16string_view name) {
    const CStyle* style = m_styles.FindByName(name);
    // Case matters here: a style whose name matches the default exactly is not copied again, but
    // one differing only in case is.
    if (!style || style->Name() == m_default.Name()) {
        return false;
    }
    m_default = *style;
    return true;
}

bool StyleContext::ChooseStyleAt(int index) {
    const CStyle* style = m_styles.GetAt(index);
    if (!style) {
        return false;
    }
    m_default = *style;
    return true;
}

// ---- StyleChooserModel ----------------------------------------------------------------------

StyleChooserModel::StyleChooserModel(StyleContext& context, MainThread& mainThread, Ui& ui)
    : m_context(context), m_mainThread(mainThread), m_ui(ui) {}

StyleChooserModel::~StyleChooserModel() {
    // Killing the timer stops its callback, which captures this, from running after destruction.
    if (m_timer != 0) {
        m_mainThread.KillTimer(m_timer);
    }
}

void StyleChooserModel::Start() {
    // Calling Start again while a tick is pending, or after a memory failure, does nothing.
    if (m_timer == 0 && !m_stopped) {
        Tick();
    }
}

void StyleChooserModel::Tick() {
    // The pending timer is cleared first, so at most one timer is armed once this tick ends.
    if (m_timer != 0) {
        m_mainThread.KillTimer(m_timer);
        m_timer = 0;
    }
    if (m_stopped) {
        return;
    }
    const CStyleMan& styles = m_context.Styles();
    const int before = m_next;
    try {
        // Each tick adds at most one batch; 250 styles are listed over three ticks as 100, 100 and
        // 50.
        for (int added = 0; added < kBatchSize && m_next < styles.GetCount(); ++added) {
            Add(m_next);
            ++m_next;
        }
    } catch (const std::bad_alloc&) {
        // After a memory failure no more timers are armed, and later Start and Tick calls return
        // at once.
        m_stopped = true;
        m_ui.ShowMessage(Message(kMsgMemoryFault), MessageKind::Error);
        if (m_next != before && onItemsAdded) {
            onItemsAdded(); // what was listed before the failure stays listed
        }
        return;
    }
    // The timer is re-armed while styles remain unlisted or the loader has not finished. Once both
    // are done, m_timer stays 0 and IsFilling turns false.
    if (m_next < styles.GetCount() || !m_context.IsStyleListLoaded()) {
        m_timer = m_mainThread.StartTimer(kTickDelay, [this] { Tick(); });
    }
    if (m_next != before && onItemsAdded) {
        onItemsAdded();
    }
}

void StyleChooserModel::Add(int styleIndex) {
    const CStyle* style = m_context.Styles().GetAt(styleIndex);
    if (!style) {
        return;
    }
    Item item{ConvertCase(style->Name(), 0), styleIndex};
    std::u16string key = FoldCase(item.text);
    // A sorted list box puts a new item after the ones that compare equal.
    const auto at = std::upper_bound(m_keys.begin(), m_keys.end(), key);
    const auto position = at - m_keys.begin();
    // Keys and items are inserted at the same position so the two vectors stay parallel.
    m_keys.insert(at, key);
    m_items.insert(m_items.begin() + position, item);
    // Only the first item matching the default style's name is selected; later matches leave the
    // selection alone.
    if (m_selectedStyle < 0 && EqualsNoCase(item.text, m_context.DefaultStyle().Name())) {
        m_selectedStyle = styleIndex;
    }
}

int StyleChooserModel::SelectedPosition() const {
    if (m_selectedStyle < 0) {
        return -1;
    }
    // Positions shift as items are inserted, so the selection is stored as a style index and its
    // position is searched for on each call.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].styleIndex == m_selectedStyle) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool StyleChooserModel::Select(int position) {
    if (position == -1) {
        m_selectedStyle = -1;
        return true;
    }
    if (position < 0 || position >= static_cast<int>(m_items.size())) {
        return false;
    }
    m_selectedStyle = m_items[static_cast<size_t>(position)].styleIndex;
    return true;
}

std::optional<int> StyleChooserModel::Confirm() {
    if (m_selectedStyle < 0) {
        // Without a selection, the message is shown and no index is returned.
        m_ui.ShowMessage(text::kSelectStyle, MessageKind::Information);
        return std::nullopt;
    }
    return m_selectedStyle;
}

} // namespace vellox
