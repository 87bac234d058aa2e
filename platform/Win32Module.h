// Modules of the platform layer.
#pragma once

#include "platform/Win32Types.h"

#ifndef _WIN32

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#define MAX_PATH 260

// Full file name of a module; the null module is the running executable.
// Copies at most size - 1 characters and a terminating zero. Returns the
// characters copied, size when the name was cut, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// GetModuleHandleExA: flags, and the one use the platform supplies: the
// module that holds an address, its reference count unchanged. FALSE for
// other flags or an address in no module.
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module);

// A function of any type; cast it to the real one (casting from this type
// raises no function-type warning).
typedef void(WINAPI* FARPROC)();

// Loads a shared library. A trailing ".dll" (any case) names the ".so" of the
// same name and backslashes are read as slashes; a bare file name is looked
// up in the executable's folder, a name with a folder is loaded as given.
// Null (ERROR_MOD_NOT_FOUND) when it cannot be loaded or the name is longer
// than MAX_PATH. Every successful call needs its own FreeLibrary.
HMODULE LoadLibraryA(LPCSTR fileName);
// The address of the exported function name, or null (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Releases a library LoadLibraryA returned; FALSE for a null handle.
BOOL FreeLibrary(HMODULE module);

#endif // _WIN32

// Added by the platform layer on every system.
// Why the last LoadLibraryA or GetProcAddress on this thread failed, as the
// system put it; empty when it did not.
const char* GetModuleLoadError();
