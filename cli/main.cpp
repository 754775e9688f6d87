// Bibliant - personal reference manager.
// bibliant: the command-line front end.
#include "app/version.h"
#include "cli/command_table.h"

#include <cstring>
#include <string>
#include <vector>

using namespace vellox::cli;

namespace {

// Commands are listed in table order, each name padded to ten columns before its summary.
void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: bibliant [--library PATH] [--json] [--yes] [--verbose] COMMAND [ARGS]\n"
                 "       bibliant COMMAND --help\n"
                 "       bibliant --version\n"
                 "\n"
                 "Bibliant keeps libraries of bibliographic records and formats citations.\n"
                 "\n"
                 "Commands:\n");
    for (const Command& command : Commands()) {
        std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    }
    std::fprintf(out,
                 "\n"
                 "Options:\n"
                 "  --library PATH  the library to work on (default: the library opened last)\n"
                 "  --json          machine-readable output where a command offers it\n"
                 "  --yes           answer OK to every question\n"
                 "  --verbose       show status messages and progress on standard error\n"
                 "\n"
                 "Exit status: 0 on success, 1 on failure (the message on standard error),\n"
                 "2 on misuse.\n");
}

} // namespace

int main(int argc, char** argv) {
    // argv[0], the program name, is skipped.
    std::vector<std::string> items(argv + 1, argv + argc);
    Context context;
    // Global options may stand before or after the command.
    Arguments all(items);
    if (auto library = all.TakeOption("--library")) {
        context.library = *library;
    }
    context.json = all.TakeFlag("--json");
    context.assumeYes = all.TakeFlag("--yes");
    context.verbose = all.TakeFlag("--verbose");
    // Errors that Arguments records, such as an option missing its value, end with the misuse
    // status 2.
    if (!all.Error().empty()) {
        return Fail(context, all.Error(), kExitUsage);
    }
    std::vector<std::string> rest = all.Rest();
    if (rest.empty()) {
        // Without a command, the usage goes to standard error as misuse; asked for, it goes to
        // standard output with status 0.
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (rest[0] == "--help" || rest[0] == "-h" || rest[0] == "help") {
        // "help CMD" prints that command's help text. An unknown CMD falls back to the general
        // usage, still with status 0.
        if (rest[0] == "help" && rest.size() > 1) {
            if (const Command* command = FindCommand(rest[1])) {
                std::fputs(command->help, stdout);
                return kExitOk;
            }
        }
        PrintUsage(stdout);
        return kExitOk;
    }
    if (rest[0] == "--version" || rest[0] == "-V") {
        std::printf("bibliant %s\n", vellox::VersionText());
        return kExitOk;
    }
    const Command* command = FindCommand(rest[0]);
    if (!command) {
        return Fail(context, "unknown command '" + rest[0] + "' (see bibliant --help)", kExitUsage);
    }
    context.command = command->name;
    // Only the words after the command name are passed on to it.
    Arguments arguments(std::vector<std::string>(rest.begin() + 1, rest.end()));
    // --help anywhere among the command's words wins, and the command does not run.
    if (arguments.TakeFlag("--help") || arguments.TakeFlag("-h")) {
        std::fputs(command->help, stdout);
        return kExitOk;
    }
    // The command's run returns the process's exit status.
    return command->run(context, arguments);
}
