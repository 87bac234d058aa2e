#include "platform/Win32Mapping.h"

#include "platform/Win32Error.h"
#include "platform/Win32Handle.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every shared object starts with this header, so that a mapping left
// behind by a dead process (POSIX shared memory outlives its users) is
// recognised instead of handing out its stale contents.
struct MappingHeader {
    uint64_t magic;
    uint64_t creatorStartTime;
    int64_t creatorPid;
    uint64_t size; // bytes after the header
    uint8_t padding[32];
};
static_assert(sizeof(MappingHeader) == 64, "the view starts 64 bytes into the object");

const uint64_t kMappingMagic = 0x50414d4b454e5256ull;

// Start time of a process in clock ticks since boot, 0 when it is gone.
uint64_t ProcessStartTime(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return 0;
    char text[1024];
    size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = 0;
    // The command name in parentheses may hold blanks: count fields after it.
    const char* p = std::strrchr(text, ')');
    if (p == nullptr)
        return 0;
    int field = 2;
    while (*p != 0 && field < 22) {
        if (*p == ' ')
            ++field;
        ++p;
    }
    return field == 22 ? std::strtoull(p, nullptr, 10) : 0;
}

bool CreatorAlive(const MappingHeader& header)
{
    if (header.creatorPid <= 0)
        return false;
    pid_t pid = static_cast<pid_t>(header.creatorPid);
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    return ProcessStartTime(pid) == header.creatorStartTime;
}

std::string SystemName(const char* name)
{
    std::string result = "/varnek." + std::to_string(static_cast<unsigned>(getuid())) + ".";
    for (const char* p = name; *p != 0 && result.size() < 200; ++p) {
        char c = *p;
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
        result += safe ? c : '_';
    }
    return result;
}

// Names this process created, with the number of its handles open on each:
// the object leaves the system with the last of them.
std::mutex& NameLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, int>& CreatedNames()
{
    static auto* names = new std::map<std::string, int>();
    return *names;
}

class FileMapping : public KernelObject {
public:
    ~FileMapping() override
    {
        if (fd >= 0)
            close(fd);
        if (counted) {
            std::lock_guard<std::mutex> guard(NameLock());
            auto it = CreatedNames().find(systemName);
            if (it != CreatedNames().end() && --it->second == 0) {
                shm_unlink(systemName.c_str());
                CreatedNames().erase(it);
            }
        }
    }

    // Counts this handle when the name is one this process created.
    void CountIfCreatedHere(bool created)
    {
        std::lock_guard<std::mutex> guard(NameLock());
        if (created) {
            CreatedNames()[systemName] = 1;
            counted = true;
            return;
        }
        auto it = CreatedNames().find(systemName);
        if (it != CreatedNames().end()) {
            ++it->second;
            counted = true;
        }
    }

    int fd = -1;
    uint64_t size = 0;
    bool writable = false;
    bool counted = false;
    std::string systemName;
};

struct View {
    void* base;
    size_t length;
};

std::mutex& ViewLock()
{
    static std::mutex lock;
    return lock;
}

std::map<const void*, View>& Views()
{
    static auto* views = new std::map<const void*, View>();
    return *views;
}

// What OpenExisting found under a name.
enum class Existing {
    Opened,
    None,
    Foreign
};

// An object that is not this user's own or that others may write was not
// made by a process of this user (they create theirs 0600): its contents
// are someone else's choice.
bool Trusted(const struct stat& info)
{
    return info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// Opens an existing object; a stale one is removed, a foreign one is left
// alone and refused.
Existing OpenExisting(const std::string& systemName, bool writable, MappingHeader* header, int* opened)
{
    *opened = -1;
    int fd = shm_open(systemName.c_str(), writable ? O_RDWR : O_RDONLY, 0600);
    if (fd < 0)
        return Existing::None;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        close(fd);
        return Existing::None;
    }
    if (!Trusted(info)) {
        close(fd);
        return Existing::Foreign;
    }
    bool complete = static_cast<size_t>(info.st_size) >= sizeof(MappingHeader) &&
                    pread(fd, header, sizeof *header, 0) == static_cast<ssize_t>(sizeof *header) &&
                    header->magic == kMappingMagic &&
                    header->size <= static_cast<uint64_t>(info.st_size) - sizeof(MappingHeader);
    if (complete && CreatorAlive(*header)) {
        *opened = fd;
        return Existing::Opened;
    }
    close(fd);
    // An object without its header may be one another process is creating
    // this very moment: only an old one counts as left behind.
    if (complete || time(nullptr) - info.st_mtime > 10)
        shm_unlink(systemName.c_str());
    return Existing::None;
}

void ReportForeign(const std::string& systemName)
{
    std::fprintf(stderr, "platform: shared memory %s belongs to another user or is open to others; refused\n",
                 systemName.c_str());
}

// Removes the objects of this user that processes left behind when they
// ended without closing their handles (a crash, a signal). Done once per
// process, before its first named mapping.
void SweepLeftovers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DIR* folder = opendir("/dev/shm");
        if (folder == nullptr)
            return;
        const std::string prefix = SystemName("").substr(1);
        while (dirent* entry = readdir(folder)) {
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
                continue;
            MappingHeader header;
            int fd = -1;
            if (OpenExisting("/" + std::string(entry->d_name), false, &header, &fd) == Existing::Opened)
                close(fd);
        }
        closedir(folder);
    });
}

HANDLE Register(FileMapping* mapping)
{
    HANDLE handle = RegisterKernelObject(mapping);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

} // namespace

HANDLE CreateFileMappingA(HANDLE file, LPVOID attributes, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow,
                          LPCSTR name)
{
    uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if (file != INVALID_HANDLE_VALUE || size == 0 || size > (1ull << 40) ||
        (protect != PAGE_READONLY && protect != PAGE_READWRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* mapping = new FileMapping();
    mapping->writable = protect == PAGE_READWRITE;
    if (name != nullptr) {
        SweepLeftovers();
        mapping->systemName = SystemName(name);
        MappingHeader header;
        int fd = -1;
        Existing existing = OpenExisting(mapping->systemName, mapping->writable, &header, &fd);
        if (existing == Existing::Foreign) {
            ReportForeign(mapping->systemName);
            delete mapping;
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        if (existing == Existing::Opened) {
            mapping->fd = fd;
            mapping->size = header.size;
            mapping->CountIfCreatedHere(false);
            SetLastError(ERROR_ALREADY_EXISTS);
            return Register(mapping);
        }
        mapping->fd = shm_open(mapping->systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    } else {
        // A private mapping: an object nobody else can name.
        char privateName[64];
        static int counter = 0;
        std::snprintf(privateName, sizeof privateName, "/varnek.private.%d.%d", static_cast<int>(getpid()), ++counter);
        mapping->fd = shm_open(privateName, O_RDWR | O_CREAT | O_EXCL, 0600);
        if (mapping->fd >= 0)
            shm_unlink(privateName);
    }
    MappingHeader header{};
    header.magic = kMappingMagic;
    header.creatorPid = getpid();
    header.creatorStartTime = ProcessStartTime(getpid());
    header.size = size;
    if (mapping->fd < 0 || ftruncate(mapping->fd, static_cast<off_t>(sizeof header + size)) != 0 ||
        pwrite(mapping->fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
        if (mapping->fd >= 0 && name != nullptr)
            shm_unlink(mapping->systemName.c_str());
        delete mapping;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    mapping->size = size;
    if (name != nullptr)
        mapping->CountIfCreatedHere(true);
    SetLastError(ERROR_SUCCESS);
    return Register(mapping);
}

HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name)
{
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* mapping = new FileMapping();
    mapping->writable = (desiredAccess & FILE_MAP_WRITE) != 0;
    MappingHeader header;
    mapping->systemName = SystemName(name);
    Existing existing = OpenExisting(mapping->systemName, mapping->writable, &header, &mapping->fd);
    if (existing != Existing::Opened) {
        if (existing == Existing::Foreign)
            ReportForeign(mapping->systemName);
        delete mapping;
        SetLastError(existing == Existing::Foreign ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    mapping->size = header.size;
    mapping->CountIfCreatedHere(false);
    return Register(mapping);
}

LPVOID MapViewOfFile(HANDLE handle, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes)
{
    auto* mapping = LookupKernelObjectAs<FileMapping>(handle);
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
    if (mapping == nullptr || (write && !mapping->writable) || offset > mapping->size ||
        bytes > mapping->size - offset) {
        SetLastError(mapping == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bytes == 0)
        bytes = static_cast<SIZE_T>(mapping->size - offset);
    // mmap wants a page-aligned file offset: map from the page that holds
    // the first byte and hand out the address inside it.
    uint64_t start = sizeof(MappingHeader) + offset;
    uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    uint64_t alignedStart = start - start % page;
    size_t length = static_cast<size_t>(start - alignedStart + bytes);
    void* base = mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, mapping->fd,
                      static_cast<off_t>(alignedStart));
    if (base == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* address = static_cast<char*>(base) + (start - alignedStart);
    std::lock_guard<std::mutex> guard(ViewLock());
    Views()[address] = View{base, length};
    return address;
}

BOOL UnmapViewOfFile(LPCVOID address)
{
    View view;
    {
        std::lock_guard<std::mutex> guard(ViewLock());
        auto it = Views().find(address);
        if (it == Views().end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        view = it->second;
        Views().erase(it);
    }
    munmap(view.base, view.length);
    return TRUE;
}
