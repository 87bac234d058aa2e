/*
 * Builds full file names by formatting a name and putting the program's base directory in front.
 * The first call that succeeds in finding the base keeps it in a static buffer, so later calls
 * only format and join. The directory is found by shortening a length over the executable's name;
 * nothing is copied until the final length is known to fit.
 */
#include "imaging/DataPath.h"

#include "framework/Log.h"
#include "platform/Win32Module.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Whether the folder that ends at the trailing separator of path (of length
// length) is named word, compared in upper case.
bool LastFolderIs(const char* path, size_t length, const char* word)
{
    size_t wordLength = strlen(word);
    if (length < wordLength + 1)
        return false;
    const char* start = path + length - 1 - wordLength;
    for (size_t i = 0; i < wordLength; ++i)
        if (toupper(static_cast<unsigned char>(start[i])) != word[i])
            return false;
    return true;
}

// Cuts the trailing separator and the folder before it.
size_t CutOneLevel(const char* path, size_t length)
{
    if (length > 0)
        --length;
    while (length > 0 && !IsSeparator(path[length - 1]))
        --length;
    return length;
}

} // namespace

bool BaseDirectoryOf(const char* moduleName, char* out, size_t outSize)
{
    if (moduleName == nullptr || out == nullptr || outSize == 0)
        return false;
    size_t length = strlen(moduleName);
    // Drops the file name but keeps the separator before it. A name without a separator gives
    // length 0 and so an empty base directory.
    while (length > 0 && !IsSeparator(moduleName[length - 1]))
        --length;
    if (length >= 8 && LastFolderIs(moduleName, length, "RELEASE"))
        length = CutOneLevel(moduleName, length);
    if (length >= 6 && LastFolderIs(moduleName, length, "DEBUG"))
        length = CutOneLevel(moduleName, length);
    // A length equal to outSize is refused too, because the closing zero needs a byte.
    if (length >= outSize) {
        out[0] = 0;
        return false;
    }
    memcpy(out, moduleName, length);
    out[length] = 0;
    return true;
}

char* DataPath(const char* format, ...)
{
    static char name[3000];
    static char path[kDataPathSize];
    static char baseDirectory[kDataPathSize];
    static bool baseKnown = false;

    va_list args;
    va_start(args, format);
    if (format != nullptr)
        vsnprintf(name, sizeof name, format, args);
    else
        name[0] = 0;
    va_end(args);

    if (!baseKnown) {
        char module[MAX_PATH];
        DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
        // GetModuleFileNameA returns the buffer size when it had to cut the name, so that value
        // counts as a failure.
        if (length == 0 || length >= sizeof module) {
            LogError("DataPath: Cannot determine the program's folder.");
            return nullptr;
        }
        if (!BaseDirectoryOf(module, baseDirectory, sizeof baseDirectory)) {
            LogError("DataPath: Program folder %s is too long.", module);
            return nullptr;
        }
        // Set only after both steps succeeded, so a failed call leaves the next one to try again.
        baseKnown = true;
    }
    int needed = snprintf(path, sizeof path, "%s%s", baseDirectory, name);
    // snprintf returns the length it would have needed, so 260 or more means the path was cut. A
    // name already cut at 2999 characters is caught here as well.
    if (needed < 0 || static_cast<size_t>(needed) >= sizeof path) {
        LogError("DataPath: Path for %s is too long.", name);
        path[0] = 0;
        return nullptr;
    }
    return path;
}
