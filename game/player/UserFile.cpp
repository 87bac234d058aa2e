/*
 * Reads at most the first limit bytes of a file and sorts the outcome, so that a caller can tell
 * an absent file from one that could not be read.
 */
#include "game/player/UserFile.h"

#include "imaging/CFile.h"
#include "platform/Win32Error.h"

UserFileRead ReadUserFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    CFile file;
    if (!file.Open(path.c_str(), CFile::ModeRead)) {
        // Taken at once, before another call can replace the error Open left.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? UserFileRead::Missing
                                                                              : UserFileRead::Failed;
    }
    const uint64_t size = file.GetSize();
    const uint32_t wanted = static_cast<uint32_t>(size < limit ? size : limit);
    bytes.resize(wanted);
    const uint32_t got = wanted > 0 ? file.Read(bytes.data(), wanted) : 0;
    file.Close();
    // A short read gives no bytes at all rather than part of them.
    if (got != wanted) {
        bytes.clear();
        return UserFileRead::Failed;
    }
    return UserFileRead::Read;
}
