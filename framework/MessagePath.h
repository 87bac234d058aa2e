/// @file
/// File and library names as messages show them. A program may spell its paths
/// with backslashes ("data\ball.tga") and its plug-ins as "gfxdrv.dll"; the
/// files are "data/ball.tga" and "gfxdrv.so". Messages use one separator
/// throughout and name both spellings of a library.
#pragma once

#include <cstddef>
#include <string>

/// path with every backslash turned into a slash; "(null)" for null.
inline std::string MessagePath(const char* path)
{
    if (path == nullptr)
        return "(null)";
    std::string shown(path);
    for (char& c : shown)
        if (c == '\\')
            c = '/';
    return shown;
}

/// text as one line of a message: every control byte (line feeds included)
/// and DEL becomes '?', so that outside text cannot break a line, move the
/// cursor or change a terminal's colours.
inline std::string MessageText(const std::string& text)
{
    std::string shown(text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return shown;
}

/// A plug-in library name as the program spells it and as the file is called:
/// "gfxdrv.dll (gfxdrv.so)". A name without a trailing ".dll" (any case) is
/// the file's own name and is shown once.
inline std::string MessageLibraryName(const char* path)
{
    std::string shown = MessagePath(path);
    const size_t n = shown.size();
    if (path == nullptr || n < 4 || shown[n - 4] != '.')
        return shown;
    for (size_t i = 0; i < 3; ++i)
        if ((shown[n - 3 + i] | 0x20) != "dll"[i])
            return shown;
    return shown + " (" + shown.substr(0, n - 4) + ".so)";
}
