// Bibliant - personal reference manager.
// The table of subcommands and their help texts.
#include "cli/command_table.h"

#include <array>

namespace vellox::cli {
namespace {

// Each entry gives the name FindCommand matches, a one-line summary, the help text, and the
// function that runs the subcommand with its Context and remaining Arguments. Commands() hands out
// the entries in this order. Names must stay unique because lookup returns the first exact match;
// "style" and "styles" are told apart only because the whole name is compared. Nothing here ties a
// help text to the options its run function takes. For example, the two stages described for
// delete correspond to RunDelete choosing LastBulkMove or LastBulkDelete, so a change there means
// editing this text too.
const std::array kCommands = {
    Command{"text", "normalise text: title case, names, author lists, years",
            "usage: bibliant text OPERATION [--json] TEXT...\n"
            "\n"
            "Operations:\n"
            "  title-case TEXT         title case that keeps acronyms (\"the role of DNA\")\n"
            "  name TEXT               one person's name in canonical form (\"Smith, J. A.\")\n"
            "  authors [--reverse] TEXT  a free-text author list, one canonical name a line\n"
            "  surname NAME            the citation surname of a canonical name\n"
            "  year TEXT               the year of a date text (\"15/03/2001\" gives 2001)\n"
            "  ordinal NUMBER          the number with its suffix (21st)\n"
            "  flatten TEXT            rich text to one line\n"
            "  decode TEXT             XML/HTML entities decoded\n"
            "\n"
            "With --json the result is a JSON value (an array for authors).\n"
            "Exit status: 0 on success, 1 when the text cannot be understood, 2 on misuse.\n",
            RunText},
    Command{"record", "build a title record in memory and show it",
            "usage: bibliant record new --kind KIND [--field \"Name=value\"]... [--add "
            "\"Name=value\"]... [--json|--record-text]\n"
            "       bibliant record parse [--json] < RECORD_TEXT\n"
            "       bibliant record kinds [--json]\n"
            "       bibliant record fields --kind KIND [--short] [--json]\n"
            "\n"
            "KIND is a type keyword (article, book, thesis, confpro, traport, data, title) or a\n"
            "display name (\"Journal Article\"). Field names are display names such as \"Title\",\n"
            "\"Authors\", \"Journal\"; values are normalised as the library stores them.\n"
            "--field values are set in order, then --add \"Name=value\" values are appended.\n"
            "Without --json the record is shown as its display text.\n",
            RunRecord},
    Command{"config", "read and write the per-user settings",
            "usage: bibliant config get [--subkey KEY] NAME\n"
            "       bibliant config set [--subkey KEY] NAME VALUE\n"
            "       bibliant config list [--subkey KEY] [--json]\n"
            "\n"
            "Values live under \"Software\\Bibliant\\Configuration\" or its subkey KEY, in the\n"
            "file HKCU.conf of $XDG_CONFIG_HOME/Bibliant (BIBLIANT_CONFIG_DIR overrides).\n"
            "The online settings (--subkey OnDB_PUBMED: NCBI_EMAIL, NCBI_API_KEY,\n"
            "CROSSREF_ENABLED, PDF_CONVERTER, PDF_CONVERTER_TIMEOUT, STALL_TIMEOUT and the\n"
            "service addresses) are checked as the Online Settings dialog checks them; a blank\n"
            "value stands for the default. A converter that cannot be found is set with a\n"
            "warning.\n"
            "Exit status 1 when the value does not exist, is refused or cannot be written.\n",
            RunConfig},
    Command{
        "uuid", "print a new record identifier",
        "usage: bibliant uuid [COUNT]\n\nPrints COUNT (default 1) new identifiers, one a line.\n",
        RunUuid},
    Command{"library", "create, open, close a library and show its statistics",
            "usage: bibliant library create PATH | open PATH | stats | close\n"
            "\n"
            "  create PATH   write a new library file PATH (ending in .library) and open it; an\n"
            "                existing library is opened instead\n"
            "  open PATH     open the library and make it the library of later commands\n"
            "  stats         the library's path and its number of titles (deleted ones apart)\n"
            "  close         forget the library opened last\n"
            "\n"
            "Other commands work on --library PATH or, without it, on the library opened last.\n"
            "Exit status 1 when the library cannot be created or opened.\n",
            RunLibrary},
    Command{"folder", "create, rename and delete library folders",
            "usage: bibliant folder create NAME [--parent F] | rename F NAME | delete F\n"
            "\n"
            "F is a library folder such as \"Reviews/2001\" (\"/\" or \"\\\" between names).\n"
            "Names are put into title case. A name holding any of /:*<\"|>\\? or a non-printable\n"
            "character, or \".\" or \"..\", is refused. Only an empty folder can be deleted; the\n"
            "question is asked on the terminal, answered OK by --yes and refused without one.\n"
            "Exit status 1 when the folder is refused or the work fails.\n",
            RunFolder},
    Command{
        "add", "store a new title in the library",
        "usage: bibliant add --kind KIND --field \"Name=value\"... [--folder F]\n"
        "\n"
        "Stores a new title of KIND (as for bibliant record new) in folder F (\"Reviews/2001\",\n"
        "default the main folder), without questions, and prints its identifier. A PDF named\n"
        "by the Pdf field is copied into the library beside it; a failed copy is reported but\n"
        "the title stays stored. Exit status 1 when the title is refused or not stored.\n",
        RunAdd},
    Command{
        "edit", "change fields of a stored title",
        "usage: bibliant edit UUID --field \"Name=value\"...\n"
        "\n"
        "Sets the fields of the title with identifier UUID and writes its title file anew\n"
        "(renamed when its name fields changed; the repository PDF follows). Exit status 1\n"
        "when there is no such title or the new file cannot be written; the old one then stays.\n",
        RunEdit},
    Command{
        "show", "show one stored title",
        "usage: bibliant show UUID [--preview] [--json]\n"
        "\n"
        "Shows the title with identifier UUID as its display text; with --json as {\"kind\",\n"
        "\"uuid\", \"folder\", \"file\", \"fields\"}. With --preview: its label in the library\n"
        "tree, then the preview text of the main window (formatted entry, folder, other copies\n"
        "of it, uuid, abstract, notes, affiliations); with --json as {\"label\", \"preview\",\n"
        "\"citationsQuery\"}. Exit status 1 when there is no such title.\n",
        RunShow},
    Command{"list", "list the titles of the library",
            "usage: bibliant list [--folder F] [--json]\n"
            "\n"
            "Lists the titles in the library's order (folders first, then titles by author), one\n"
            "a line: uuid, folder and title, separated by tabs; with --folder F only the titles\n"
            "filed directly in F. With --json: an array of {\"kind\", \"uuid\", \"folder\",\n"
            "\"file\", \"fields\"}, Authors and Editors as arrays.\n",
            RunList},
    Command{
        "delete", "delete titles (into Deleted Items, then for good)",
        "usage: bibliant delete UUID... [--yes] [--json]\n"
        "\n"
        "Deletes the titles with these identifiers in two stages, as the program does: when\n"
        "any of them lies outside the \"Deleted Items\" folder, all of them are moved into\n"
        "it; when all of them lie inside it, their title files and repository PDFs are\n"
        "removed for good. The question is asked on the terminal; --yes answers OK, and\n"
        "without a terminal the question is shown and refused. Prints the number of titles\n"
        "handled and failed (--json: {\"moved to Deleted Items\" or \"deleted\", \"failed\"}).\n"
        "Exit status 1 when a title is unknown, the question was refused or a title failed.\n",
        RunDelete},
    Command{
        "move", "move titles to another folder",
        "usage: bibliant move UUID... --to FOLDER [--yes] [--json]\n"
        "\n"
        "Moves the titles with these identifiers into FOLDER (\"Reviews/2001\"; \"\" is the\n"
        "main library folder), created when missing. A title whose file name is taken there\n"
        "gets the Title prefix \"/copy/1/\" (then 2, 3...). The question is asked as for\n"
        "delete. Prints the number of titles moved and failed (--json: {\"moved\", \"failed\"}).\n"
        "Exit status 1 when a title is unknown, the question was refused or a title failed.\n",
        RunMove},
    Command{"styles", "list the citation styles",
            "usage: bibliant styles [--json]\n"
            "\n"
            "Lists the citation styles shipped in Vxstyle.list.e (in the program folder;\n"
            "BIBLIANT_PROGRAM_DIR overrides), in list order, one a line: the name, the group and\n"
            "the description, separated by tabs. A style of the group \"Generic\" or \"General\"\n"
            "has no group. With --json: an array of {\"name\", \"group\", \"description\"}.\n"
            "Exit status 1 when the style list cannot be read.\n",
            RunStyles},
    Command{"style", "show one citation style",
            "usage: bibliant style show NAME [--json]\n"
            "\n"
            "Shows the 25 fields of the style NAME (case ignored), numbered, each with its\n"
            "meaning. With --json: {\"name\": NAME, \"fields\": [25 texts]}.\n"
            "Exit status 1 when there is no style of that name or the style list cannot be read.\n",
            RunStyle},
    Command{"format", "format a reference list",
            "usage: bibliant format [--style NAME] [UUID...] [--text|--rtf|--html]\n"
            "\n"
            "The reference list of the library, or of the titles UUID... alone (sorted as the\n"
            "style sorts), in the style NAME of the shipped list (case ignored) or, without\n"
            "--style, the default style. Plain text by default; --rtf gives the rich-text\n"
            "document, --html its HTML.\n"
            "Exit status 1 when there is no such style or title, 2 on misuse.\n",
            RunFormat},
    Command{"cite", "format an in-text citation",
            "usage: bibliant cite [--style NAME] [--inline] [--rtf] UUID...\n"
            "\n"
            "The in-text citation of the titles UUID... in the style NAME (case ignored) or the\n"
            "default style: \"(Smith & Jones, 2001)\", or \"[1-2]\" with the numbers of the\n"
            "library's reference list. --inline gives the narrative form (\"Smith (2001)\").\n"
            "Plain text unless --rtf.\n"
            "Exit status 1 when there is no such style or title, 2 on misuse.\n",
            RunCite},
    Command{
        "import", "import references from other programs' files",
        "usage: bibliant import --source NAME FILE [--template T] [--json]\n"
        "       bibliant import --source \"Pdf (Entire Computer)\" [--root DIR] [--json]\n"
        "\n"
        "Imports the records of FILE into the library (--library PATH, else the one opened\n"
        "last), each as a new title. NAME is one of (case ignored): \"EndNote\" (EndNote XML),\n"
        "\"ProCite\", \"Reference Manager\" (XML), \"Medlars\" (MEDLINE), \"Web of\n"
        "Science/Knowledge\" (.ciw), \"Text File\" (one reference a line, cut by --template;\n"
        "default \"#.Surname_AB.Title.Journal.Year;Volume:Pages.\", the other preset is\n"
        "\"# Surname_AB.Title.Journal Year;Volume(Issue):Pages.\"), \"Pdf\", \"Pdf Folder\",\n"
        "\"Pdf (Entire Computer)\".\n"
        "\"Pdf\" imports the PDF FILE, \"Pdf Folder\" every PDF of FILE's folder (or of FILE\n"
        "when it is a folder), \"Pdf (Entire Computer)\" every PDF of the home folder and the\n"
        "local disks, or of the folder tree DIR with --root. Each PDF is looked up in PubMed\n"
        "(by its DOI, then CrossRef, then words of its text) or stored under its file name;\n"
        "standard error gets three lines per PDF: its path, how it ended, and the result.\n"
        "On a terminal the progress is shown on standard error. The final count goes to\n"
        "standard output; with --json an object {\"source\", \"done\", \"notDone\", \"message\"}.\n"
        "Exit status 0 when at least one title was stored, 1 otherwise, 2 on misuse.\n",
        RunImport},
    Command{"search", "search the library for words, phrases and field tags",
            "usage: bibliant search QUERY... [--json|--rtf]\n"
            "       bibliant search --history [--json]\n"
            "\n"
            "Searches the titles of the library. Ordinary words in a row form one phrase\n"
            "(house prices); AND, OR and NOT (any case) join phrases; a field tag restricts a\n"
            "phrase to one field: smith[au], heart[ti], 2001[year], or the field's name\n"
            "(smith[Authors]); untagged phrases are looked for in every field, without regard\n"
            "to case. Titles in \"Deleted Items\" are never listed; at most 50 titles are.\n"
            "\n"
            "Prints the report as plain text: the query, the count line, then per title\n"
            "\"Title N\" (its number in the library), its occurrences and its reference in the\n"
            "default style. --rtf prints the rich-text report. --json prints {\"query\",\n"
            "\"countLine\", \"tooMany\", \"titles\": [{\"number\", \"uuid\", \"occurrences\",\n"
            "\"entry\"}]}. Each query searched is kept in the history of the last ten queries,\n"
            "which --history prints, newest first.\n"
            "Exit status 1 when the query names an unknown field (the fields are listed) or\n"
            "the library cannot be opened, 2 on misuse.\n",
            RunSearch},
    Command{"hot-terms", "the library's most frequent terms",
            "usage: bibliant hot-terms [--json]\n"
            "\n"
            "The hot terms of the library (common words and titles in \"Deleted Items\" apart),\n"
            "in alphabetical order, one a line: the term and the number of titles that give it,\n"
            "separated by a tab. With --json: an array of {\"term\", \"count\"}.\n",
            RunHotTerms},
    Command{"online", "search PubMed, PMC, OMIM, Google Scholar, PLoS; fetch an address",
            "usage: bibliant online search --db NAME [--range FROM-TO] [--sort SORT] [--quiet] "
            "QUERY...\n"
            "       bibliant online count --db NAME QUERY...\n"
            "       bibliant online cited-by UUID [--range FROM-TO] [--quiet]\n"
            "       bibliant online fetch URL [--mode bytes|lines|chunks] [--encoding "
            "utf-8|windows-1252]\n"
            "\n"
            "search    searches the online database NAME (PubMed, PMC, OMIM, \"Google Scholar\",\n"
            "          PLoS, or the name the literature search shows; case ignored) for QUERY,\n"
            "          written as in the window's literature search (ischemia[ti] and cognitive\n"
            "          decline), and saves the results into the library as new titles, in the\n"
            "          folder \"NAME (Month DD, YYYY HHh)\". --range takes results FROM to TO\n"
            "          (counted from 1, as in the range chooser; default: all); at most 150 are\n"
            "          fetched by one search. --sort is \"As is\" (default), Author, Journal or\n"
            "          Date (E-utilities databases; PMC cannot sort by author). Prints\n"
            "          \"N item(s) imported\"; --json prints {\"database\", \"query\", \"count\",\n"
            "          \"saved\", \"discarded\", \"uuids\"} (with \"error\" when the run failed,\n"
            "          \"cancelled\" when Ctrl-C stopped it).\n"
            "count     prints only the number of results the database reports for QUERY\n"
            "          (--json: {\"database\", \"query\", \"count\"}); nothing is saved and no\n"
            "          library is needed.\n"
            "cited-by  finds the works citing the title UUID of the library on Google Scholar\n"
            "          (its title and first author, as \"Find Citations\" searches) and saves\n"
            "          them; prints \"N item(s) were found, M item(s) imported\", or the JSON of\n"
            "          search.\n"
            "fetch     fetches URL (https when it names no scheme) with the session of the\n"
            "          literature searches and prints the answer as the readers see it: bytes\n"
            "          (each byte one character, bytes above 0x7F as U+FF80-U+FFFF), lines\n"
            "          (UTF-8, line by line) or chunks (the default; blocks decoded as\n"
            "          --encoding, default utf-8). --verbose shows the progress texts.\n"
            "\n"
            "The progress texts of search and cited-by go to standard error (one a line, or in\n"
            "place on a terminal) unless --quiet; the service's messages go there too. Ctrl-C\n"
            "stops a search and keeps what was saved. The service addresses are settings\n"
            "under the subkey OnDB_PUBMED (EUTILS_URL, SCHOLAR_URL, PLOS_API_URL, NCBI_EMAIL,\n"
            "NCBI_API_KEY, ...; see bibliant config).\n"
            "Exit status: 0 on success (no results included), 1 when the query is refused, the\n"
            "service fails or answers with an error, the range is not accepted or the title\n"
            "does not exist (the message on standard error), 2 on misuse.\n",
            RunOnline},
    Command{
        "addin", "install, uninstall or show the word-processor add-in's registration",
        "usage: bibliant addin install|uninstall|status [--json]\n"
        "\n"
        "install    registers the add-in: its class (server file libvellox_lib.so) and\n"
        "           ProgID ZOR.BLNT in the file HKCR.conf, and Word's add-in key\n"
        "           Software\\Microsoft\\Office\\Word\\Addins\\ZOR.BLNT in HKCU.conf of\n"
        "           $XDG_CONFIG_HOME/Bibliant (BIBLIANT_CONFIG_DIR overrides). Installing\n"
        "           again writes the same keys.\n"
        "uninstall  deletes Word's add-in key, then the class and ProgID keys; it fails when\n"
        "           the add-in key is not there.\n"
        "status     whether the add-in is registered, and the registered values; --json\n"
        "           prints {\"registered\", \"class\", \"wordAddin\", \"server\", \"progId\",\n"
        "           \"loadBehavior\", \"commandLineSafe\", \"friendlyName\", \"description\"}.\n"
        "\n"
        "install and uninstall print the program's message: on standard output when they\n"
        "succeed, on standard error when they fail.\n"
        "Exit status: 0 on success (status: registered or not), 1 when install or uninstall\n"
        "fails, 2 on misuse.\n",
        RunAddin},
    Command{"feeds", "subscribe to and check RSS feeds (planned)",
            "usage: bibliant feeds list | add URL | check\n\nNot available in this version yet.\n",
            RunPlanned},
    Command{
        "serve", "answer the word-processor add-in's requests without a window",
        "usage: bibliant serve [--library PATH] [--select UUID...]\n\n"
        "Serves the add-in protocol on this user's session socket (in $XDG_RUNTIME_DIR/bibliant)\n"
        "as the running program would, until SIGINT or SIGTERM: the citation commands\n"
        "(bibliant doc, the add-in) read the selected titles, record texts, short\n"
        "descriptions and references from it and write to its log. The selection is the\n"
        "titles of --select in the given order (none without it). Log entries are printed\n"
        "on standard output (\"log: ...\"), balloons on standard error (\"balloon: ...\").\n"
        "\n"
        "Exit status: 0 after a stop signal, 1 when the library cannot be opened, a --select\n"
        "title is not in it or another program already serves the session, 2 on misuse.\n",
        RunServe},
    Command{"doc", "list, cite into and update the citations of word-processor documents",
            "usage: bibliant doc fields FILE [--json]\n"
            "       bibliant doc adopt FILE [--output OUT] [--json]\n"
            "       bibliant doc cite FILE (--at POS | --after TEXT) [UUID...]\n"
            "       bibliant doc quote FILE (--at POS | --after TEXT) [UUID...]\n"
            "       bibliant doc edit FILE --at POS [--remove UUID...]\n"
            "       bibliant doc update FILE [--no-refresh]\n"
            "       bibliant doc style FILE NAME\n"
            "\n"
            "FILE is a .docx document; the commands that change it save it in place.\n"
            "  fields   one line per field in document order: number, type (Word's field-type\n"
            "           number), the positions of its code and result, the code, and for ADDIN\n"
            "           fields what the data holds (a citation with its number of records, the\n"
            "           reference list, or other data); --json adds the result and data texts\n"
            "  adopt    turns the citations of other reference managers (Zotero, Mendeley) into\n"
            "           ours, storing the cited items in the library (or finding them there by\n"
            "           DOI, PubMed id or title, year and first author); a citation that cannot\n"
            "           be read is left as it is and listed; --output OUT writes the result to\n"
            "           OUT instead of FILE\n"
            "  cite     puts the titles UUID... (or those selected in the running program) into\n"
            "           a citation at position POS or just after the first TEXT\n"
            "  quote    the same as a quotation (narrative citation)\n"
            "  edit     removes titles from the citation at POS: a question per title on the\n"
            "           terminal, or the titles --remove UUID... without questions\n"
            "  update   formats every citation and the reference list again, with the records\n"
            "           of the library of --library, else of the running program (the window or\n"
            "           bibliant serve) when one runs; --no-refresh keeps the records stored in\n"
            "           the document\n"
            "  style    makes NAME the document's citation style and updates it\n"
            "\n"
            "Positions count as Word counts them: each character, paragraph mark, tab and line\n"
            "break is one, and a field adds one for each of its three marks.\n"
            "Exit status 0 on success, 1 when the document cannot be read or written, 2 on\n"
            "misuse.\n",
            RunDoc},
};

} // namespace

// The array has static storage, so the span and any pointer taken from it stay valid for the whole
// run, and nothing is copied.
std::span<const Command> Commands() {
    return kCommands;
}

// Does a linear, case-sensitive search on the whole name, so "Style" or "sty" gives nullptr, which
// the caller must check.
const Command* FindCommand(const std::string& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) {
            // The pointer refers into kCommands, so it outlives the call and must not be freed.
            return &command;
        }
    }
    return nullptr;
}

// Adds the program-name prefix and writes to the context's error stream, never to its output, so
// messages stay apart from text or JSON results. Returning the code lets callers write return
// Fail(...).
int Fail(Context& context, const std::string& message, int code) {
    std::fprintf(context.err, "bibliant: %s\n", message.c_str());
    return code;
}

// Returns true after printing exactly one message and setting code to kExitUsage; false means
// every argument was consumed. Call it after all the Take calls, since anything not yet taken
// counts as a leftover.
bool RejectLeftovers(Context& context, const Arguments& arguments, int& code) {
    // Checked first because TakeOption has already erased the option whose value was missing, so
    // neither later check could see it.
    if (!arguments.Error().empty()) {
        code = Fail(context, arguments.Error(), kExitUsage);
        return true;
    }
    // A misspelt option such as "--jsn" left before the "--" marker is reported by name ahead of
    // any stray positional. The message then points at the option, not at whatever item happens to
    // come first.
    if (auto option = arguments.UnknownOption()) {
        // context.command names the subcommand in the hint, for example "see bibliant move
        // --help".
        code = Fail(context,
                    "unknown option " + *option + " (see bibliant " + context.command + " --help)",
                    kExitUsage);
        return true;
    }
    // Whatever remains was not consumed by the command, such as an extra positional argument. Only
    // the first leftover item is named.
    if (!arguments.Rest().empty()) {
        code = Fail(context,
                    "unexpected argument " + arguments.Rest().front() + " (see bibliant " +
                        context.command + " --help)",
                    kExitUsage);
        return true;
    }
    return false;
}

// Ignores its arguments and fails with Fail's default code whatever was passed; the feeds entry
// routes here.
int RunPlanned(Context& context, Arguments&) {
    return Fail(context, "'" + context.command + "' is not available in this version yet");
}

} // namespace vellox::cli
