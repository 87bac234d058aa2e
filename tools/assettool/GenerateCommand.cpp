// "assettool generate DIR": writes every file of the game's data folder.
#include <cstdio>

#include "tools/assettool/Commands.h"
#include "tools/assettool/generate/GameData.h"

int RunGenerate(int argc, char** argv)
{
    if (argc != 1 || !argv[0] || !argv[0][0]) {
        std::fprintf(stderr, "usage: assettool generate DIR\n");
        return 2;
    }
    if (!assetgen::WriteGameData(argv[0])) {
        std::fprintf(stderr, "assettool generate: could not write the data into %s\n", argv[0]);
        return 1;
    }
    return 0;
}
