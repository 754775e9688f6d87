// Bibliant - personal reference manager.
// The subcommands of bibliant: one table that the entry, the help and the tests read.
#pragma once

#include "cli/arguments.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace vellox {
class CTitle;
}

namespace vellox::cli {

struct Context {
    bool json = false;      // --json: machine-readable output
    bool assumeYes = false; // --yes: questions are answered OK
    bool verbose = false;   // --verbose: balloons and progress on standard error
    std::string library;    // --library PATH
    std::string command;    // the subcommand being run
    FILE* out = stdout;
    FILE* err = stderr;
};

enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

struct Command {
    const char* name;
    const char* summary; // one line for the command list
    const char* help;    // the command's own --help text
    int (*run)(Context& context, Arguments& arguments);
};

std::span<const Command> Commands();
const Command* FindCommand(const std::string& name);

// Prints "bibliant: <message>" on standard error and returns `code`.
int Fail(Context& context, const std::string& message, int code = kExitFailure);
// Fails with kExitUsage when an unexpected option or argument remains.
bool RejectLeftovers(Context& context, const Arguments& arguments, int& code);

// The command groups, defined in their own files.
int RunText(Context& context, Arguments& arguments);
int RunConfig(Context& context, Arguments& arguments);
int RunRecord(Context& context, Arguments& arguments);
int RunUuid(Context& context, Arguments& arguments);
int RunStyles(Context& context, Arguments& arguments);
int RunStyle(Context& context, Arguments& arguments);
int RunLibrary(Context& context, Arguments& arguments);
int RunFolder(Context& context, Arguments& arguments);
int RunList(Context& context, Arguments& arguments);
int RunPlanned(Context& context, Arguments& arguments);
int RunAdd(Context& context, Arguments& arguments);
int RunEdit(Context& context, Arguments& arguments);
int RunShow(Context& context, Arguments& arguments);
int RunFormat(Context& context, Arguments& arguments);
int RunCite(Context& context, Arguments& arguments);
int RunHotTerms(Context& context, Arguments& arguments);
int RunDelete(Context& context, Arguments& arguments);
int RunMove(Context& context, Arguments& arguments);
int RunImport(Context& context, Arguments& arguments);
int RunSearch(Context& context, Arguments& arguments);
int RunOnline(Context& context, Arguments& arguments);
// bibliant doc: the subcommands are listed in doc_commands.cpp.
int RunDoc(Context& context, Arguments& arguments);
// bibliant online search|count|cited-by (`action`).
int RunOnlineSearchCommand(Context& context, Arguments& arguments, const std::string& action);

// A new empty record of a kind given by keyword or display name (any case); nullptr when
// there is no such kind.
std::unique_ptr<CTitle> CreateByKeywordOrName(const std::string& kind);
// Applies "Name=value" settings in order; false with the message printed on failure.
bool ApplyFields(Context& context, CTitle& title, const std::vector<std::string>& settings,
                 bool append);

} // namespace vellox::cli
