#include "imaging/FormatText.h"

#include <cstdarg>
#include <cstdio>

char* FormatText(const char* format, ...)
{
    static char buffer[kFormatTextSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format != nullptr ? format : "", args);
    va_end(args);
    return buffer;
}
