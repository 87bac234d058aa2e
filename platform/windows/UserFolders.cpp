/*
 * Finds the user's folders, creates them level by level, and replaces files so that a failed write
 * leaves the old contents in place. Folder lookups give an empty string when neither the
 * environment nor the shell yields an absolute path, and MakeUserFolder refuses such a string.
 * WriteFileReplacing fills a temporary beside the target and renames it over the target only once
 * the data is flushed and closed. The temporary's name carries a mark that IsReplaceTemporary
 * looks for, so the two must stay in step.
 */
#include "platform/UserFolders.h"

#include "platform/Diagnostics.h"
#include "platform/Win32Types.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>

// The user's files live in %APPDATA%\<App> (best results, settings and
// replays alike); pictures in the user's Pictures folder.

namespace {

ReplaceHook g_replaceHook = nullptr;
constexpr char kTemporaryMark[] = ".tmp-";

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// "C:\..." or "\\server\share\...".
bool IsAbsolute(const std::string& path)
{
    // Three characters are required because "C:" and "C:name" depend on the drive's current
    // folder. The cast keeps isalpha defined for negative chars.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        IsSeparator(path[2]))
        return true;
    return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

std::string WithoutTrailingSeparators(std::string path)
{
    // Stopping at three characters keeps the root "C:\" whole.
    while (path.size() > 3 && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || !IsAbsolute(value))
        return std::string();
    return WithoutTrailingSeparators(value);
}

std::string ShellFolder(int which)
{
    char path[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, which, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK || !IsAbsolute(path))
        return std::string();
    return WithoutTrailingSeparators(path);
}

std::string ErrorText(DWORD error)
{
    char text[256];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    // System messages end in a line break, which would split the report line.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    if (length == 0)
        return "error " + std::to_string(error);
    return std::string(text, length);
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

std::string UserFolderPath(UserFolder kind, const char* app)
{
    std::string base;
    if (kind == UserFolder::Pictures) {
        base = ShellFolder(CSIDL_MYPICTURES);
        if (base.empty()) {
            const std::string profile = AbsoluteVariable("USERPROFILE");
            if (!profile.empty())
                base = profile + "\\Pictures";
        }
        return base;
    }
    base = AbsoluteVariable("APPDATA");
    if (base.empty())
        base = ShellFolder(CSIDL_APPDATA);
    // Without an app name the caller gets the base folder itself.
    if (base.empty() || app == nullptr || app[0] == 0)
        return base;
    // Windows names a program's folder as the program is called: "Quorrel".
    std::string name(app);
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return base + "\\" + name;
}

bool MakeUserFolder(const std::string& path)
{
    if (!IsAbsolute(path)) {
        ReportPlatformError("Cannot create the folder \"%s\": not an absolute path", path.c_str());
        return false;
    }
    // The drive ("C:\") or the share ("\\server\share\") is there already.
    size_t start = 3;
    // For "\\server\share\a" the first search stops at 8 and the second at 14, so creation begins
    // with the whole path, below the share. A path without a share's closing separator skips the
    // loop.
    if (IsSeparator(path[0])) {
        start = path.find_first_of("\\/", 2);
        start = start == std::string::npos ? path.size() : path.find_first_of("\\/", start + 1);
    }
    // "C:\a\b" creates "C:\a", then "C:\a\b"; on the last round next is npos and substr takes the
    // whole path.
    for (size_t at = start; at != std::string::npos && at < path.size();) {
        const size_t next = path.find_first_of("\\/", at + 1);
        const std::string part = path.substr(0, next);
        if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            ReportPlatformError("Cannot create the folder \"%s\": %s", part.c_str(),
                                ErrorText(GetLastError()).c_str());
            return false;
        }
        at = next;
    }
    // ERROR_ALREADY_EXISTS is also what a plain file of that name gives, so the result is checked
    // here.
    if (!IsFolder(path)) {
        ReportPlatformError("Cannot create the folder \"%s\": a file is in the way", path.c_str());
        return false;
    }
    return true;
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size)
{
    const size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        ReportPlatformError("Cannot write \"%s\": no file name", path.c_str());
        return false;
    }
    // The process id separates processes and the atomic counter separates threads and repeated
    // writes.
    static std::atomic<unsigned> counter{0};
    char unique[32];
    std::snprintf(unique, sizeof unique, "%lu-%u", static_cast<unsigned long>(GetCurrentProcessId()),
                  counter.fetch_add(1));
    // Staying in the target's folder keeps the rename on one volume. With process 1234, the first
    // write of "C:\d\best.dat" goes to "C:\d\.best.dat.tmp-1234-0".
    const std::string temporary =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." + name + kTemporaryMark + unique;
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ReportPlatformError("Cannot write \"%s\": %s", path.c_str(), ErrorText(GetLastError()).c_str());
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        // WriteFile takes a 32-bit count, so 3 GiB goes out as three chunks; size 0 skips the loop
        // and leaves an empty file.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD written = 0;
        // Counting zero bytes written as failure keeps the loop from spinning forever.
        ok = WriteFile(file, bytes + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    ok = ok && FlushFileBuffers(file);
    // Saved now because CloseHandle and DeleteFileA may overwrite the last error.
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(file) && ok) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        DeleteFileA(temporary.c_str());
        ReportPlatformError("Cannot write \"%s\": %s", path.c_str(), ErrorText(error).c_str());
        return false;
    }
    // A refusing hook leaves the complete temporary on disk and the target untouched, unlike the
    // failure branches around it, which delete the temporary.
    if (g_replaceHook != nullptr && !g_replaceHook(temporary.c_str())) {
        ReportPlatformError("Cannot write \"%s\": stopped before the rename", path.c_str());
        return false;
    }
    if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        DeleteFileA(temporary.c_str());
        ReportPlatformError("Cannot write \"%s\": %s", path.c_str(), ErrorText(error).c_str());
        return false;
    }
    return true;
}

void SetReplaceHook(ReplaceHook hook)
{
    g_replaceHook = hook;
}

bool IsReplaceTemporary(const std::string& fileName)
{
    // Expects a bare file name: with a folder in front, the leading dot is not found.
    return !fileName.empty() && fileName[0] == '.' && fileName.find(kTemporaryMark) != std::string::npos;
}
