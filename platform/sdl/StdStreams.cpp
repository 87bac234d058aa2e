/*
 * Maps the Win32 standard stream handles to descriptors 0 to 2 and tells whether one is a
 * terminal.
 */
#include "platform/Win32Console.h"

#include <unistd.h>

HANDLE GetStdHandle(DWORD which)
{
    // Descriptor + 1, so that standard input is not a null handle.
    switch (which) {
    case STD_INPUT_HANDLE:
        return reinterpret_cast<HANDLE>(static_cast<intptr_t>(STDIN_FILENO + 1));
    case STD_OUTPUT_HANDLE:
        return reinterpret_cast<HANDLE>(static_cast<intptr_t>(STDOUT_FILENO + 1));
    case STD_ERROR_HANDLE:
        return reinterpret_cast<HANDLE>(static_cast<intptr_t>(STDERR_FILENO + 1));
    default:
        return INVALID_HANDLE_VALUE;
    }
}

BOOL GetConsoleMode(HANDLE stream, DWORD* mode)
{
    intptr_t value = reinterpret_cast<intptr_t>(stream);
    // Undoes the shift: handles 1 to 3 are descriptors 0 to 2, so null is refused. A stream sent
    // to a file or pipe also fails.
    if (value < 1 || value > 3 || mode == nullptr)
        return FALSE;
    if (!isatty(static_cast<int>(value - 1)))
        return FALSE;
    *mode = ENABLE_PROCESSED_OUTPUT;
    return TRUE;
}
