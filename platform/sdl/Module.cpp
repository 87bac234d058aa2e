/*
 * Implements the Win32 module and library calls on the system's dynamic loader, whose own handle
 * serves as the HMODULE. LoadLibraryA turns a Windows library name into a path to open, and
 * GetProcAddress and FreeLibrary work on the handle it returns. Loading and symbol lookup also
 * leave a message for the calling thread, which GetModuleLoadError hands out beside the
 * SetLastError code.
 */
#include "platform/Win32Module.h"

#include "platform/Win32Error.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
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
            // When realpath cannot resolve the name, the loader's own spelling is used.
            const char* name = realpath(map->l_name, resolved) != nullptr ? resolved : map->l_name;
            size_t length = strlen(name);
            if (length >= outSize)
                return false;
            memcpy(out, name, length + 1);
            return true;
        }
        // The main program's link map has an empty name.
    }
    // readlink writes no terminator, so one byte is held back for it.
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
    // A short buffer gets a cut, terminated path and the return value equals size: "/opt/game/run"
    // with size 8 gives "/opt/ga" and 8. A full copy returns the length without the terminator,
    // which is always below size.
    if (length >= size) {
        memcpy(fileName, path, size - 1);
        fileName[size - 1] = 0;
        return size;
    }
    memcpy(fileName, path, length + 1);
    return static_cast<DWORD>(length);
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module)
{
    if (module == nullptr)
        return FALSE;
    *module = nullptr;
    const DWORD supported = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    Dl_info info;
    // With these flags moduleName is an address inside the wanted object, not text, and dladdr
    // finds the file it belongs to. Other flag combinations are refused.
    if (flags != supported || dladdr(moduleName, &info) == 0 || info.dli_fname == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // The object is loaded already; asking again without loading it gives its
    // handle, and closing at once leaves its count as it was.
    void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    dlclose(handle);
    *module = static_cast<HMODULE>(handle);
    return TRUE;
}

namespace {

thread_local char loadError[512];

void KeepLoadError(const char* text)
{
    if (text == nullptr)
        text = "";
    // The text is copied because a later loader call may overwrite dlerror's buffer; it is cut at
    // 511 characters.
    size_t length = strnlen(text, sizeof loadError - 1);
    memcpy(loadError, text, length);
    loadError[length] = 0;
}

bool EndsWithDll(const std::string& name)
{
    if (name.size() < 4)
        return false;
    const char* tail = name.c_str() + name.size() - 4;
    // Setting bit 0x20 folds ASCII capitals to small letters, so ".DLL" and ".dll" both match.
    return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'l' && (tail[3] | 0x20) == 'l';
}

} // namespace

HMODULE LoadLibraryA(LPCSTR fileName)
{
    size_t length = fileName != nullptr ? strnlen(fileName, MAX_PATH + 1) : 0;
    if (length == 0 || length > MAX_PATH) {
        KeepLoadError(length == 0 ? "no library name" : "library name too long");
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string name(fileName, length);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    if (EndsWithDll(name))
        name.replace(name.size() - 4, 4, ".so");
    // dlopen would search the system's library path for a name without a slash, so the
    // executable's folder is put in front: "Sound.DLL" becomes "/opt/game/Sound.so".
    // "Data\Sound.DLL" becomes "Data/Sound.so" and stays relative to the working directory.
    if (name.find('/') == std::string::npos) {
        char executable[PATH_MAX];
        if (!ModulePath(nullptr, executable, sizeof executable)) {
            KeepLoadError("the executable's folder is unknown");
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        std::string folder(executable);
        folder.erase(folder.rfind('/') + 1);
        name = folder + name;
    }
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        KeepLoadError(dlerror());
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    KeepLoadError(nullptr);
    return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (module == nullptr || name == nullptr) {
        KeepLoadError("no library or no name");
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // Clears an older error, so that the text read after dlsym belongs to this lookup.
    dlerror();
    void* symbol = dlsym(module, name);
    if (symbol == nullptr) {
        KeepLoadError(dlerror());
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    KeepLoadError(nullptr);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == nullptr)
        return FALSE;
    return dlclose(module) == 0 ? TRUE : FALSE;
}

// The text is the calling thread's own buffer: its next load or lookup overwrites it, and a
// success empties it.
const char* GetModuleLoadError()
{
    return loadError;
}
