// Paths as the game passes them ("data\title.tga"): backslashes become
// slashes and a relative name is taken below the program's base directory,
// so the plug-ins find the game's files whatever the working directory is.
#pragma once

#include "imaging/DataPath.h"

#include <string>

// A full path: from the root, or on Windows from a drive ("C:/...") or a
// share ("//server/...", after the slashes were turned).
inline bool IsFullPluginPath(const std::string& p)
{
    if (!p.empty() && p[0] == '/')
        return true;
#ifdef _WIN32
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
#else
    return false;
#endif
}

inline std::string ResolvePluginPath(const char* path)
{
    if (!path)
        return std::string();
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    if (p.empty() || IsFullPluginPath(p))
        return p;
    const char* full = DataPath("%s", p.c_str());
    return full ? std::string(full) : p;
}
