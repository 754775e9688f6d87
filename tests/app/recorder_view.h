// Bibliant - personal reference manager.
// The main window's view in the tests: records every notice and request by name, in order,
// and answers a request through the function of the same name when the test gives one; a
// request without one answers as a view without that part.
#pragma once

#include "app/main_window_view.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellox::test {

class RecorderView : public MainWindowView {
public:
    // Names of the calls in order ("PreviewChanged", "ShowHtmlFile", ...).
    std::vector<std::string> calls;
    // The window titles shown.
    std::vector<std::u16string> titles;
    // The Styles menu's items as the styles-menu timer handed them over, one list per tick.
    std::vector<std::vector<StyleMenuItem>> styleMenuBatches;
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) {
            n += c == call;
        }
        return n;
    }

    // Answers of the test.
    std::function<void(const std::u16string&)> showHtmlFile;
    std::function<void(int)> showDocument;
    std::function<void(int, bool)> markFeed;
    std::function<void(const std::u16string&)> openImportDialog;
    std::function<void(const std::u16string&, bool, bool)> openLiteratureSearch;
    std::function<void()> minimiseWindow;
    std::function<void(const std::filesystem::path&)> openWithDefaultProgram;
    std::function<std::optional<int>()> runStyleChooser;
    std::function<void()> runStartupWizard;
    std::function<void()> showAbout;
    std::function<void()> runOnlineSettings;
    std::function<void()> onStyleChosen;

    void WindowTitleChanged(const std::u16string& title) override {
        calls.push_back("WindowTitleChanged");
        titles.push_back(title);
    }
    void LibraryCleared() override { calls.push_back("LibraryCleared"); }
    void PreviewChanged() override { calls.push_back("PreviewChanged"); }
    void MenusChanged() override { calls.push_back("MenusChanged"); }
    void StyleChosen() override {
        calls.push_back("StyleChosen");
        if (onStyleChosen) {
            onStyleChosen();
        }
    }
    void StyleMenuItemsAdded(const std::vector<StyleMenuItem>& items) override {
        styleMenuBatches.push_back(items);
    }
    bool ShowHtmlFile(const std::u16string& path) override {
        calls.push_back("ShowHtmlFile");
        return Run(showHtmlFile, path);
    }
    bool ShowDocument(int pane) override {
        calls.push_back("ShowDocument");
        return Run(showDocument, pane);
    }
    bool MarkFeed(int feedIndex, bool received) override {
        calls.push_back("MarkFeed");
        return Run(markFeed, feedIndex, received);
    }
    bool OpenImportDialog(const std::u16string& modeWord) override {
        calls.push_back("OpenImportDialog");
        return Run(openImportDialog, modeWord);
    }
    bool HasLiteratureSearch() const override { return static_cast<bool>(openLiteratureSearch); }
    bool OpenLiteratureSearch(const std::u16string& query, bool googleScholar,
                              bool citations) override {
        calls.push_back("OpenLiteratureSearch");
        return Run(openLiteratureSearch, query, googleScholar, citations);
    }
    bool MinimiseWindow() override {
        calls.push_back("MinimiseWindow");
        return Run(minimiseWindow);
    }
    bool OpenWithDefaultProgram(const std::filesystem::path& file) override {
        calls.push_back("OpenWithDefaultProgram");
        return Run(openWithDefaultProgram, file);
    }
    bool RunStyleChooser(std::optional<int>& chosen) override {
        calls.push_back("RunStyleChooser");
        if (!runStyleChooser) {
            return false;
        }
        chosen = runStyleChooser();
        return true;
    }
    bool RunStartupWizard() override {
        calls.push_back("RunStartupWizard");
        return Run(runStartupWizard);
    }
    bool ShowAbout() override {
        calls.push_back("ShowAbout");
        return Run(showAbout);
    }
    bool RunOnlineSettings() override {
        calls.push_back("RunOnlineSettings");
        return Run(runOnlineSettings);
    }

private:
    template <typename Function, typename... Args>
    static bool Run(const Function& function, Args&&... args) {
        if (!function) {
            return false;
        }
        function(std::forward<Args>(args)...);
        return true;
    }
};

} // namespace vellox::test
