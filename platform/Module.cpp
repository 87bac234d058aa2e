/*
 * Finds the path of the file a loaded module came from, with a null module meaning the running
 * executable. The path is built in a local PATH_MAX buffer first and then copied out, so a small
 * caller buffer shortens the name instead of failing the lookup.
 */
#include "platform/Win32Module.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

// Name of the executable, or of the shared object behind a dlopen handle.
bool ModulePath(HMODULE module, char* out, size_t outSize)
{
    if (module != nullptr) {
        struct link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
            return false;
        if (map->l_name != nullptr && map->l_name[0] != 0) {
            char resolved[PATH_MAX];
            // A name realpath cannot resolve is used as the loader spells it.
            const char* name = realpath(map->l_name, resolved) != nullptr ? resolved : map->l_name;
            size_t length = strlen(name);
            if (length >= outSize)
                return false;
            memcpy(out, name, length + 1);
            return true;
        }
        // The main program's link map has an empty name.
    }
    // readlink writes no terminator, so one byte is kept back for it.
    ssize_t length = readlink("/proc/self/exe", out, outSize - 1);
    if (length <= 0)
        return false;
    out[length] = 0;
    return true;
}

} // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (fileName == nullptr || size == 0)
        return 0;
    char path[PATH_MAX];
    if (!ModulePath(module, path, sizeof path)) {
        fileName[0] = 0;
        return 0;
    }
    size_t length = strlen(path);
    // A cut name returns size itself: "/a/bc" with size 4 gives "/a/" and 4.
    if (length >= size) {
        memcpy(fileName, path, size - 1);
        fileName[size - 1] = 0;
        return size;
    }
    memcpy(fileName, path, length + 1);
    return static_cast<DWORD>(length);
}
