// Bibliant - personal reference manager.
// Title files: names, round trips of every kind, refusals, crash-safe saving.
#include "store/CEfileWriter.h"
#include "store/CTitle.h"
#include "store/title_file.h"
#include "support/test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// Fields go through SetField, so values are parsed as user input would be. A refused field fails
// the test with its error text, but the title is still returned.
std::unique_ptr<CTitle>
Make(std::u16string_view keyword,
     std::initializer_list<std::pair<std::u16string, std::u16string>> fields) {
    auto title = CreateTitleByKeyword(keyword);
    for (const auto& [name, value] : fields) {
        std::u16string error;
        EXPECT_TRUE(title->SetField(name, value, error)) << Utf8(name) << ": " << Utf8(error);
    }
    return title;
}

// Lists only the folder's own entries, not subfolders, and gives an empty list for a missing
// folder. Tests use it to show that no temporary file remains.
std::vector<std::u16string> FilesIn(const fs::path& folder) {
    std::vector<std::u16string> names;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(U16(entry.path().filename().string()));
        }
    }
    return names;
}

// Rewrites a container file with another version (same text).
void Rewrite(const fs::path& path, int version) {
    // The lines are rejoined with "\n" and no final line feed, so the rewritten container holds
    // the same text under the new version number.
    CEfileReader reader;
    std::u16string error;
    ASSERT_TRUE(reader.Open(path, error));
    std::u16string text, line;
    bool first = true;
    while (reader.ReadLine(line)) {
        text += (first ? u"" : u"\n") + line;
        first = false;
    }
    reader.Close();
    CEfileWriter writer(version);
    ASSERT_TRUE(writer.Create(path, error));
    writer.WriteString(text);
    ASSERT_TRUE(writer.Close(error));
}

// The name is the upper-cased title, authors and year joined by "_", ending "_." plus the keyword.
// ':' and '?' are written as "@003A" and "@003F".
TEST(TitleFile, NameOfTheWorkedExample) {
    auto title = Make(
        u"title", {{u"Title", u"Heart failure"}, {u"Authors", u"Smith, J."}, {u"Year", u"1998"}});
    EXPECT_EQ(title->MakeTitleFileName(), u"HEART FAILURE_SMITH, J._1998_.title");
    auto question = Make(u"article", {{u"Title", u"Why: a question?"}});
    EXPECT_EQ(question->MakeTitleFileName().substr(0, 24), u"WHY@003A A QUESTION@003F");
}

// Each letter fills 600 UTF-16 units: 'x' is 1 byte in UTF-8, 'ψ' is 2, and the emoji is a
// surrogate pair of 4 bytes. Whatever the mix, the name must stay within 254 units and 255 UTF-8
// bytes, keep its ".book" ending, and still save.
TEST(TitleFile, NamesNeverExceedTheLimits) {
    for (std::u16string letter :
         {std::u16string(u"x"), std::u16string(u"ψ"), std::u16string(u"\U0001F600")}) {
        std::u16string longText;
        while (longText.size() < 600) {
            longText += letter;
        }
        auto title =
            Make(u"book", {{u"Title", longText}, {u"Publisher", longText}, {u"City", longText}});
        std::u16string name = title->MakeTitleFileName();
        EXPECT_LE(name.size(), 254u);
        EXPECT_LE(Utf8(name).size(), 255u);
        EXPECT_TRUE(name.ends_with(u".book"));
        TempDir dir;
        std::u16string error;
        bool hasError = false;
        EXPECT_TRUE(title->Save(dir.path(), error, hasError)) << Utf8(error);
    }
}

TEST(TitleFile, EveryKindRoundTripsThroughSaveAndLoad) {
    TempDir dir;
    const std::u16string tricky =
        u"line one\nline two @ home: why? Ψυχή 心理学 \"quoted\" \\ | * <>";
    // Every stored field gets text with line breaks, '@', ':', '?', non-Latin letters, quotes, a
    // backslash and other characters barred from file names. Year gets a plain number. The
    // backslash folder is saved as the subfolders Reviews/2001.
    for (const TitleKindInfo& kind : TitleKinds()) {
        SCOPED_TRACE(Utf8(kind.keyword));
        auto title = CreateTitleByKeyword(kind.keyword);
        title->SetFolder(u"Reviews\\2001\\");
        title->SetUuid(u"{0F8FAD5B-D9CB-469F-A165-70867728950E}");
        title->SetColour(0x1234AB);
        for (const std::u16string& field : title->GetFieldNames(false)) {
            if (field == u"Authors" || field == u"Editors") {
                title->SetStoredText(field, u"Smith, J. A.\n\"World Health Organization\"");
            } else {
                title->SetStoredText(field, field == u"Year" ? u"1998" : field + u": " + tricky);
            }
        }
        if (auto* data = dynamic_cast<CData*>(title.get())) {
            data->SetExtraData(u"extra\n" + tricky);
            data->SetStoredText(u"Year", u"2004");
        }
        std::u16string error;
        bool hasError = false;
        ASSERT_TRUE(title->Save(dir.path(), error, hasError)) << Utf8(error);
        fs::path path = dir.path() / "Reviews" / "2001" / Utf8(title->MakeTitleFileName());
        ASSERT_TRUE(fs::exists(path));

        // Version 0 is the file as Save wrote it. Each later pass rewrites the same text under the
        // next version, so version 2 is rewritten from the version 1 file. Every pass must load to
        // the same record text, uuid, colour, folder and file name.
        for (int version : {0, 1, 2}) {
            SCOPED_TRACE(version);
            if (version > 0) {
                Rewrite(path, version);
            }
            auto loaded = CreateTitleByKeyword(kind.keyword);
            ASSERT_TRUE(loaded->Load(dir.path(), path, error)) << Utf8(error);
            EXPECT_EQ(loaded->ToRecordText(), title->ToRecordText());
            EXPECT_EQ(loaded->Uuid(), title->Uuid());
            EXPECT_EQ(loaded->Colour(), 0x1234ABu);
            EXPECT_EQ(loaded->Folder(), u"Reviews\\2001\\");
            EXPECT_EQ(loaded->FileName(), title->MakeTitleFileName());
            EXPECT_EQ(loaded->StoredText(u"Notes"), title->StoredText(u"Notes"));
            if (auto* data = dynamic_cast<CData*>(loaded.get())) {
                EXPECT_EQ(data->ExtraData(), u"extra\n" + tricky);
                EXPECT_EQ(data->StoredText(u"Year"), u"2004");
            }
        }
        // Escapes on disk: one value a line, "@000A" for the line feed and "@@" for "@".
        CEfileReader reader;
        ASSERT_TRUE(reader.Open(path, error));
        std::u16string header, uuid, titleLine;
        reader.ReadLine(header);
        reader.ReadLine(uuid);
        reader.ReadLine(titleLine);
        EXPECT_EQ(header, u"Vellox ." + std::u16string(kind.keyword) + u" File Specification 1.0");
        EXPECT_NE(titleLine.find(u"line one@000Aline two @@ home@003A why@003F"),
                  std::u16string::npos);
    }
}

// A second Save of the same title, whose file name is unchanged, is refused with hasError set. The
// existing file stays byte for byte the same and no temporary file is left. A title with nothing
// set is refused before any file name is made.
TEST(TitleFile, SavingNeverReplacesAFile) {
    TempDir dir;
    auto title = Make(
        u"title", {{u"Title", u"Heart failure"}, {u"Authors", u"Smith, J."}, {u"Year", u"1998"}});
    std::u16string error;
    bool hasError = false;
    ASSERT_TRUE(title->Save(dir.path(), error, hasError));
    const fs::path path = dir.path() / "HEART FAILURE_SMITH, J._1998_.title";
    const std::string before = ReadFile(path);
    title->SetField(u"Notes", u"changed", error);
    EXPECT_FALSE(title->Save(dir.path(), error, hasError));
    EXPECT_TRUE(hasError);
    EXPECT_EQ(
        error,
        u"The file HEART FAILURE_SMITH, J._1998_.title already exists. I will not overwrite it.");
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u); // no temporary file left

    auto blank = CreateTitleByKeyword(u"book");
    EXPECT_FALSE(blank->Save(dir.path(), error, hasError));
    EXPECT_EQ(error, u"Cannot save a blank title.");
}

TEST(TitleFile, DeferredFlushingKeepsTheFilesWholeAndNests) {
    TempDir dir;
    EXPECT_FALSE(DeferredTitleSync::Active());
    DeferredTitleSync outer;
    {
        DeferredTitleSync::Use useOuter(outer);
        {
            // An inner batch opens and closes inside the outer one. Its end must make the outer
            // batch current again rather than clear it.
            DeferredTitleSync inner;
            DeferredTitleSync::Use useInner(inner);
        }
        EXPECT_EQ(DeferredTitleSync::Current(), &outer); // the outer batch is still open
        std::u16string error;
        bool hasError = false;
        std::u16string firstName;
        for (const char16_t* name : {u"Alpha", u"Beta"}) {
            auto title = Make(u"article", {{u"Title", name}, {u"Authors", u"Smith, J."}});
            title->SetFolder(u"Imported\\");
            ASSERT_TRUE(title->Save(dir.path(), error, hasError)) << Utf8(error);
            if (firstName.empty()) {
                firstName = title->MakeTitleFileName();
            }
        }
        // Written files are complete at once; only the flush to the disk waits.
        auto loaded = CreateTitleByKeyword(u"article");
        ASSERT_TRUE(loaded->Load(dir.path(), dir.path() / "Imported" / Utf8(firstName), error))
            << Utf8(error);
        EXPECT_EQ(loaded->GetField(u"Title"), u"Alpha");
        // Both titles were saved into "Imported", so exactly one folder waits for the flush.
        EXPECT_EQ(outer.PendingFolders(), 1u);
    }
    EXPECT_FALSE(DeferredTitleSync::Active());
    EXPECT_EQ(FilesIn(dir.path() / "Imported").size(), 2u); // no temporary file left
}

TEST(TitleFile, DamagedFilesAreRefusedWhole) {
    TempDir dir;
    auto title =
        Make(u"article", {{u"Title", u"Heart failure"}, {u"Authors", u"Smith, J.; Brown, C."}});
    std::u16string error;
    bool hasError = false;
    ASSERT_TRUE(title->Save(dir.path(), error, hasError));
    const fs::path good = dir.path() / Utf8(title->MakeTitleFileName());
    std::vector<std::u16string> lines;
    {
        CEfileReader reader;
        ASSERT_TRUE(reader.Open(good, error));
        std::u16string line;
        while (reader.ReadLine(line)) {
            lines.push_back(line);
        }
    }
    ASSERT_FALSE(lines.empty());
    // The saved file ends with the line "117". Each damaged case changes one copy of these lines
    // and must be refused with the same message, leaving the title blank.
    ASSERT_EQ(lines.back(), u"117");
    // Writes with container version 0 and no line feed after the last line, matching how Rewrite
    // joins lines.
    auto writeLines = [&](const fs::path& path, std::vector<std::u16string> content) {
        CEfileWriter writer(0);
        ASSERT_TRUE(writer.Create(path, error));
        for (size_t i = 0; i < content.size(); ++i) {
            writer.WriteString(content[i] + (i + 1 < content.size() ? u"\n" : u""));
        }
        ASSERT_TRUE(writer.Close(error));
    };
    // Each case edits its own copy of the good lines, so the cases stay independent.
    auto variant = [&](auto change) {
        std::vector<std::u16string> copy = lines;
        change(copy);
        return copy;
    };
    // The line just before the final "117" holds the colour. The "two colours" case replaces it
    // with a pair of values.
    const size_t colour = lines.size() - 2;
    const struct {
        const char* name;
        std::vector<std::u16string> content;
    } cases[] = {
        {"end 116.article", variant([](auto& l) { l.back() = u"116"; })},
        {"two colours.article", variant([&](auto& l) { l[colour] = u"192,192"; })},
        {"no end.article", variant([](auto& l) { l.pop_back(); })},
        {"cut short.article", variant([](auto& l) { l.resize(8); })},
        {"book header.article",
         variant([](auto& l) { l[0] = u"Vellox .book File Specification 1.0"; })},
        {"header case.article",
         variant([](auto& l) { l[0] = u"vellox .article File Specification 1.0"; })},
        {"count too big.article", variant([](auto& l) { l[3] = u"3"; })},
        {"count not a number.article", variant([](auto& l) { l[3] = u"two"; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeLines(dir.path() / c.name, c.content);
        auto loaded = CreateTitleByKeyword(u"article");
        EXPECT_FALSE(loaded->Load(dir.path(), dir.path() / c.name, error));
        EXPECT_EQ(error,
                  u"File \"" + U16(c.name) + u"\" could not be read. This file may be corrupt.");
        EXPECT_TRUE(loaded->IsBlank());
    }
    // The untouched file loads; a long file name is shortened in the message.
    auto loaded = CreateTitleByKeyword(u"article");
    EXPECT_TRUE(loaded->Load(dir.path(), good, error)) << Utf8(error);
    // A 68-character name is cut to its first 37 characters plus "..." in the message. Short names
    // appear whole, without the folder path.
    const std::string longName = std::string(60, 'z') + ".article";
    writeLines(dir.path() / longName, variant([](auto& l) { l.back() = u"116"; }));
    EXPECT_FALSE(loaded->Load(dir.path(), dir.path() / longName, error));
    EXPECT_EQ(error, u"File \"" + std::u16string(37, u'z') +
                         u"...\" could not be read. This file may be corrupt.");
    // Outside the files root.
    TempDir other;
    // The good file is refused when the given files root is not the folder it lies in. A missing
    // file gets a different message, naming its full path.
    EXPECT_FALSE(loaded->Load(other.path(), good, error));
    EXPECT_FALSE(loaded->Load(dir.path(), dir.path() / "missing.article", error));
    EXPECT_EQ(error, u"File \"" + U16((dir.path() / "missing.article").string()) +
                         u"\" could not be found.");
}

TEST(TitleFile, AFullDiskLeavesNoFileBehind) {
    TempDir dir;
    // The size limit is set in a forked child so the test process can keep writing files. The
    // child's exit status carries the result back to the parent.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Files may grow to 4 KiB only; the write beyond that fails with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto title = CreateTitleByKeyword(u"title");
        std::u16string error;
        title->SetField(u"Title", u"Large notes", error);
        // 20000 characters exceed the 4096-byte limit in any encoding, so Save must hit the failed
        // write.
        title->SetField(u"Notes", std::u16string(20000, u'n'), error);
        bool hasError = false;
        bool saved = title->Save(dir.path(), error, hasError);
        // The child succeeds only if Save returned false, set hasError and gave a message. _exit
        // skips the test framework's exit handlers in the forked copy.
        _exit(!saved && hasError && !error.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "Save did not report the failed write";
    // Neither the partial file nor a temporary file may remain after the failed save.
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

} // namespace
