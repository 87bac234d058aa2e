// WM_COPYDATA between processes. A window with a title listens on a
// Unix-domain socket named after its title in a private per-user folder; the
// sender connects, sends one request and waits for the answer:
//   request  u32 magic, u32 cbData, u64 dwData, u64 wParam, cbData bytes
//   answer   i64 LRESULT
// Only peers of the same user are served (the folder is private and the
// receiver checks the peer's credentials). Its complaints go to stderr: the
// log channels themselves travel through this code.
#include "platform/WindowSystem.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform_detail {

namespace {

constexpr uint32_t kRequestMagic = 0x44434B56; // "VKCD"
constexpr uint32_t kMaxCopyBytes = 1u << 20;
constexpr int kServeTimeoutSeconds = 2;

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
        std::fprintf(stderr, "platform: %s is not a private folder of this user; window messages to other "
                             "processes are off\n", path.c_str());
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

// -1: cannot connect at all, 0: nobody listens (stale), 1: a listener.
int ProbeListener(const std::string& path)
{
    sockaddr_un address;
    if (!FillAddress(path, &address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 1 : 0;
    if (result == 0 && errno != ECONNREFUSED && errno != ENOENT)
        result = -1;
    close(fd);
    return result;
}

bool ReadAll(int fd, void* buffer, size_t bytes)
{
    char* p = static_cast<char*>(buffer);
    while (bytes > 0) {
        ssize_t got = recv(fd, p, bytes, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        bytes -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, size_t bytes)
{
    const char* p = static_cast<const char*>(buffer);
    while (bytes > 0) {
        ssize_t sent = send(fd, p, bytes, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        p += sent;
        bytes -= static_cast<size_t>(sent);
    }
    return true;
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
    timeval timeout{kServeTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (!PeerIsSameUser(fd))
        return;
    RequestHeader header;
    if (!ReadAll(fd, &header, sizeof header) || header.magic != kRequestMagic)
        return; // a probe from FindWindowA, or not one of ours
    if (header.cbData > kMaxCopyBytes) {
        std::fprintf(stderr, "platform: WM_COPYDATA of %u bytes refused (limit %u)\n", header.cbData, kMaxCopyBytes);
        return;
    }
    std::vector<char> bytes(header.cbData);
    if (header.cbData > 0 && !ReadAll(fd, bytes.data(), bytes.size()))
        return;
    COPYDATASTRUCT data;
    data.dwData = static_cast<ULONG_PTR>(header.dwData);
    data.cbData = header.cbData;
    data.lpData = header.cbData > 0 ? bytes.data() : nullptr;
    int64_t answer = SendMessageA(window, WM_COPYDATA, static_cast<WPARAM>(header.wParam), reinterpret_cast<LPARAM>(&data));
    WriteAll(fd, &answer, sizeof answer);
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
    record.listenFd = fd;
    record.socketPath = path;
}

void StopListening(WindowRecord& record)
{
    if (record.listenFd < 0)
        return;
    close(record.listenFd);
    unlink(record.socketPath.c_str());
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
            int connection = accept4(record->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                break;
            ServeConnection(windows[i], connection);
            close(connection);
        }
    }
}

std::string FindPeerWindow(const char* title)
{
    if (title == nullptr || title[0] == 0)
        return "";
    std::string folder = ChannelFolder(false);
    if (folder.empty())
        return "";
    std::string path = SocketPath(folder, title);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return "";
    return ProbeListener(path) == 1 ? path : "";
}

LRESULT SendCopyData(const std::string& path, WPARAM wParam, const COPYDATASTRUCT* data)
{
    if (data == nullptr || (data->cbData > 0 && data->lpData == nullptr))
        return 0;
    sockaddr_un address;
    if (!FillAddress(path, &address))
        return 0;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    int64_t answer = 0;
    RequestHeader header{kRequestMagic, data->cbData, static_cast<uint64_t>(data->dwData), static_cast<uint64_t>(wParam)};
    // The receiver answers once its window procedure has returned; until then
    // the call waits, as a sent message does.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !PeerIsSameUser(fd) ||
        !WriteAll(fd, &header, sizeof header) || (data->cbData > 0 && !WriteAll(fd, data->lpData, data->cbData)) ||
        !ReadAll(fd, &answer, sizeof answer))
        answer = 0;
    close(fd);
    return static_cast<LRESULT>(answer);
}

} // namespace platform_detail
