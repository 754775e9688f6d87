// Bibliant - personal reference manager.
// bibliant addin install|uninstall|status, run as a separate process on a private
// configuration folder.
#include "addin/addin_registration.h"
#include "cli/cli_runner.h"
#include "platform/config_store.h"
#include "platform/text_convert.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vellox::test {
namespace {

// Expected stdout of a successful install, compared byte for byte: the message keeps its CRLF line
// breaks inside and ends with a single LF, so a change to either the text or the line ends fails
// the test.
const std::string kInstalled =
    "Bibliant Add-in for Microsoft Word has been installed successfully.\r\n\r\nPlease exit "
    "Bibliant and restart Microsoft Word to continue.\n";
// Expected stdout of a successful uninstall, held to the same byte-for-byte comparison and line
// ends as the install message.
const std::string kUninstalled =
    "Bibliant Add-in for Microsoft Word has been uninstalled successfully.\r\n\r\nPlease exit "
    "Bibliant and restart Microsoft Word to continue.\n";

// Each test gets its own IsolatedEnvironment, so every child process writes its registration into
// a fresh configuration folder and each test starts with nothing registered.
class AddinCliTest : public ::testing::Test {
protected:
    IsolatedEnvironment environment; // the child inherits BIBLIANT_CONFIG_DIR
};

// The steps run in one test because each child process starts from the registration the previous
// one left in the folder: status before install, install, status listing, reinstall, uninstall,
// and a second uninstall that must fail.
TEST_F(AddinCliTest, InstallStatusUninstall) {
    Outcome status = Bibliant({"addin", "status"});
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(status.out, "not registered\n");

    Outcome install = Bibliant({"addin", "install"});
    EXPECT_EQ(install.code, 0) << install.err;
    EXPECT_EQ(install.out, kInstalled);
    EXPECT_TRUE(install.err.empty());

    // The server file is the program's shared library, as Word would load it.
    const std::optional<std::u16string> server = ConfigStore(u"HKCR").ReadString(
        std::u16string(kAddinClassKey) + u"\\InprocServer32", kDefaultValueName);
    ASSERT_TRUE(server);
    // Comparing with the canonical path requires the stored value to be the resolved absolute path
    // of the library, not the relative build path.
    EXPECT_EQ(std::filesystem::path(ToUtf8(*server)), std::filesystem::canonical(VELLOX_LIB_FILE));

    status = Bibliant({"addin", "status"});
    // The plain status output is one key=value line per setting, in this fixed order, and the
    // server line repeats the value just read from the store.
    EXPECT_EQ(status.out, "registered\nserver=" + ToUtf8(*server) +
                              "\nprogId=ZOR.BLNT\nLoadBehavior=3\nCommandLineSafe=0\n"
                              "FriendlyName=Bibliant\nDescription=Bibliant\n");
    status = Bibliant({"addin", "status", "--json"});
    // The JSON form is checked by substring only, so its key order and spacing are free to change.
    EXPECT_NE(status.out.find("\"registered\":true"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("\"loadBehavior\":3"), std::string::npos) << status.out;

    // Installing twice is no failure.
    EXPECT_EQ(Bibliant({"addin", "install"}).code, 0);

    Outcome uninstall = Bibliant({"addin", "uninstall"});
    EXPECT_EQ(uninstall.code, 0);
    EXPECT_EQ(uninstall.out, kUninstalled);
    EXPECT_EQ(Bibliant({"addin", "status"}).out, "not registered\n");

    // A second uninstall has nothing to delete.
    uninstall = Bibliant({"addin", "uninstall"});
    // The failure exits with 1, leaves stdout empty and writes the message to stderr behind the
    // "bibliant: " prefix.
    EXPECT_EQ(uninstall.code, 1);
    EXPECT_TRUE(uninstall.out.empty());
    EXPECT_EQ(uninstall.err,
              "bibliant: Bibliant Add-in for Microsoft Word could not be uninstalled "
              "successfully.\r\n\r\nYou need to run Bibliant with administrator privileges so "
              "that the Word Add-in can be uninstalled.\n");
}

TEST_F(AddinCliTest, FailedInstallAndMisuse) {
    // With a directory standing where the HKCR.conf file would go, the install cannot store its
    // keys, which drives it into the failure path.
    std::filesystem::create_directories(environment.config() / "HKCR.conf");
    Outcome install = Bibliant({"addin", "install"});
    EXPECT_EQ(install.code, 1);
    EXPECT_TRUE(install.out.empty());
    EXPECT_NE(install.err.find("could not be installed successfully"), std::string::npos);

    // Usage errors exit with 2: a missing action, an unknown one, or an extra argument after a
    // valid one.
    EXPECT_EQ(Bibliant({"addin"}).code, 2);
    EXPECT_EQ(Bibliant({"addin", "frob"}).code, 2);
    EXPECT_EQ(Bibliant({"addin", "install", "extra"}).code, 2);
    Outcome help = Bibliant({"addin", "--help"});
    EXPECT_EQ(help.code, 0);
    // rfind with position 0 only matches at the start, so this checks that the help text begins
    // with the usage line; help itself exits with 0.
    EXPECT_EQ(help.out.rfind("usage: bibliant addin", 0), 0u);
}

} // namespace
} // namespace vellox::test
