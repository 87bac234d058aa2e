/// @file
/// Names of plug-in libraries. The plug-ins are the program's own: a plug-in
/// is named by its bare file name ("gfxdrv.dll") and looked for only in the
/// program's plug-in folders. A name that holds a folder, a drive or a way up
/// (one that outside input could point anywhere with) is refused before
/// anything is loaded.
#pragma once

#include <cstddef>
#include <string>

/// Longest plug-in name taken: a file name, not a path.
constexpr size_t kMaxPluginNameLength = 255;

/// Why name cannot name a plug-in library, as a phrase for a message; null
/// when it is a bare file name that may be looked for in the plug-in folders.
const char* PluginNameProblem(const char* name);

/// The file folder + name, with the folder's own separator between them (a
/// backslash when the folder is spelt with backslashes, else a slash).
std::string PluginFileIn(const std::string& folder, const char* name);
