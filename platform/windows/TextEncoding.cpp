#include "platform/TextEncoding.h"

#include "platform/Win32Types.h"

#include <vector>

std::string Utf8ToWindows1252(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return std::string();
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (wideLength <= 0)
        return std::string();
    std::vector<wchar_t> wide(static_cast<size_t>(wideLength));
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), wideLength);
    // Character by character, so that one without a byte is dropped rather
    // than turned into a question mark.
    std::string out;
    for (int i = 0; i + 1 < wideLength; ++i) {
        char byte = 0;
        BOOL defaulted = FALSE;
        const int written = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &wide[static_cast<size_t>(i)], 1, &byte,
                                                1, nullptr, &defaulted);
        if (written == 1 && !defaulted)
            out += byte;
    }
    return out;
}
