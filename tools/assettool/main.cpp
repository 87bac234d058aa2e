/*
 * Matches the first argument against a table of commands and returns the chosen command's result
 * as the exit status.
 */
#include "tools/assettool/Commands.h"

#include <cstdio>
#include <cstring>

namespace {

// Dispatch and usage text both walk this table, so one row serves both.
const AssetCommand kCommands[] = {
    {"info", "info [--json] FILE...   describe meshes, score files and pictures", RunInfo},
    {"convert", "convert IN OUT          convert a picture to the format OUT's extension names", RunConvert},
#if ASSETTOOL_GENERATOR
    {"generate", "generate DIR            write every file of the game's data into DIR", RunGenerate},
    {"icon", "icon SIZE OUT.png       write the program's icon, SIZE x SIZE, for the desktop", RunIcon},
#endif
};

void PrintUsage(FILE* out)
{
    fprintf(out, "usage: assettool COMMAND [ARGS]\n");
    for (const AssetCommand& command : kCommands)
        fprintf(out, "  %s\n", command.usage);
}

} // namespace

int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when present.
    if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        // Requested help goes to stdout with status 0, a missing command to stderr with 2.
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // For "convert a b" argc is 4, so the command gets 2 arguments, starting at "a".
    for (const AssetCommand& command : kCommands)
        if (strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    fprintf(stderr, "assettool: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
