// Bibliant - personal reference manager.
// Help Contents and F1 (the manual's page in a pane of the document viewer, else the desktop's
// browser, else "Could not open the help file."), the manual the build ships and its links, and
// what the About box tells.
#include "app/about_info.h"
#include "app/help_manual.h"
#include "app/version.h"
#include "library_support.h"
#include "platform/messages.h"
#include "platform/system.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <set>

namespace vellox::test {
namespace {

namespace fs = std::filesystem;
using Result = CVELLOXDlg::CommandResult;

// Points the program folder at `folder` for the lifetime of the object.
class ProgramFolderAt {
public:
    // Keeps any value the variable already had so the destructor can put it back, then overwrites
    // it (the last argument 1 replaces an existing value), so anything asking for the program
    // folder while this object lives gets `folder`.
    explicit ProgramFolderAt(const fs::path& folder) {
        if (const char* old = std::getenv("BIBLIANT_PROGRAM_DIR")) {
            m_old = old;
        }
        setenv("BIBLIANT_PROGRAM_DIR", folder.c_str(), 1);
    }
    // Restores the saved value, or removes the variable if it was unset before, so the environment
    // is left as it was for the tests that run after this one.
    ~ProgramFolderAt() {
        if (m_old) {
            setenv("BIBLIANT_PROGRAM_DIR", m_old->c_str(), 1);
        } else {
            unsetenv("BIBLIANT_PROGRAM_DIR");
        }
    }
    // Not copyable, so exactly one object restores the variable when it is destroyed.
    ProgramFolderAt(const ProgramFolderAt&) = delete;
    ProgramFolderAt& operator=(const ProgramFolderAt&) = delete;

private:
    // Empty when the variable was unset at construction, which makes the destructor call unsetenv
    // instead of setenv.
    std::optional<std::string> m_old;
};

class HelpTest : public LibraryTest {
protected:
    // A program folder whose manual is one front page.
    fs::path WriteManual() {
        // create_directories does nothing if the folder exists, so one test can write the manual
        // more than once.
        fs::create_directories(program.path() / "help");
        const fs::path page = program.path() / "help" / "index.html";
        std::ofstream(page) << "<html><body><h1>Bibliant Help</h1></body></html>\n";
        return page;
    }
    TempDir program;
    // Declared after `program` because it is built from that folder's path; members are destroyed
    // in reverse order, so the variable is restored before the temporary folder goes.
    ProgramFolderAt programFolder{program.path()};
};

TEST_F(HelpTest, HelpContentsAndF1ShowTheFrontPageInOnePaneOfTheViewer) {
    const fs::path page = WriteManual();
    std::vector<int> shown;
    // Records the pane index for each call, so the test can check that every command used the same
    // pane.
    view.showDocument = [&](int pane) { shown.push_back(pane); };
    // A title's file is on show in the first pane, and the log view hides the viewer.
    dlg.Viewer().Show(0, dir.path() / "copy.pdf", dir.path() / "title.pdf");
    dlg.Log().SetViewShown(true);
    // All four help commands are expected to lead to the same front page, so each should give
    // Done.
    for (int command : {cmd::kHelpContents, cmd::kHelp, cmd::kHelpIndex, cmd::kHelpFinder}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(dlg.OnCommand(command), Result::Done);
    }
    // One pane of its own, brought forward again rather than opened anew.
    EXPECT_EQ(shown, std::vector<int>(4, 1));
    EXPECT_EQ(dlg.Viewer().PaneAt(1).shown, page);
    EXPECT_EQ(dlg.Viewer().PaneAt(1).title, u"Help");
    // The help page is not tied to a library's file, unlike the title shown in pane 0.
    EXPECT_TRUE(dlg.Viewer().PaneAt(1).libraryFile.empty());
    EXPECT_EQ(dlg.Viewer().PaneAt(0).shown, dir.path() / "copy.pdf");
    EXPECT_EQ(dlg.Viewer().Current(), 1);
    EXPECT_FALSE(dlg.Log().ViewShown());
    EXPECT_TRUE(ui.Events().empty());
    EXPECT_EQ(view.Count("OpenWithDefaultProgram"), 0);
    EXPECT_EQ(dlg.Status().Text(), u"");
}

TEST_F(HelpTest, AViewWithoutAViewerHandsThePageToTheDesktopsBrowser) {
    const fs::path page = WriteManual();
    std::vector<fs::path> opened;
    view.openWithDefaultProgram = [&](const fs::path& file) { opened.push_back(file); };
    // No showDocument hook is set in this test, so the page should go to openWithDefaultProgram
    // instead.
    EXPECT_EQ(dlg.OnCommand(cmd::kHelpContents), Result::Done);
    EXPECT_EQ(opened, std::vector<fs::path>{page});
    EXPECT_TRUE(ui.Events().empty());
}

TEST_F(HelpTest, AMissingManualOrNoWayToShowItSaysCouldNotOpenTheHelpFile) {
    struct Case {
        const char* what;
        bool helpFolder;
        bool manual;
        bool viewer;
        bool view;
    } cases[] = {
        {"no manual", false, false, true, true},
        {"a help folder without the front page", true, false, true, true},
        {"no viewer and no browser", true, true, false, true},
        {"no view", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.ClearEvents();
        view.calls.clear();
        // Each case starts with no help folder, then creates only what it names: the full manual,
        // or an empty help folder.
        fs::remove_all(program.path() / "help");
        if (c.manual) {
            WriteManual();
        } else if (c.helpFolder) {
            fs::create_directories(program.path() / "help");
        }
        // Clearing the hook makes "no viewer" the default; only the cases with a viewer set a new
        // one.
        view.showDocument = nullptr;
        if (c.viewer) {
            view.showDocument = [](int) {};
        }
        // A null view covers the case where there is no view at all, not just a view without
        // hooks.
        dlg.SetView(c.view ? &view : nullptr);
        EXPECT_EQ(dlg.OnCommand(cmd::kHelpContents), Result::Done);
        EXPECT_EQ(ui.Texts("message"),
                  std::vector<std::u16string>{u"Could not open the help file."});
        // The third case expects one ShowDocument call even though its hook is null, so the call
        // is counted before nothing is shown; without a manual or without a view the call never
        // happens.
        EXPECT_EQ(view.Count("ShowDocument"), c.manual && c.view ? 1 : 0);
    }
    // Puts the fixture's view back, because the last case left the dialog with none.
    dlg.SetView(&view);
}

// The links of a page: every href, without the web and mail addresses.
std::vector<std::string> LocalLinks(const std::string& html) {
    // Captures the quoted text after href=, for example a.html#x from href="a.html#x"; the regex
    // is static, so it is compiled only once.
    static const std::regex kHref(R"re(href="([^"]*)")re");
    std::vector<std::string> links;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), kHref);
         it != std::sregex_iterator(); ++it) {
        const std::string link = (*it)[1];
        if (!link.starts_with("http://") && !link.starts_with("https://") &&
            !link.starts_with("mailto:")) {
            links.push_back(link);
        }
    }
    return links;
}

TEST(ShippedManualTest, EveryChapterIsThereAndEveryLinkLeadsToAPageAndPlace) {
    // Uses the manual that the build places in its program folder, not a temporary one, so the
    // manual that ships is the one checked.
    ProgramFolderAt programFolder(VELLOX_BUILD_PROGRAM_DIR);
    const fs::path help = fs::path(VELLOX_BUILD_PROGRAM_DIR) / "help";
    EXPECT_EQ(HelpFolder(), help);
    EXPECT_EQ(HelpTopicPage(u"help front page"), help / "index.html");
    // An unknown topic gives an empty path, not a path to a missing file.
    EXPECT_TRUE(HelpTopicPage(u"No such topic").empty());
    ASSERT_TRUE(fs::is_regular_file(HelpTopicPage(kHelpFrontPage)));
    ASSERT_TRUE(fs::is_regular_file(HelpTopicPage(kHelpTopicOnlineSearch)));

    // The chapters, each reached from the contents.
    const std::vector<std::string> index = LocalLinks(ReadFile(help / "index.html"));
    const std::set<std::string> fromContents(index.begin(), index.end());
    // Each chapter must exist on disk and be linked from index.html, so a chapter that is present
    // but not in the contents fails.
    for (const char* chapter :
         {"getting-started.html", "libraries.html", "import.html", "online-search.html",
          "pdf-import.html", "citing.html", "command-line.html"}) {
        SCOPED_TRACE(chapter);
        EXPECT_TRUE(fs::is_regular_file(help / chapter));
        EXPECT_TRUE(fromContents.contains(chapter));
    }
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(help)) {
        if (entry.path().extension() != ".html") {
            continue;
        }
        ++pages;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string html = ReadFile(entry.path());
        EXPECT_NE(html.find("<title>"), std::string::npos);
        for (const std::string& link : LocalLinks(html)) {
            SCOPED_TRACE(link);
            // Splits the link at '#': "import.html#csv" gives file import.html and anchor csv;
            // "#top" gives an empty file, so the target is the page itself; with no '#', substr(0,
            // npos) keeps the whole link.
            const size_t hash = link.find('#');
            const std::string file = link.substr(0, hash);
            const fs::path target = file.empty() ? entry.path() : help / file;
            ASSERT_TRUE(fs::is_regular_file(target));
            if (hash != std::string::npos) {
                // The anchor must appear as an id="..." attribute in the target page, so a link to
                // a renamed section fails even when its page exists.
                EXPECT_NE(ReadFile(target).find("id=\"" + link.substr(hash + 1) + "\""),
                          std::string::npos);
            }
        }
    }
    // Every .html file in the folder is counted, linked or not: the seven chapters plus index.html
    // make eight, so any extra page fails this check.
    EXPECT_EQ(pages, 8);
}

TEST_F(HelpTest, AboutNamesTheProgramWhereItsFilesAreAndTheLibrariesItUses) {
    AboutInfo info = dlg.About();
    EXPECT_EQ(info.product, u"Bibliant");
    EXPECT_EQ(info.versionLine, u"Version " + FromUtf8(VersionText()) + u" (release R503)");
    // The order is fixed: configuration file, user data folder, program folder, then the open
    // library.
    ASSERT_EQ(info.locations.size(), 4u);
    EXPECT_EQ(info.locations[0].path, FromUtf8((ConfigFolder() / "HKCU.conf").string()));
    EXPECT_EQ(info.locations[1].path, FromUtf8(UserDataFolder().string()));
    EXPECT_EQ(info.locations[2].path, FromUtf8(program.path().string()));
    EXPECT_EQ(info.locations[3].label, u"Open library");
    EXPECT_EQ(info.locations[3].path, u"(no library is open)");
    ASSERT_TRUE(dlg.CreateLibrary(LibraryPath()));
    WaitLoaded();
    // Once a library is open, the fourth entry shows its path instead of the placeholder.
    EXPECT_EQ(dlg.About().locations[3].path, LibraryPath());

    // Every package the build looks for is named with its licence, and the test frameworks
    // only as such.
    struct Package {
        const char* cmakeName;
        const char16_t* shownAs;
        AboutComponent::Use use;
    } packages[] = {
        {"Qt6", u"Qt 6", AboutComponent::Use::Linked},
        {"ICU", u"ICU", AboutComponent::Use::Linked},
        {"CURL", u"libcurl", AboutComponent::Use::Linked},
        {"libzip", u"libzip", AboutComponent::Use::Linked},
        {"pugixml", u"pugixml", AboutComponent::Use::Linked},
        {"nlohmann_json", u"nlohmann/json", AboutComponent::Use::Linked},
        {"GTest", u"GoogleTest", AboutComponent::Use::TestsOnly},
        {"benchmark", u"Google Benchmark", AboutComponent::Use::TestsOnly},
    };
    // Collects the build names of the packages listed below, to compare them with every package
    // the CMake files search for.
    std::set<std::string> named;
    for (const Package& package : packages) {
        SCOPED_TRACE(package.cmakeName);
        named.insert(package.cmakeName);
        // Matches by substring, so a shown name such as "Qt 6" is found within a longer component
        // name.
        const auto found = std::find_if(
            info.components.begin(), info.components.end(),
            [&](const AboutComponent& c) { return c.name.find(package.shownAs) != c.name.npos; });
        ASSERT_NE(found, info.components.end());
        EXPECT_EQ(found->use, package.use);
        EXPECT_FALSE(found->licence.empty());
        EXPECT_TRUE(found->address.starts_with(u"https://"));
    }
    const auto qt = std::find_if(info.components.begin(), info.components.end(),
                                 [](const AboutComponent& c) { return c.name.starts_with(u"Qt"); });
    EXPECT_EQ(qt->licence, u"GNU LGPL version 3");
    // A package the build looks for that the About box does not name fails here.
    static const std::regex kFind(
        R"re((find_package|pkg_check_modules)\(\s*(\w+)(\s+REQUIRED)?(\s+IMPORTED_TARGET\s+GLOBAL)?\s*(\w*))re");
    // Threads and PkgConfig are found by the build but are not libraries shipped with the program,
    // so they need no entry.
    const std::set<std::string> tools{"Threads", "PkgConfig"};
    for (auto it = fs::recursive_directory_iterator(SourceDir());
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        const std::string relative = fs::relative(it->path(), SourceDir()).string();
        // disable_recursion_pending stops the iterator from going into the folder, and continue
        // skips the folder entry itself.
        if (it->is_directory() && (name.starts_with("build") || name.starts_with("."))) {
            it.disable_recursion_pending(); // build trees and hidden folders
            continue;
        }
        // Only CMakeLists.txt and .cmake files can contain the find calls, so other files are not
        // read.
        if (name != "CMakeLists.txt" && it->path().extension() != ".cmake") {
            continue;
        }
        const std::string text = ReadFile(it->path());
        for (auto found = std::sregex_iterator(text.begin(), text.end(), kFind);
             found != std::sregex_iterator(); ++found) {
            // pkg_check_modules(PREFIX REQUIRED IMPORTED_TARGET GLOBAL module): the module.
            const std::string package =
                (*found)[1] == "pkg_check_modules" ? (*found)[5] : (*found)[2];
            // A package found in the build but missing from `named` fails here, and the message
            // names the file it appears in.
            if (!tools.contains(package)) {
                EXPECT_TRUE(named.contains(package)) << package << " in " << relative;
            }
        }
    }
    // The converter is a program of its own, under its own licence.
    const auto pdftotext =
        std::find_if(info.components.begin(), info.components.end(),
                     [](const AboutComponent& c) { return c.name.starts_with(u"pdftotext"); });
    ASSERT_NE(pdftotext, info.components.end());
    EXPECT_EQ(pdftotext->use, AboutComponent::Use::Program);
}

TEST_F(HelpTest, AboutAndOnlineSettingsAreTheViewsDialogs) {
    // With no showAbout or runOnlineSettings hook, both commands give NotAvailable and put the
    // not-implemented text in the status bar.
    EXPECT_EQ(dlg.OnCommand(cmd::kAbout), Result::NotAvailable);
    EXPECT_EQ(dlg.OnCommand(cmd::kOnlineSettings), Result::NotAvailable);
    EXPECT_EQ(dlg.Status().Text(), text::kNotImplementedYet);
    view.showAbout = [] {};
    view.runOnlineSettings = [] {};
    EXPECT_EQ(dlg.OnCommand(cmd::kAbout), Result::Done);
    EXPECT_EQ(dlg.OnCommand(cmd::kOnlineSettings), Result::Done);
    // Each count is 2: one call before the hook was set and one after, so the view logs the call
    // even when it cannot run it.
    EXPECT_EQ(view.Count("ShowAbout"), 2);
    EXPECT_EQ(view.Count("RunOnlineSettings"), 2);
    EXPECT_TRUE(ui.Events().empty());
}

} // namespace
} // namespace vellox::test
