// Bibliant - personal reference manager.
// The main window's "Word Add-in" menu: install and uninstall with their messages.
#include "addin/addin_registration.h"
#include "app/command_ids.h"
#include "app/library_support.h"
#include "platform/config_store.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

namespace vellox::test {
namespace {

// Drives the main window's install and uninstall add-in commands, and checks both the message each
// shows and the registration it leaves behind. The library test base supplies the dialog and the
// recorded UI events, and the fixture adds an isolated environment. Messages pile up in the event
// log until it is cleared, so the tests clear it between commands to see only the latest one.
class AddinMenuTest : public LibraryTest {
protected:
    // Its config() folder is where the second test blocks the registration file.
    IsolatedEnvironment environment;
};

TEST_F(AddinMenuTest, InstallAndUninstallShowTheirMessages) {
    EXPECT_TRUE(dlg.CommandAvailable(cmd::kInstallAddin));
    EXPECT_TRUE(dlg.CommandAvailable(cmd::kUninstallAddin));

    EXPECT_EQ(dlg.OnCommand(cmd::kInstallAddin), CVELLOXDlg::CommandResult::Done);
    EXPECT_EQ(ui.Texts("message"),
              std::vector<std::u16string>{
                  u"Bibliant Add-in for Microsoft Word has been installed successfully.\r\n\r\n"
                  u"Please exit Bibliant and restart Microsoft Word to continue."});
    EXPECT_TRUE(ReadAddinRegistration().wordAddin);
    EXPECT_EQ(ReadAddinRegistration().serverPath, AddinLibraryPath());

    // Without this, the uninstall message would follow the install message and the one-element
    // comparison would fail.
    ui.ClearEvents();
    EXPECT_EQ(dlg.OnCommand(cmd::kUninstallAddin), CVELLOXDlg::CommandResult::Done);
    EXPECT_EQ(ui.Texts("message"),
              std::vector<std::u16string>{
                  u"Bibliant Add-in for Microsoft Word has been uninstalled successfully.\r\n\r\n"
                  u"Please exit Bibliant and restart Microsoft Word to continue."});
    EXPECT_FALSE(ReadAddinRegistration().wordAddin);
    EXPECT_FALSE(ReadAddinRegistration().classRegistered);

    // Nothing is registered any more: uninstalling fails.
    ui.ClearEvents();
    // The command's result is not checked here, only the failure message.
    dlg.OnCommand(cmd::kUninstallAddin);
    EXPECT_EQ(ui.Texts("message"),
              std::vector<std::u16string>{
                  u"Bibliant Add-in for Microsoft Word could not be uninstalled successfully."
                  u"\r\n\r\nYou need to run Bibliant with administrator privileges so that the "
                  u"Word Add-in can be uninstalled."});
}

TEST_F(AddinMenuTest, AnInstallThatCannotWriteSaysSo) {
    // A directory at that path leaves no room for a file there, so the install cannot write and
    // reports the privileges message.
    std::filesystem::create_directories(environment.config() / "HKCR.conf");
    dlg.OnCommand(cmd::kInstallAddin);
    EXPECT_EQ(ui.Texts("message"),
              std::vector<std::u16string>{
                  u"Bibliant Add-in for Microsoft Word could not be installed successfully.\r\n\r\n"
                  u"You need to run Bibliant with administrator privileges so that the Word "
                  u"Add-in can be installed."});
}

} // namespace
} // namespace vellox::test
