// The commands of assettool. Each takes the arguments after its name and
// returns the process exit code; each lives in its own source file.
#pragma once

struct AssetCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

int RunInfo(int argc, char** argv);
int RunGenerate(int argc, char** argv);
int RunConvert(int argc, char** argv);
int RunIcon(int argc, char** argv);
