// Bibliant - personal reference manager.
// The settings of the online services as the Online Settings dialog edits them: the checks of
// each kind of value with their messages, loading with the defaults, saving in one write that
// the clients' own readers then see, refusals that write nothing, and a settings file that
// cannot be written.
#include "online/online_settings.h"
#include "online/online_settings_form.h"
#include "online/pdf_import.h"
#include "platform/config_store.h"
#include "platform/system.h"
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace vellox {
namespace {

using test::ReadFile;
using test::TempDir;
using test::Utf8;

// This is the full configuration key under which the form and the clients store these values. It
// is deleted before and after each test so that nothing stored carries over from one test to the
// next.
std::u16string Key() {
    return std::u16string(kConfigurationKey) + u"\\" + kOnlineSettingsKey;
}

class OnlineSettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override { ConfigStore().DeleteKey(Key()); }
    void TearDown() override { ConfigStore().DeleteKey(Key()); }
    // An index not below Count means that the name was not found. The check reports this with the
    // name, but still returns the index.
    size_t Index(std::u16string_view name) const {
        const size_t index = form.IndexOf(name);
        EXPECT_LT(index, form.Count()) << Utf8(name);
        return index;
    }
    // The marker tells a value that was never written apart from one stored as an empty string, a
    // difference that the save tests rely on.
    std::u16string Stored(std::u16string_view name) {
        return ConfigStore().ReadString(Key(), name).value_or(u"<missing>");
    }
    OnlineSettingsForm form;
};

// Surrounding spaces are trimmed before an e-mail is checked, and a blank one stands for the
// default. The cases show that an address needs one '@' with something before it, a dot after it
// and no inner space. Time limits must be whole numbers from 1 to 86400, both ends included.
// Address messages end with the field's own default.
TEST(OnlineSettingCheck, EachKindRefusesWhatCannotWorkWithItsMessage) {
    const std::u16string email =
        u"The NCBI contact address must be an e-mail address, such as name@example.org.";
    const std::u16string stall =
        u"The stall time limit must be a whole number of seconds from 1 to 86400.";
    const std::u16string address = u"must be a web address that starts with http:// or https:// "
                                   u"and names a server, such as ";
    struct Case {
        std::u16string name;
        std::u16string value;
        std::u16string error; // empty: accepted
    } cases[] = {
        {u"NCBI_EMAIL", u"ann@example.org", u""},
        {u"NCBI_EMAIL", u"  ", u""}, // blank: the default (none)
        {u"NCBI_EMAIL", u" ann.lee+lit@mail.example.org ", u""},
        {u"NCBI_EMAIL", u"ann", email},
        {u"NCBI_EMAIL", u"ann@example", email},
        {u"NCBI_EMAIL", u"ann lee@example.org", email},
        {u"NCBI_EMAIL", u"a@b@example.org", email},
        {u"NCBI_EMAIL", u"@example.org", email},
        {u"NCBI_API_KEY", u"0123456789abcdef0123456789abcdef0123", u""},
        {u"NCBI_API_KEY", u"0123 4567", u"The NCBI API key must not contain spaces."},
        {u"CROSSREF_ENABLED", u"0", u""},
        {u"CROSSREF_ENABLED", u"1", u""},
        {u"CROSSREF_ENABLED", u"yes", u"The CrossRef switch must be 1 (on) or 0 (off)."},
        {u"STALL_TIMEOUT", u"60", u""},
        {u"STALL_TIMEOUT", u"1", u""},
        {u"STALL_TIMEOUT", u"86400", u""},
        {u"STALL_TIMEOUT", u"0", stall},
        {u"STALL_TIMEOUT", u"86401", stall},
        {u"STALL_TIMEOUT", u"9999999", stall},
        {u"STALL_TIMEOUT", u"-5", stall},
        {u"STALL_TIMEOUT", u"1.5", stall},
        {u"PDF_CONVERTER_TIMEOUT", u"two",
         u"The converter time limit must be a whole number of seconds from 1 to 86400."},
        {u"PDF_CONVERTER", u"/opt/poppler/bin/pdftotext", u""}, // missing: advice, not refusal
        {u"PDF_CONVERTER", u"pdf\ntotext",
         u"The PDF converter must not contain line breaks or other control characters."},
        {u"EUTILS_URL", u"http://127.0.0.1:8080", u""},
        {u"EUTILS_URL", u"HTTPS://eutils.example.org/mirror", u""},
        {u"EUTILS_URL", u"ftp://eutils.example.org",
         u"The E-utilities address " + address + u"https://eutils.ncbi.nlm.nih.gov."},
        {u"EUTILS_URL", u"https://",
         u"The E-utilities address " + address + u"https://eutils.ncbi.nlm.nih.gov."},
        {u"CROSSREF_URL", u"api.crossref.org",
         u"The CrossRef address " + address + u"https://api.crossref.org."},
        {u"SCHOLAR_URL", u"https://scholar example.org",
         u"The Google Scholar address " + address + u"https://scholar.google.com."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name + u"=" + c.value));
        // The lookup ignores case ("stall_timeout" is found), and a name that is not a setting
        // gives null.
        const OnlineSettingField* field = FindOnlineSetting(c.name);
        ASSERT_NE(field, nullptr);
        std::u16string error;
        const bool accepted = CheckOnlineSetting(*field, c.value, error);
        EXPECT_EQ(accepted, c.error.empty());
        if (!accepted) {
            EXPECT_EQ(Utf8(error), Utf8(c.error));
        }
    }
    EXPECT_NE(FindOnlineSetting(u"stall_timeout"), nullptr);
    EXPECT_EQ(FindOnlineSetting(u"ST_0"), nullptr); // the dialog's own values are not settings
}

TEST(OnlineSettingCheck, AConverterThatCannotBeFoundGivesAdvice) {
    TempDir dir;
    const std::filesystem::path script = dir.path() / "my-converter";
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before it is checked.
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    const OnlineSettingField& converter = *FindOnlineSetting(u"PDF_CONVERTER");
    // Not executable yet: a file that cannot be started.
    const std::u16string scriptPath = test::U16(script.string());
    // A file that exists but cannot be started gets the same advice as one that is missing.
    EXPECT_EQ(OnlineSettingWarning(converter, scriptPath),
              u"The PDF converter \"" + scriptPath +
                  u"\" could not be found: it is neither a program on the PATH nor the full "
                  u"path of one.");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    EXPECT_EQ(OnlineSettingWarning(converter, scriptPath), u"");
    // This case needs pdftotext to be installed on the PATH of the machine running the tests.
    EXPECT_EQ(OnlineSettingWarning(converter, u"pdftotext"), u""); // on the PATH
    EXPECT_NE(OnlineSettingWarning(converter, u"no-such-pdf-converter"), u"");
    // An empty converter means the default, so there is nothing to look for and no advice is
    // given.
    EXPECT_EQ(OnlineSettingWarning(converter, u""), u""); // the default
    EXPECT_EQ(OnlineSettingWarning(*FindOnlineSetting(u"EUTILS_URL"), u"https://x.org"), u"");
}

TEST_F(OnlineSettingsFormTest, LoadShowsTheStoredValuesAndTheDefaultsOfTheOthers) {
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, u"NCBI_EMAIL", u" ann@example.org "));
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, u"SCHOLAR_URL", u"   "));
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, u"CROSSREF_ENABLED", u"no"));
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, u"STALL_TIMEOUT", u"45"));
    // The stored e-mail is trimmed when loaded. A blank address falls back to its default and
    // counts as default. A stored 45 is kept as a value of its own.
    form.Load();
    ASSERT_EQ(form.Count(), OnlineSettingFields().size());
    EXPECT_EQ(form.Value(Index(u"NCBI_EMAIL")), u"ann@example.org");
    EXPECT_EQ(form.Value(Index(u"NCBI_API_KEY")), u"");
    EXPECT_EQ(form.Value(Index(u"SCHOLAR_URL")), kDefaultScholarUrl);
    EXPECT_TRUE(form.IsDefault(Index(u"SCHOLAR_URL")));
    // Only "0" turns CrossRef off: anything else shows as on, as the PDF import reads it.
    EXPECT_EQ(form.Value(Index(u"CROSSREF_ENABLED")), u"1");
    EXPECT_EQ(form.Value(Index(u"STALL_TIMEOUT")), u"45");
    EXPECT_FALSE(form.IsDefault(Index(u"STALL_TIMEOUT")));
    EXPECT_EQ(form.Value(Index(u"PDF_CONVERTER")), u"pdftotext");
    // These values were never stored, so they show their defaults: the converter pdftotext with a
    // time limit of 120 seconds.
    EXPECT_EQ(form.Value(Index(u"PDF_CONVERTER_TIMEOUT")), u"120");
    EXPECT_EQ(form.Value(Index(u"PLOS_ARTICLE_URL")), kDefaultPlosArticleUrl);
    EXPECT_FALSE(form.Modified());
    form.SetValue(Index(u"STALL_TIMEOUT"), u"46");
    // Loading alone leaves the form unmodified, and a single edit is enough to mark it modified.
    EXPECT_TRUE(form.Modified());
}

TEST_F(OnlineSettingsFormTest, SaveWritesWhatDiffersFromTheDefaultsAndTheClientsReadIt) {
    form.Load();
    form.SetValue(Index(u"NCBI_EMAIL"), u" ann@example.org");
    form.SetValue(Index(u"NCBI_API_KEY"), u"k3y");
    form.SetValue(Index(u"CROSSREF_ENABLED"), u"0");
    form.SetValue(Index(u"STALL_TIMEOUT"), u"90");
    // A typed value equal to the default is treated like an untouched one and is not written.
    form.SetValue(Index(u"PDF_CONVERTER_TIMEOUT"), u"120"); // the default, as typed
    form.SetValue(Index(u"EUTILS_URL"), u"http://127.0.0.1:8080");
    std::u16string error;
    size_t field = 0;
    ASSERT_TRUE(form.Save(error, field)) << Utf8(error);
    EXPECT_FALSE(form.Modified());
    // Values left at their defaults are not written at all.
    EXPECT_EQ(ConfigStore().ValueNames(Key()),
              (std::vector<std::u16string>{u"NCBI_EMAIL", u"NCBI_API_KEY", u"CROSSREF_ENABLED",
                                           u"STALL_TIMEOUT", u"EUTILS_URL"}));
    const OnlineSettings online = OnlineSettings::Load();
    EXPECT_EQ(online.ncbiEmail, u"ann@example.org");
    EXPECT_EQ(online.ncbiApiKey, u"k3y");
    // Because an API key is now stored, the readers pick the higher request rate for use with a
    // key.
    EXPECT_EQ(online.NcbiRequestsPerSecond(), kNcbiRequestsPerSecondWithKey);
    EXPECT_EQ(online.stallTimeout, std::chrono::seconds(90));
    EXPECT_EQ(online.eutilsUrl, u"http://127.0.0.1:8080");
    const PdfImportSettings pdf = PdfImportSettings::Load();
    EXPECT_FALSE(pdf.crossrefEnabled);
    EXPECT_EQ(pdf.timeout, std::chrono::seconds(120));

    // Back to the defaults: what was stored is blanked, so the program's defaults apply again.
    OnlineSettingsForm again;
    again.Load();
    again.RestoreDefault(again.IndexOf(u"EUTILS_URL"));
    again.SetValue(again.IndexOf(u"CROSSREF_ENABLED"), u"1");
    again.SetValue(again.IndexOf(u"NCBI_EMAIL"), u"");
    ASSERT_TRUE(again.Save(error, field)) << Utf8(error);
    // Restoring a default or clearing a field stores an empty string rather than deleting the
    // value, and an empty stored value makes the readers use the program's default.
    EXPECT_EQ(Stored(u"EUTILS_URL"), u"");
    EXPECT_EQ(Stored(u"CROSSREF_ENABLED"), u"");
    EXPECT_EQ(Stored(u"NCBI_EMAIL"), u"");
    EXPECT_EQ(Stored(u"PDF_CONVERTER"), u"<missing>");
    EXPECT_EQ(OnlineSettings::Load().eutilsUrl, kDefaultEutilsUrl);
    EXPECT_TRUE(OnlineSettings::Load().ncbiEmail.empty());
    // CROSSREF_ENABLED set to "1" equals the default, so it is blanked too, and the readers take
    // it as on.
    EXPECT_TRUE(PdfImportSettings::Load().crossrefEnabled);
    // A value this second form did not touch keeps what the first save stored.
    EXPECT_EQ(Stored(u"STALL_TIMEOUT"), u"90");
}

TEST_F(OnlineSettingsFormTest, ARefusedValueWritesNothingAndNamesTheFirstInTheDialogsOrder) {
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, u"STALL_TIMEOUT", u"30"));
    const std::string before = ReadFile(ConfigStore().FilePath());
    form.Load();
    form.SetValue(Index(u"CROSSREF_URL"), u"crossref");
    form.SetValue(Index(u"STALL_TIMEOUT"), u"0");
    form.SetValue(Index(u"NCBI_API_KEY"), u"new-key");
    std::u16string error;
    // Presetting field to Count shows that Save really set it when it refused.
    size_t field = form.Count();
    EXPECT_FALSE(form.Save(error, field));
    // Two values are refused here, and only the first in the dialog's order, the stall limit, is
    // reported. The API key, although valid, is not written either, because the file bytes are
    // unchanged.
    EXPECT_EQ(field, Index(u"STALL_TIMEOUT"));
    EXPECT_EQ(Utf8(error),
              "The stall time limit must be a whole number of seconds from 1 to 86400.");
    EXPECT_EQ(ReadFile(ConfigStore().FilePath()), before);
    form.SetValue(Index(u"STALL_TIMEOUT"), u"30");
    // Once the stall limit is corrected, Validate reports the other bad field. Like a refused
    // Save, it leaves the file unchanged.
    EXPECT_FALSE(form.Validate(error, field));
    EXPECT_EQ(field, Index(u"CROSSREF_URL"));
    EXPECT_EQ(ReadFile(ConfigStore().FilePath()), before);
}

TEST_F(OnlineSettingsFormTest, ASettingsFileThatCannotBeWrittenIsSaidAndTheFormKept) {
    TempDir dir;
    const std::filesystem::path notAFolder = dir.path() / "settings";
    std::ofstream(notAFolder) << "a file where the settings folder should be\n";
    // A regular file in place of the settings folder makes writing fail without touching the real
    // settings.
    const std::string previous = std::getenv("BIBLIANT_CONFIG_DIR");
    setenv("BIBLIANT_CONFIG_DIR", notAFolder.c_str(), 1);
    form.Load();
    form.SetValue(Index(u"NCBI_EMAIL"), u"ann@example.org");
    std::u16string error;
    size_t field = 0;
    const bool saved = form.Save(error, field);
    // The variable is restored straight after Save, so the rest of the test and TearDown use the
    // real settings folder again.
    setenv("BIBLIANT_CONFIG_DIR", previous.c_str(), 1);
    EXPECT_FALSE(saved);
    // A field equal to Count means that no single value was at fault.
    EXPECT_EQ(field, form.Count());
    // The error is a fixed first line followed by the reason the write failed.
    EXPECT_TRUE(error.starts_with(u"The settings could not be saved.\n")) << Utf8(error);
    EXPECT_GT(error.size(), std::u16string_view(u"The settings could not be saved.\n").size());
    EXPECT_TRUE(form.Modified()); // the dialog keeps what was typed
}

} // namespace
} // namespace vellox
