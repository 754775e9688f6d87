// Bibliant - personal reference manager.
// The checks and helpers of the title files and the library file that need no library: safe
// folder members, the import log file and the display form of library paths.
#include "platform/text_convert.h"
#include "store/library_file.h"
#include "store/title_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace vellox {
namespace {

using test::ReadFile;
using test::TempDir;
using test::Utf8;

// A safe folder is empty, or relative components each ending in a backslash. A missing final
// backslash, "." or "..", a leading backslash, an empty component or a forward slash makes it
// unsafe.
TEST(TitleFiles, SafeFolderAndFileNames) {
    const std::pair<std::u16string_view, bool> folders[] = {
        {u"", true},        {u"A\\", true},     {u"A\\B c\\", true}, {u"A", false},
        {u"..\\", false},   {u"A\\.\\", false}, {u"\\", false},      {u"A\\\\", false},
        {u"a/..\\", false}, {u"/etc\\", false},
    };
    for (const auto& [folder, safe] : folders) {
        SCOPED_TRACE(Utf8(folder));
        EXPECT_EQ(IsSafeFolder(folder), safe);
    }
}

// Each entry is written as UTF-8 followed by a line feed, and a later call keeps earlier lines.
// "nul" is accepted. A missing parent folder gives false.
TEST(TitleFiles, AppendToLogFileNeverTruncates) {
    TempDir dir;
    const std::u16string path = FromUtf8((dir.path() / "sub.log").string());
    EXPECT_TRUE(AppendToLogFile(path, u"one"));
    EXPECT_TRUE(AppendToLogFile(path, u"two \u00e9"));
    EXPECT_EQ(ReadFile(dir.path() / "sub.log"), "one\ntwo \xc3\xa9\n");
    EXPECT_TRUE(AppendToLogFile(u"nul", u"nothing"));
    EXPECT_FALSE(AppendToLogFile(FromUtf8((dir.path() / "no" / "x.log").string()), u"x"));
}

// "Documents and Settings" and the user folder after it are dropped, ignoring case. If no user
// folder follows, or the path has another form, it is shown unchanged.
TEST(ShortDisplayPath, DropsTheDocumentsAndSettingsPrefix) {
    struct Case {
        std::u16string path, expected;
    } cases[] = {
        {u"C:\\Documents and Settings\\ann\\My Documents\\Bib.library",
         u"My Documents\\Bib.library"},
        {u"C:\\documents AND settings\\ann\\Bib.library", u"Bib.library"},
        {u"C:\\Documents and Settings\\Bib.library", u"C:\\Documents and Settings\\Bib.library"},
        {u"C:\\Users\\ann\\Documents\\Bib.library", u"C:\\Users\\ann\\Documents\\Bib.library"},
        {u"/home/ann/Bib.library", u"/home/ann/Bib.library"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortDisplayPath(c.path), c.expected) << Utf8(c.path);
    }
}

} // namespace
} // namespace vellox
