/// @file
/// The folders a program writes its user's files into, after the XDG base
/// directory rules on Linux and in %APPDATA% on Windows, and a write that never
/// leaves a half-written file behind. The program folder may be read-only:
/// best results, settings, replays and screenshots go here instead.
#pragma once

#include <cstddef>
#include <string>

enum class UserFolder {
    Data, ///< $XDG_DATA_HOME/\<app\>, else ~/.local/share/\<app\>; %APPDATA%\\<App\>
    Config, ///< $XDG_CONFIG_HOME/\<app\>, else ~/.config/\<app\>; %APPDATA%\\<App\>
    Pictures, ///< $XDG_PICTURES_DIR, else ~/Pictures; the user's Pictures folder
              // (shared, no \<app\> part)
};

/// The folder's path without trailing slash. A variable that is unset, empty
/// or not an absolute path is ignored, as the rules say. Empty when neither
/// the variable nor HOME gives an absolute path. On Windows the shell's own
/// folder stands in for a missing %APPDATA%, and \<App\> is the application's
/// name with a capital first letter ("Bricks"). Nothing is created.
std::string UserFolderPath(UserFolder kind, const char* app);

/// Creates the folder and its missing parents (new folders readable by the
/// user alone). False, with a report, when it cannot be made.
bool MakeUserFolder(const std::string& path);

/// Writes the bytes to a temporary file beside `path`, flushes it to the disk
/// and renames it over `path`, so that a reader sees the old file or the new
/// one, never a part. On failure the old file is untouched, the temporary file
/// is removed and a report is given.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size);

/// Called between writing the temporary file and renaming it; returning false
/// stops there as a crash would (the temporary file stays, the old file is
/// untouched) and the write reports failure. Null removes the hook. For tests.
typedef bool (*ReplaceHook)(const char* temporaryPath);
void SetReplaceHook(ReplaceHook hook);

/// True for the names WriteFileReplacing gives its temporary files, so that a
/// folder listing can skip what a crash left behind.
bool IsReplaceTemporary(const std::string& fileName);
