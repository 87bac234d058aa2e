/// @file
/// Full paths below the program's base directory: the folder of the
/// executable, or the folder above it when the executable lies in a folder
/// named Release or Debug (any case).
#pragma once

#include <cstddef>

constexpr size_t kDataPathSize = 260;

/// Formats the name and prefixes the base directory. Returns a static buffer
/// that the next call overwrites, or null (with an error line) when the
/// path would not fit into kDataPathSize characters.
char* DataPath(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The base directory for an executable's full name, with its trailing path
/// separator (either kind). Writes at most outSize bytes including the zero;
/// returns false when the directory does not fit.
bool BaseDirectoryOf(const char* moduleName, char* out, size_t outSize);
