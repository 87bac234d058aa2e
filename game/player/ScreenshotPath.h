// Where the game's screenshots go: beside the program while its folder is
// writable (a build folder, an unpacked copy), else into the user's pictures
// folder, numbered the same way (platform/UserFolders.h finds it).
#pragma once

#include <string>

// The file of screenshot number: programFolder (with its trailing separator)
// + "shotN.tga" when a file can be written there, else "shotN.tga" in the
// pictures folder, which is created when missing. Empty when the pictures
// folder is needed and unknown or cannot be created.
std::string ChooseScreenshotPath(const std::string& programFolder, int number);
