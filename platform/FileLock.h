/// @file
/// An advisory lock on a lock file, for programs that read, change and write
/// files another instance of them may be changing at the same moment. Every
/// FileLock that locks the same file takes its turn: other processes, and
/// other FileLock objects of the same process (the lock belongs to the open
/// file, not to the process). Only the cooperating programs are held back;
/// the files themselves stay open to anyone.
#pragma once

#include <cstdint>
#include <string>

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// Opens the lock file (creating it, empty, when it is missing) and waits
    /// up to waitMilliseconds for the lock. False, with the reason in Error()
    /// and a report, when the file cannot be opened or the lock does not come
    /// in time. Locking again first lets the held lock go.
    bool Lock(const std::string& path, unsigned waitMilliseconds = 5000);
    /// Lets the lock go and closes the file; nothing when none is held.
    void Unlock();
    bool IsHeld() const { return m_handle != -1; }
    /// Why the last Lock failed, as the system says it.
    const std::string& Error() const { return m_error; }

private:
    intptr_t m_handle = -1;
    std::string m_error;
};

/// Why a file of size bytes cannot be written into folder now, found by
/// writing one there (a temporary file, removed again): the system's reason
/// ("No space left on device", "Permission denied"), or an empty string when
/// such a write succeeds.
std::string WhyFolderRefusesWrite(const std::string& folder, size_t size);
