// Bibliant - personal reference manager.
// The bibliant command line, run as a separate process: exit codes, output, help texts.
#include "cli_runner.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vellox::test;

namespace {

// Runs bibliant with no library and checks the top-level contract. Success exits 0, a command that
// refuses its input exits 1, and misuse such as an unknown command, option or kind exits 2, with
// the message on standard error. The tests cover help and version, per-command help, the text
// helpers, building a record from fields, the configuration store and the uuid command. Each call
// is a fresh process, so the config tests depend on what an earlier set stored in the
// configuration folder the child inherits.
TEST(Cli, HelpVersionAndMisuse) {
    Outcome help = Bibliant({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Commands:"), std::string::npos);
    EXPECT_NE(help.out.find("library"), std::string::npos);

    Outcome version = Bibliant({"--version"});
    EXPECT_EQ(version.code, 0);
    // rfind with position 0 can only match at the start, so this checks that the output begins
    // with "bibliant ".
    EXPECT_EQ(version.out.rfind("bibliant ", 0), 0u);

    Outcome unknown = Bibliant({"frobnicate"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
    EXPECT_TRUE(unknown.out.empty());

    // Giving no arguments at all is misuse, and so is an option the subcommand does not know.
    EXPECT_EQ(Bibliant({}).code, 2);
    EXPECT_EQ(Bibliant({"text", "title-case", "--bogus", "x"}).code, 2);
}

TEST(Cli, EveryCommandHasItsOwnHelp) {
    for (const char* command :
         {"text",   "record", "config",    "uuid",   "library", "folder", "add",    "edit",
          "show",   "list",   "delete",    "move",   "styles",  "style",  "format", "cite",
          "import", "search", "hot-terms", "online", "feeds",   "doc"}) {
        SCOPED_TRACE(command);
        Outcome run = Bibliant({command, "--help"});
        EXPECT_EQ(run.code, 0);
        // Every help text starts with the usage line naming its command.
        EXPECT_EQ(run.out.rfind("usage: bibliant " + std::string(command), 0), 0u);
    }
    // feeds has help, yet running it refuses with 1. online without a subcommand is misuse with 2
    // and lists its subcommands.
    Outcome planned = Bibliant({"feeds"});
    EXPECT_EQ(planned.code, 1);
    EXPECT_NE(planned.err.find("not available"), std::string::npos);
    Outcome online = Bibliant({"online"});
    EXPECT_EQ(online.code, 2);
    EXPECT_NE(online.err.find("search|count|cited-by|fetch"), std::string::npos);
}

TEST(Cli, TextOperations) {
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"text", "title-case", "the role of DNA in mice"}, "The Role of DNA in Mice\n"},
        {{"text", "name", "John A Smith"}, "Smith, J. A.\n"},
        {{"text", "--json", "authors", "Smith J, Jones AB and Brown C"},
         "[\"Smith, J.\",\"Jones, A. B.\",\"Brown, C.\"]\n"},
        {{"text", "year", "15/03/2001"}, "2001\n"},
        {{"text", "ordinal", "112"}, "112th\n"},
        {{"text", "surname", "van Dyke, J."}, "van Dyke\n"},
    };
    for (const auto& c : cases) {
        // args[1] is the operation name, except in the --json case, where the trace shows
        // "--json".
        SCOPED_TRACE(c.args[1]);
        Outcome run = Bibliant(c.args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // A single word is not accepted as a name: the run exits 1 with a message.
    Outcome bad = Bibliant({"text", "name", "Smith"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_FALSE(bad.err.empty());
}

TEST(Cli, RecordNewNormalisesFieldsAndRoundTripsItsRecordText) {
    Outcome json = Bibliant({"record", "new", "--kind", "article", "--json", "--field",
                             "Title=heart failure", "--field", "Authors=Smith J, Jones AB",
                             "--field", "Journal=Br J Surg 1995; 82(3): 345-51"});
    // The kind article is reported as "Journal Article", and authors are normalised to surname and
    // initials. The journal citation is split up, so Year becomes 1995 and Pages 345-51 widens to
    // 345-351.
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find("\"kind\":\"Journal Article\""), std::string::npos);
    EXPECT_NE(json.out.find("\"Authors\":[\"Smith, J.\",\"Jones, A. B.\"]"), std::string::npos);
    EXPECT_NE(json.out.find("\"Year\":\"1995\""), std::string::npos);
    EXPECT_NE(json.out.find("\"Pages\":\"345-351\""), std::string::npos);

    Outcome text = Bibliant({"record", "new", "--kind", "Book", "--record-text", "--field",
                             "Title=A: b?", "--field", "Authors=Vedizide F"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out.rfind("Book\n", 0), 0u);
    // The record text from the first call is fed on standard input. The punctuation in "A: b?"
    // must survive the round trip.
    Outcome parsed = Bibliant({"record", "parse", "--json"}, text.out);
    ASSERT_EQ(parsed.code, 0) << parsed.err;
    EXPECT_NE(parsed.out.find("\"Title\":\"A: b?\""), std::string::npos);

    // A field value that fails its check gives exit 1 and names the field, and an empty record
    // also gives 1. An unknown kind such as poem is misuse and gives 2.
    Outcome badYear =
        Bibliant({"record", "new", "--kind", "title", "--field", "Title=x", "--field", "Year=31"});
    EXPECT_EQ(badYear.code, 1);
    EXPECT_NE(badYear.err.find("Year"), std::string::npos);
    Outcome empty = Bibliant({"record", "new", "--kind", "title"});
    EXPECT_EQ(empty.code, 1);
    EXPECT_NE(empty.err.find("At least a title or an author name is required."), std::string::npos);
    EXPECT_EQ(Bibliant({"record", "new", "--kind", "poem"}).code, 2);
}

TEST(Cli, ConfigSetGetList) {
    // The test main points BIBLIANT_CONFIG_DIR at a temporary folder, inherited by the child.
    ASSERT_EQ(Bibliant({"config", "set", "--subkey", "OnDB", "DB_ID", "17"}).code, 0);
    // Subkey and key are matched without regard to case, while list reports the key as it was set.
    Outcome get = Bibliant({"config", "get", "--subkey", "ondb", "db_id"});
    EXPECT_EQ(get.code, 0);
    EXPECT_EQ(get.out, "17\n");
    Outcome list = Bibliant({"--json", "config", "list", "--subkey", "OnDB"});
    EXPECT_EQ(list.out, "{\"DB_ID\":\"17\"}\n");
    // A key that was never set exits 1.
    EXPECT_EQ(Bibliant({"config", "get", "missing"}).code, 1);
}

TEST(Cli, ConfigSetChecksTheOnlineSettingsAsTheDialogDoes) {
    const Outcome refused =
        Bibliant({"config", "set", "--subkey", "OnDB_PUBMED", "STALL_TIMEOUT", "soon"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "bibliant: The stall time limit must be a whole number of seconds from "
                           "1 to 86400.\n");
    // The refused value was not stored, so reading it back exits 1.
    EXPECT_EQ(Bibliant({"config", "get", "--subkey", "OnDB_PUBMED", "STALL_TIMEOUT"}).code, 1);
    const Outcome address =
        Bibliant({"config", "set", "--subkey", "ondb_pubmed", "eutils_url", "eutils.example.org"});
    EXPECT_EQ(address.code, 1);
    EXPECT_NE(address.err.find("The E-utilities address must be a web address"), std::string::npos);
    EXPECT_EQ(
        Bibliant({"config", "set", "--subkey", "OnDB_PUBMED", "NCBI_EMAIL", "ann@example.org"})
            .code,
        0);
    // A converter not installed (yet) is set, with a word on standard error.
    const Outcome converter =
        Bibliant({"config", "set", "--subkey", "OnDB_PUBMED", "PDF_CONVERTER", "no-such-tool"});
    EXPECT_EQ(converter.code, 0);
    EXPECT_NE(converter.err.find("\"no-such-tool\" could not be found"), std::string::npos);
    EXPECT_NE(converter.err.find("(set all the same)"), std::string::npos);
    // Values the form does not hold, and other keys, are not checked.
    EXPECT_EQ(Bibliant({"config", "set", "--subkey", "OnDB_PUBMED", "ST_0", "any text"}).code, 0);
    EXPECT_EQ(Bibliant({"config", "set", "--subkey", "OnDB", "STALL_TIMEOUT", "soon"}).code, 0);
}

TEST(Cli, UuidPrintsFreshIdentifiers) {
    Outcome run = Bibliant({"uuid", "3"});
    ASSERT_EQ(run.code, 0);
    // Each identifier is 38 characters plus a line feed, so three of them make 117 characters.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
    EXPECT_EQ(run.out.size(), 3u * 39);
    // A count that is not a number is misuse.
    EXPECT_EQ(Bibliant({"uuid", "zero"}).code, 2);
}

} // namespace
