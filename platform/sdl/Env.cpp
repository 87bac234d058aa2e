/*
 * Maps the Win32 environment calls onto the C library's environment, refusing names that are null,
 * empty or contain '=', and reports failures through SetLastError.
 */
#include "platform/Win32Env.h"

#include "platform/Win32Error.h"

#include <cstdlib>
#include <cstring>

namespace {

bool ValidName(LPCSTR name)
{
    return name != nullptr && name[0] != 0 && std::strchr(name, '=') == nullptr;
}

} // namespace

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    const char* value = ValidName(name) ? std::getenv(name) : nullptr;
    if (value == nullptr) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    size_t length = std::strlen(value);
    // The size needed counts the final zero, the length copied does not: for "abc", a size of 3
    // returns 4 and copies nothing, a size of 4 returns 3.
    if (buffer == nullptr || length >= size)
        return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    return static_cast<DWORD>(length);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value)
{
    if (!ValidName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int result = value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    if (result != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}
