// Paths as the game passes them ("data\title.tga"): backslashes become
// slashes and a relative name is taken below the program's base directory,
// so the plug-ins find the game's files whatever the working directory is.
#pragma once

#include "imaging/DataPath.h"

#include <string>

inline std::string ResolvePluginPath(const char* path)
{
    if (!path)
        return std::string();
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    if (p.empty() || p[0] == '/')
        return p;
    const char* full = DataPath("%s", p.c_str());
    return full ? std::string(full) : p;
}
