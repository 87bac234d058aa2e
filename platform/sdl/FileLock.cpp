/*
 * Takes an exclusive advisory lock on a file, and tests by writing whether a folder can hold a
 * given number of bytes. The open descriptor in m_handle is the lock: Lock stores it only on
 * success, Unlock closes it, and the destructor goes through Unlock. The lock file itself stays on
 * disk. The folder test shares no state with the lock and returns its reason as text, empty when
 * the write succeeded.
 */
#include "platform/FileLock.h"

#include "platform/Diagnostics.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

FileLock::~FileLock()
{
    Unlock();
}

bool FileLock::Lock(const std::string& path, unsigned waitMilliseconds)
{
    Unlock();
    m_error.clear();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_error = std::strerror(errno);
        ReportPlatformError("Cannot lock \"%s\": %s", path.c_str(), m_error.c_str());
        return false;
    }
    // flock's lock belongs to the open file: two opens in one process
    // exclude each other as two processes do.
    constexpr unsigned kStepMilliseconds = 5;
    unsigned waited = 0;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_handle = fd;
            return true;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        // The limit is tested after each failed try, so a wait of 0 tries once, and a wait of 12
        // sleeps three times (waited 5, 10, 15) and gives up on the fourth try.
        if (error != EWOULDBLOCK || waited >= waitMilliseconds) {
            m_error = error == EWOULDBLOCK ? "another instance holds it" : std::strerror(error);
            ::close(fd);
            ReportPlatformError("Cannot lock \"%s\": %s", path.c_str(), m_error.c_str());
            return false;
        }
        timespec step = {0, static_cast<long>(kStepMilliseconds) * 1000000L};
        ::nanosleep(&step, nullptr);
        waited += kStepMilliseconds;
    }
}

void FileLock::Unlock()
{
    if (m_handle == -1)
        return;
    const int fd = static_cast<int>(m_handle);
    m_handle = -1;
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

std::string WhyFolderRefusesWrite(const std::string& folder, size_t size)
{
    std::string probe = folder + "/.write-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return std::strerror(errno);
    std::string why;
    // Written in blocks of at most 65536 bytes; a size of 0 writes nothing and only tests that a
    // file can be created.
    std::vector<char> zeros(size < 65536 ? size : 65536, 0);
    for (size_t left = size; left > 0 && why.empty();) {
        const ssize_t written = ::write(fd, zeros.data(), left < zeros.size() ? left : zeros.size());
        if (written < 0 && errno != EINTR)
            why = std::strerror(errno);
        else if (written > 0)
            left -= static_cast<size_t>(written);
    }
    // A delayed write may fail only here or at close, so both results count; the first failure is
    // the one reported.
    if (why.empty() && ::fsync(fd) != 0)
        why = std::strerror(errno);
    if (::close(fd) != 0 && why.empty())
        why = std::strerror(errno);
    ::unlink(probe.c_str());
    return why;
}
