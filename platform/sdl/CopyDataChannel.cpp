// WM_COPYDATA between processes. A window with a title listens on a
// Unix-domain socket named after its title in a private per-user folder; the
// sender connects, sends one request and waits for the answer:
//   request  u32 magic, u32 cbData, u64 dwData, u64 wParam, cbData bytes
//   answer   i64 LRESULT
// Beside each socket a file "<socket>.class" names the window's class.
// Only peers of the same user are served (the folder is private and the
// receiver checks the peer's credentials). Its complaints go to stderr: the
// log channels themselves travel through this code.
#include "platform/sdl/WindowSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace platform_detail {

namespace {

constexpr uint32_t kRequestMagic = 0x44434B56; // "VKCD"
constexpr uint32_t kMaxCopyBytes = 1u << 20;
constexpr int kServeTimeoutMilliseconds = 2000;
constexpr size_t kMaxClassName = 256;
// How long a window waits for the folder's lock before it gives up listening.
constexpr int kLockAttempts = 100;
constexpr long kLockPauseNanoseconds = 10 * 1000000L;

struct RequestHeader {
    uint32_t magic;
    uint32_t cbData;
    uint64_t dwData;
    uint64_t wParam;
};
static_assert(sizeof(RequestHeader) == 24);

// The folder must be ours, a real folder, and closed to everyone else.
bool CheckPrivateFolder(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        // Said once per folder: every log line would repeat it.
        static std::string reported;
        if (reported == path)
            return false;
        reported = path;
        std::fprintf(stderr,
                     "platform: %s is not a private folder of this user; window messages to other "
                     "processes are off\n",
                     path.c_str());
        return false;
    }
    return true;
}

std::string ChannelFolder(bool create)
{
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        folder = std::string(runtime) + "/varnek";
    else
        folder = "/tmp/varnek-" + std::to_string(static_cast<unsigned long>(geteuid()));
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    return CheckPrivateFolder(folder) ? folder : "";
}

// Letters, digits, '-' and '_' stay; every other byte becomes %XX. Titles too
// long for a socket path keep a prefix and a hash of the whole title.
std::string SocketPath(const std::string& folder, const char* title)
{
    std::string name;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(title); *p != 0; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '-' ||
            *p == '_') {
            name += static_cast<char>(*p);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", *p);
            name += escaped;
        }
    }
    size_t room = sizeof(sockaddr_un{}.sun_path) - 1;
    if (folder.size() + 1 + name.size() > room) {
        uint64_t hash = 1469598103934665603ull;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(title); *p != 0; ++p)
            hash = (hash ^ *p) * 1099511628211ull;
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(hash));
        size_t keep = room > folder.size() + 1 + 17 ? room - folder.size() - 1 - 17 : 0;
        name = name.substr(0, std::min<size_t>(keep, 40)) + suffix;
    }
    return folder + "/" + name;
}

bool FillAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string ClassFilePath(const std::string& socketPath)
{
    return socketPath + ".class";
}

// The class a window of another process wrote beside its socket, or "".
std::string ReadClassFile(const std::string& socketPath)
{
    int fd = open(ClassFilePath(socketPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return "";
    char text[kMaxClassName + 1];
    ssize_t got = read(fd, text, sizeof text);
    close(fd);
    if (got <= 0 || static_cast<size_t>(got) > kMaxClassName)
        return "";
    return std::string(text, static_cast<size_t>(got));
}

void WriteClassFile(const std::string& socketPath, const std::string& className)
{
    std::string path = ClassFilePath(socketPath);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    std::string name = className.substr(0, kMaxClassName);
    if (write(fd, name.data(), name.size()) != static_cast<ssize_t>(name.size()))
        std::fprintf(stderr, "platform: cannot write %s\n", path.c_str());
    close(fd);
}

// -1: cannot connect at all, 0: nobody listens (stale), 1: a listener. The
// connection is never waited for: a listener that stopped accepting and
// whose queue is full still counts as one.
int ProbeListener(const std::string& path)
{
    sockaddr_un address;
    if (!FillAddress(path, &address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int result = 1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno == ECONNREFUSED || errno == ENOENT)
            result = 0;
        else if (errno != EAGAIN && errno != EINPROGRESS)
            result = -1;
    }
    close(fd);
    return result;
}

// Creating and taking over sockets happens under a lock on the folder: a
// socket another process has bound but does not listen on yet looks left
// behind and would be taken from it. Closing the descriptor releases it.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
    {
        m_fd = open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        // A holder only binds and starts listening; one that keeps the lock
        // longer is stuck, and waiting for it would stall this process too.
        for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            timespec pause{0, kLockPauseNanoseconds};
            nanosleep(&pause, nullptr);
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

int64_t MonotonicMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until fd is ready for events; false once the deadline (monotonic
// milliseconds, negative: none) has passed. Signals do not end the wait, the
// deadline does.
bool WaitReady(int fd, short events, int64_t deadline)
{
    for (;;) {
        int wait = -1;
        if (deadline >= 0) {
            int64_t left = deadline - MonotonicMilliseconds();
            if (left <= 0)
                return false;
            wait = static_cast<int>(left);
        }
        pollfd ready{fd, events, 0};
        int result = poll(&ready, 1, wait);
        if (result > 0)
            return true; // also for an error or hang-up, which the next call reports
        if (result < 0 && errno != EINTR)
            return false;
    }
}

enum class Transfer {
    Done,
    Failed,
    TimedOut
};

// Reads or writes all bytes on a non-blocking socket before the deadline.
Transfer ReadAll(int fd, void* buffer, size_t bytes, int64_t deadline)
{
    char* p = static_cast<char*>(buffer);
    while (bytes > 0) {
        ssize_t got = recv(fd, p, bytes, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitReady(fd, POLLIN, deadline))
                return Transfer::TimedOut;
            continue;
        }
        if (got <= 0)
            return Transfer::Failed;
        p += got;
        bytes -= static_cast<size_t>(got);
    }
    return Transfer::Done;
}

Transfer WriteAll(int fd, const void* buffer, size_t bytes, int64_t deadline)
{
    const char* p = static_cast<const char*>(buffer);
    while (bytes > 0) {
        ssize_t sent = send(fd, p, bytes, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitReady(fd, POLLOUT, deadline))
                return Transfer::TimedOut;
            continue;
        }
        if (sent <= 0)
            return Transfer::Failed;
        p += sent;
        bytes -= static_cast<size_t>(sent);
    }
    return Transfer::Done;
}

// Connections whose answer did not come in time, by socket path. Their
// receiver counts as hung until that answer arrives or it ends the
// connection: a look at the connection costs no wait.
std::map<std::string, int>& LateConnections()
{
    static auto* connections = new std::map<std::string, int>;
    return *connections;
}

bool ReceiverHung(const std::string& path)
{
    auto late = LateConnections().find(path);
    if (late == LateConnections().end())
        return false;
    pollfd ready{late->second, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0)
        return true;
    close(late->second);
    LateConnections().erase(late);
    return false;
}

void KeepLateConnection(const std::string& path, int fd)
{
    auto late = LateConnections().find(path);
    if (late != LateConnections().end()) {
        close(fd); // one connection tells when the receiver is back
        return;
    }
    LateConnections()[path] = fd;
}

bool PeerIsSameUser(int fd)
{
    ucred credentials;
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
}

// One request on an accepted connection: read, hand to the window, answer.
void ServeConnection(HWND window, int fd)
{
    if (!PeerIsSameUser(fd))
        return;
    int64_t deadline = MonotonicMilliseconds() + kServeTimeoutMilliseconds;
    RequestHeader header;
    if (ReadAll(fd, &header, sizeof header, deadline) != Transfer::Done || header.magic != kRequestMagic)
        return; // a probe from FindWindowA, or not one of ours
    if (header.cbData > kMaxCopyBytes) {
        std::fprintf(stderr, "platform: WM_COPYDATA of %u bytes refused (limit %u)\n", header.cbData, kMaxCopyBytes);
        return;
    }
    std::vector<char> bytes(header.cbData);
    if (header.cbData > 0 && ReadAll(fd, bytes.data(), bytes.size(), deadline) != Transfer::Done)
        return;
    COPYDATASTRUCT data;
    data.dwData = static_cast<ULONG_PTR>(header.dwData);
    data.cbData = header.cbData;
    data.lpData = header.cbData > 0 ? bytes.data() : nullptr;
    int64_t answer =
        SendMessageA(window, WM_COPYDATA, static_cast<WPARAM>(header.wParam), reinterpret_cast<LPARAM>(&data));
    // The window procedure may have taken its time: the answer gets its own.
    WriteAll(fd, &answer, sizeof answer, MonotonicMilliseconds() + kServeTimeoutMilliseconds);
}

} // namespace

void StartListening(WindowRecord& record)
{
    if (record.listenFd >= 0 || record.title.empty())
        return;
    std::string folder = ChannelFolder(true);
    if (folder.empty())
        return;
    std::string path = SocketPath(folder, record.title.c_str());
    sockaddr_un address;
    if (!FillAddress(path, &address))
        return;
    FolderLock lock(folder);
    if (!lock.Held()) {
        std::fprintf(stderr,
                     "platform: %s/.lock stays taken; the window \"%s\" cannot be reached by other "
                     "processes\n",
                     folder.c_str(), record.title.c_str());
        return;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Left behind by a process that ended without cleaning up: take it.
        if (errno != EADDRINUSE || ProbeListener(path) != 0 || unlink(path.c_str()) != 0 ||
            bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return;
        }
    }
    chmod(path.c_str(), 0600);
    if (listen(fd, 16) != 0) {
        close(fd);
        unlink(path.c_str());
        return;
    }
    WriteClassFile(path, record.className);
    record.listenFd = fd;
    record.socketPath = path;
}

void StopListening(WindowRecord& record)
{
    if (record.listenFd < 0)
        return;
    close(record.listenFd);
    unlink(record.socketPath.c_str());
    unlink(ClassFilePath(record.socketPath).c_str());
    record.listenFd = -1;
    record.socketPath.clear();
}

bool HasListeners()
{
    for (WindowRecord* record : AllWindows()) {
        if (record->listenFd >= 0)
            return true;
    }
    return false;
}

void ServeCopyData(int waitMilliseconds)
{
    std::vector<pollfd> fds;
    std::vector<HWND> windows;
    for (WindowRecord* record : AllWindows()) {
        if (record->listenFd >= 0 && !record->destroying) {
            fds.push_back(pollfd{record->listenFd, POLLIN, 0});
            windows.push_back(record->handle);
        }
    }
    if (fds.empty())
        return;
    if (poll(fds.data(), fds.size(), waitMilliseconds) <= 0)
        return;
    for (size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0)
            continue;
        for (;;) {
            // The window may have gone while an earlier request was served.
            WindowRecord* record = FindRecord(windows[i]);
            if (record == nullptr || record->listenFd != fds[i].fd)
                break;
            int connection = accept4(record->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (connection < 0)
                break;
            ServeConnection(windows[i], connection);
            close(connection);
        }
    }
}

std::string FindPeerWindow(const char* className, const char* title)
{
    if (title == nullptr || title[0] == 0)
        return "";
    std::string folder = ChannelFolder(false);
    if (folder.empty())
        return "";
    std::string path = SocketPath(folder, title);
    // A socket of this process is one of its own windows, which the caller
    // has already looked at: a message sent to it would wait for an answer
    // that only this thread could give.
    for (WindowRecord* record : AllWindows()) {
        if (record->socketPath == path)
            return "";
    }
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return "";
    if (className != nullptr && ReadClassFile(path) != className)
        return "";
    return ProbeListener(path) == 1 ? path : "";
}

CopyDataOutcome SendCopyData(const std::string& path, WPARAM wParam, const COPYDATASTRUCT* data, int waitMilliseconds,
                             bool skipIfHung, LRESULT* answer)
{
    *answer = 0;
    if (data == nullptr || (data->cbData > 0 && data->lpData == nullptr))
        return CopyDataOutcome::Failed;
    if (ReceiverHung(path) && skipIfHung)
        return CopyDataOutcome::TimedOut;
    sockaddr_un address;
    if (!FillAddress(path, &address))
        return CopyDataOutcome::Failed;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return CopyDataOutcome::Failed;
    int64_t deadline = waitMilliseconds >= 0 ? MonotonicMilliseconds() + waitMilliseconds : -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // A full queue: the receiver has stopped accepting.
        bool queueFull = errno == EAGAIN;
        close(fd);
        return queueFull ? CopyDataOutcome::TimedOut : CopyDataOutcome::Failed;
    }
    if (!PeerIsSameUser(fd)) {
        close(fd);
        return CopyDataOutcome::Failed;
    }
    // The receiver answers once its window procedure has returned; until then
    // (or until the deadline) the call waits, as a sent message does.
    RequestHeader header{kRequestMagic, data->cbData, static_cast<uint64_t>(data->dwData),
                         static_cast<uint64_t>(wParam)};
    Transfer sent = WriteAll(fd, &header, sizeof header, deadline);
    if (sent == Transfer::Done && data->cbData > 0)
        sent = WriteAll(fd, data->lpData, data->cbData, deadline);
    if (sent != Transfer::Done) {
        // Half a request is no use to the receiver: it drops it.
        close(fd);
        return sent == Transfer::TimedOut ? CopyDataOutcome::TimedOut : CopyDataOutcome::Failed;
    }
    int64_t reply = 0;
    Transfer received = ReadAll(fd, &reply, sizeof reply, deadline);
    if (received == Transfer::TimedOut) {
        KeepLateConnection(path, fd);
        return CopyDataOutcome::TimedOut;
    }
    close(fd);
    if (received != Transfer::Done)
        return CopyDataOutcome::Failed;
    *answer = static_cast<LRESULT>(reply);
    return CopyDataOutcome::Answered;
}

} // namespace platform_detail
