// "assettool generate DIR": writes every file of the game's data folder.
#pragma once

// args are the words after "generate". Returns the process exit code.
int GenerateCommand(int argc, char** argv);
