// Bibliant - personal reference manager.
// Files the program writes for the user are created with the user's umask, like any other
// document, so that a library in a shared folder can be read by the people it is shared with;
// each writer leaves its file in place and nothing beside it.
#include "app/colours.h"
#include "library_support.h"
#include "store/title_files.h"
#include "styles/Style.h"

#include <fstream>
#include <sys/stat.h>

namespace vellox::test {
namespace {

namespace fs = std::filesystem;

// Every name below `folder` that a write left behind under its temporary prefix.
std::vector<std::string> TemporaryFilesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(kSavingPrefix, 0) == 0) {
            names.push_back(entry.path().string());
        }
    }
    return names;
}

class FileModesTest : public LibraryTest {};

TEST_F(FileModesTest, LibraryTitlePdfColoursAndStyleFilesFollowTheUmask) {
    const struct {
        mode_t mask;
        mode_t expected;
    } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.mask);
        const std::string name = "modes" + std::to_string(c.mask) + ".library";
        const fs::path pdf = dir.path() / ("paper" + std::to_string(c.mask) + ".pdf");
        std::ofstream(pdf, std::ios::binary) << std::string(100000, 'p');
        ScopedUmask mask(c.mask);

        ASSERT_TRUE(dlg.CreateLibrary(LibraryPath(name)));
        WaitLoaded();
        auto record = CreateTitleByKeyword(u"article");
        std::u16string error;
        ASSERT_TRUE(record->SetField(u"Title", u"Shared reading", error));
        ASSERT_TRUE(record->SetField(u"Authors", u"Smith, J.", error));
        ASSERT_TRUE(record->SetField(u"Pdf", FromUtf8(pdf.string()), error));
        ASSERT_TRUE(dlg.SaveNewTitle(record.get()));
        EXPECT_TRUE(ui.Texts("message").empty()) << Utf8(ui.Texts("message").front());

        const fs::path colours = dir.path() / ("colours" + std::to_string(c.mask));
        ASSERT_TRUE(SaveColours(colours, ColourSettings{}, error)) << Utf8(error);
        const fs::path style = dir.path() / ("style" + std::to_string(c.mask) + ".style");
        ASSERT_TRUE(
            CStyle(std::vector<std::u16string>(CStyle::kFieldCount, u"x")).Write(style, error))
            << Utf8(error);

        for (const fs::path& file :
             {dir.path() / name, FilesRoot(name) / ToUtf8(record->MakeTitleFileName()),
              FilesRoot(name) / ToUtf8(RepositoryPdfName(*record)), colours, style}) {
            SCOPED_TRACE(file.string());
            EXPECT_EQ(ModeOf(file), c.expected);
        }
        EXPECT_TRUE(TemporaryFilesBelow(dir.path()).empty());
    }
}

} // namespace
} // namespace vellox::test
