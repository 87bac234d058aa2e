/*
 * Formats printf-style text into one static buffer; a null format gives an empty string.
 */
#include "imaging/FormatText.h"

#include <cstdarg>
#include <cstdio>

char* FormatText(const char* format, ...)
{
    static char buffer[kFormatTextSize];
    va_list args;
    va_start(args, format);
    if (format != nullptr)
        vsnprintf(buffer, sizeof buffer, format, args);
    else
        buffer[0] = 0;
    va_end(args);
    return buffer;
}
