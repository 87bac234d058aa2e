/*
 * Accepts only bare file names for plug-ins and joins a name to a folder. PluginNameProblem
 * returns the first reason that applies, while PluginFileIn checks nothing itself.
 */
#include "framework/PluginName.h"

#include <cstring>

const char* PluginNameProblem(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return "no library name";
    // Reads at most one character past the limit: 255 characters pass, and a longer name gives 256
    // whatever its real length.
    const size_t length = strnlen(name, kMaxPluginNameLength + 1);
    if (length > kMaxPluginNameLength)
        return "the name is longer than a file name";
    if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr)
        return "a plug-in is named by its file name alone, not by a path";
    // "C:x.dll" is a file in the current folder of drive C.
    if (std::strchr(name, ':') != nullptr)
        return "a plug-in name holds no drive (':')";
    // The two dots are refused anywhere in the name, so "a..b.dll" fails as well.
    if (std::strstr(name, "..") != nullptr || std::strcmp(name, ".") == 0)
        return "a plug-in name holds no \"..\"";
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F)
            return "the name holds control characters";
    }
    return nullptr;
}

std::string PluginFileIn(const std::string& folder, const char* name)
{
    std::string file = folder;
    // An empty folder gets no separator, since "/name" would point at the root.
    if (!file.empty() && file.back() != '/' && file.back() != '\\')
        file += folder.find('\\') != std::string::npos ? '\\' : '/';
    return file + (name != nullptr ? name : "");
}
