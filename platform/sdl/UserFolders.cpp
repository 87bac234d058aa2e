/*
 * Finds the user's data, configuration and picture folders, creates them, and replaces files so
 * that a reader sees the old content or the new, never a half-written mixture. UserFolderPath only
 * builds a path; MakeUserFolder has to create it before WriteFileReplacing can write there.
 * Failures are reported and returned as an empty path or false. An interrupted replacement can
 * leave a temporary file, whose name IsReplaceTemporary recognises.
 */
#include "platform/UserFolders.h"

#include "platform/Diagnostics.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ReplaceHook g_replaceHook = nullptr;
constexpr char kTemporaryMark[] = ".tmp-";

// A relative value counts as unset. Trailing slashes are removed so that parts can be appended,
// but "/" itself stays.
std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::string();
    std::string path(value);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped; an
        // interrupted call is repeated.
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

std::string UserFolderPath(UserFolder kind, const char* app)
{
    const char* variable = kind == UserFolder::Data     ? "XDG_DATA_HOME"
                           : kind == UserFolder::Config ? "XDG_CONFIG_HOME"
                                                        : "XDG_PICTURES_DIR";
    std::string base = AbsoluteVariable(variable);
    if (base.empty()) {
        std::string home = AbsoluteVariable("HOME");
        if (home.empty())
            return std::string();
        // Otherwise the appended part would give "//.config".
        if (home == "/")
            home.clear();
        base = home + (kind == UserFolder::Data     ? "/.local/share"
                       : kind == UserFolder::Config ? "/.config"
                                                    : "/Pictures");
    }
    // Pictures go straight into the shared folder, without a subfolder for the program.
    if (kind == UserFolder::Pictures || app == nullptr || app[0] == 0)
        return base;
    return base + "/" + app;
}

bool MakeUserFolder(const std::string& path)
{
    if (path.empty() || path[0] != '/') {
        ReportPlatformError("Cannot create the folder \"%s\": not an absolute path", path.c_str());
        return false;
    }
    // Creates each level in turn: "/home/a/b" gives "/home", "/home/a" and "/home/a/b". Starting
    // the search at 1 skips the root, and new folders are open to the user only.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            ReportPlatformError("Cannot create the folder \"%s\": %s", part.c_str(), std::strerror(errno));
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    // EEXIST is also what mkdir reports for an ordinary file, so the last part is checked to be a
    // folder.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        ReportPlatformError("Cannot create the folder \"%s\": a file is in the way", path.c_str());
        return false;
    }
    return true;
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size)
{
    size_t slash = path.rfind('/');
    // For "/x" the folder is "/", not an empty string.
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        ReportPlatformError("Cannot write \"%s\": no file name", path.c_str());
        return false;
    }
    // The temporary file sits in the target's folder because rename replaces atomically only
    // within one file system.
    std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." + name +
                            kTemporaryMark + "XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        ReportPlatformError("Cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // mkstemp makes the file private; a replaced file keeps ordinary rights.
    ::fchmod(fd, 0644);
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on incomplete content.
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size) && ::fsync(fd) == 0;
    // Saved at once, since close and unlink can change errno before the report.
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        ReportPlatformError("Cannot write \"%s\": %s", path.c_str(), std::strerror(error));
        return false;
    }
    // A hook that returns false ends the call with the target untouched and the temporary file
    // left in place.
    if (g_replaceHook != nullptr && !g_replaceHook(temporary.c_str())) {
        ReportPlatformError("Cannot write \"%s\": stopped before the rename", path.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        ReportPlatformError("Cannot write \"%s\": %s", path.c_str(), std::strerror(error));
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

void SetReplaceHook(ReplaceHook hook)
{
    g_replaceHook = hook;
}

// Takes a bare file name, not a path: ".save.dat.tmp-Ab12Cd" matches, while "save.dat.tmp-Ab12Cd"
// lacks the leading dot and does not.
bool IsReplaceTemporary(const std::string& fileName)
{
    return !fileName.empty() && fileName[0] == '.' && fileName.find(kTemporaryMark) != std::string::npos;
}
