/*
 * Works out at run time where plug-ins may be, from the files the running program and the
 * framework's library were loaded from. Both folders come from ModuleFolder, and an empty string
 * means "not known" all the way up, until DefaultPluginFolders leaves such a folder out of its
 * list.
 */
#include "framework/PluginFolders.h"

#include "platform/Win32Module.h"

namespace {

// The folder of a module's file with its trailing separator; empty when the
// system does not say.
std::string ModuleFolder(HMODULE module)
{
    char path[4096];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    // A path too long for the buffer is cut and reported with the buffer's full size, so that
    // length counts as a failure too.
    if (length == 0 || length >= sizeof path)
        return std::string();
    const std::string file(path, length);
    const size_t separator = file.find_last_of("/\\");
    // The separator is kept so that a name can be appended directly: "C:\game\app.exe" gives
    // "C:\game\".
    return separator == std::string::npos ? std::string() : file.substr(0, separator + 1);
}

} // namespace

namespace varnek {

std::string InstalledPluginFolder()
{
    HMODULE library = nullptr;
    // This function's own address selects the module that holds the framework's code, whatever its
    // file is called. The reference count stays unchanged, so no FreeLibrary is owed.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&InstalledPluginFolder), &library))
        return std::string();
    const std::string folder = ModuleFolder(library);
    return folder.empty() ? folder : folder + "varnek/";
}

std::vector<std::string> DefaultPluginFolders()
{
    std::vector<std::string> folders;
    const std::string program = ModuleFolder(nullptr);
    if (!program.empty())
        folders.push_back(program);
    const std::string installed = InstalledPluginFolder();
    if (!installed.empty() && installed != program)
        folders.push_back(installed);
    return folders;
}

} // namespace varnek
