/// @file
/// Joining program arguments into one command line (GetCommandLineA).
#pragma once

#include <string>
#include <vector>

/// An argument with a blank, tab or double quote goes in double quotes, with
/// an inner double quote written as \" and the backslashes before it doubled;
/// an empty argument becomes "". Others stay as they are.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

/// Runs this program again in the same process (same process id, same
/// environment) with these arguments after the program's name. Returns only
/// when that fails, with a report.
bool StartProgramAgain(const std::vector<std::string>& arguments);
