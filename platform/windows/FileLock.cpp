/*
 * Holds an exclusive lock on the first byte of a file, and tests whether a folder takes writes.
 * Lock gives up any lock it had, opens the file and retries until the wait is used up; on success
 * the handle passes to m_handle, which Unlock and the destructor release. SystemMessage words the
 * failures of both jobs.
 */
#include "platform/FileLock.h"

#include "platform/Diagnostics.h"
#include "platform/windows/SystemHeaders.h"

#include <vector>

namespace {

// The system's words for an error code, without the line break it ends with.
std::string SystemMessage(DWORD code)
{
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
        --length;
    if (length == 0)
        return "error " + std::to_string(code);
    return std::string(text, length);
}

} // namespace

FileLock::~FileLock()
{
    Unlock();
}

bool FileLock::Lock(const std::string& path, unsigned waitMilliseconds)
{
    Unlock();
    m_error.clear();
    // Every open of the lock file is a handle of its own: two FileLock
    // objects of one process exclude each other as two processes do.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = SystemMessage(GetLastError());
        ReportPlatformError("Cannot lock \"%s\": %s", path.c_str(), m_error.c_str());
        return false;
    }
    constexpr unsigned kStepMilliseconds = 5;
    unsigned waited = 0;
    for (;;) {
        // The zeroed offset and a length of 1 name the file's first byte, which may be locked even
        // when the file is empty. Unlock must name the same range.
        OVERLAPPED whole = {};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
            m_handle = reinterpret_cast<intptr_t>(file);
            return true;
        }
        const DWORD error = GetLastError();
        // Only a lock held elsewhere is worth retrying. A wait of 12 allows tries at 0, 5, 10 and
        // 15 counted milliseconds; a wait of 0 allows one.
        if (error != ERROR_LOCK_VIOLATION || waited >= waitMilliseconds) {
            m_error = error == ERROR_LOCK_VIOLATION ? "another instance holds it" : SystemMessage(error);
            CloseHandle(file);
            ReportPlatformError("Cannot lock \"%s\": %s", path.c_str(), m_error.c_str());
            return false;
        }
        Sleep(kStepMilliseconds);
        waited += kStepMilliseconds;
    }
}

void FileLock::Unlock()
{
    // -1 means no lock is held, so a second Unlock does nothing.
    if (m_handle == -1)
        return;
    HANDLE file = reinterpret_cast<HANDLE>(m_handle);
    m_handle = -1;
    OVERLAPPED whole = {};
    UnlockFileEx(file, 0, 1, 0, &whole);
    CloseHandle(file);
}

// Returns an empty string when the folder took all the bytes, otherwise the reason. It writes real
// data, since a full disk shows only then.
std::string WhyFolderRefusesWrite(const std::string& folder, size_t size)
{
    char probe[MAX_PATH];
    // With 0 as the number this call also creates the file, so the paths below delete it.
    if (GetTempFileNameA(folder.c_str(), "wpr", 0, probe) == 0)
        return SystemMessage(GetLastError());
    HANDLE file = CreateFileA(probe, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const std::string why = SystemMessage(GetLastError());
        DeleteFileA(probe);
        return why;
    }
    std::string why;
    // A size of 150000 goes out as 65536, 65536 and 18928 bytes; a size of 0 skips the loop.
    std::vector<char> zeros(size < 65536 ? size : 65536, 0);
    for (size_t left = size; left > 0 && why.empty();) {
        const DWORD chunk = static_cast<DWORD>(left < zeros.size() ? left : zeros.size());
        DWORD written = 0;
        if (!WriteFile(file, zeros.data(), chunk, &written, nullptr))
            why = SystemMessage(GetLastError());
        else if (written == 0)
            why = "the folder takes no more bytes";
        else
            left -= written;
    }
    // Flushing brings out errors that cached writes would hide.
    if (why.empty() && !FlushFileBuffers(file))
        why = SystemMessage(GetLastError());
    CloseHandle(file);
    DeleteFileA(probe);
    return why;
}
