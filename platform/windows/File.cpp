/*
 * Copies a name unchanged into the caller's buffer, cut to fit and terminated.
 */
#include "platform/Win32File.h"

void PlatformPathFromName(LPCSTR name, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return;
    size_t i = 0;
    for (; name != nullptr && name[i] != '\0' && i + 1 < outSize; ++i)
        out[i] = name[i];
    out[i] = '\0';
}
