/*
 * Picks the file for a numbered screenshot by trying the program's folder first and falling back
 * to the pictures folder. The test is a real open, because only that shows whether the file can be
 * written.
 */
#include "game/player/ScreenshotPath.h"

#include "framework/Log.h"
#include "platform/UserFolders.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Whether path can be opened for writing; a file made to find out is removed
// again.
bool CanWrite(const std::string& path)
{
    std::error_code error;
    const bool existed = std::filesystem::exists(path, error);
    // Append mode leaves the content of an existing screenshot untouched. Since it also creates a
    // missing file, existed has to be taken before this call.
    FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr)
        return false;
    std::fclose(file);
    if (!existed)
        std::remove(path.c_str());
    return true;
}

} // namespace

std::string ChooseScreenshotPath(const std::string& programFolder, int number)
{
    const std::string name = "shot" + std::to_string(number) + ".tga";
    if (!programFolder.empty() && CanWrite(programFolder + name))
        return programFolder + name;
    const std::string folder = UserFolderPath(UserFolder::Pictures, nullptr);
    if (folder.empty()) {
        LogWarning("Screenshot: the program's folder is read-only and there is no pictures folder");
        return std::string();
    }
    if (!MakeUserFolder(folder))
        return std::string();
    return folder + "/" + name;
}
