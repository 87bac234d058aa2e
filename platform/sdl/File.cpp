/*
 * Implements Win32 file calls on POSIX descriptors. CreateFileA turns access, sharing and
 * disposition into an open, a lock and perhaps a truncation, then registers a FileObject holding
 * the descriptor; the other handle calls look that object up again and fail if the handle is not a
 * file. Names have their backslashes turned into slashes before they reach the system.
 */
#include "platform/Win32File.h"

#include "platform/Win32Error.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns its descriptor: destroying the object closes it, which also gives up the lock CreateFileA
// may have taken.
class FileObject : public KernelObject {
public:
    explicit FileObject(int fd) : m_fd(fd) {}
    ~FileObject() override { close(m_fd); }
    int Descriptor() const { return m_fd; }

private:
    int m_fd;
};

std::string HostPath(LPCSTR name)
{
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Gives -1 for a handle that is not a file, which callers must test before any system call.
int DescriptorOf(HANDLE handle)
{
    auto* file = LookupKernelObjectAs<FileObject>(handle);
    return file != nullptr ? file->Descriptor() : -1;
}

} // namespace

void PlatformPathFromName(LPCSTR name, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return;
    // Stops one short of outSize to leave room for the zero, so a long name is cut: with outSize
    // 4, "a\bcd" becomes "a/b". A null name gives an empty string.
    size_t i = 0;
    for (; name != nullptr && name[i] != 0 && i + 1 < outSize; ++i)
        out[i] = name[i] == '\\' ? '/' : name[i];
    out[i] = 0;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE)
{
    if (fileName == nullptr || fileName[0] == 0)
        return INVALID_HANDLE_VALUE;

    bool wantRead = (desiredAccess & GENERIC_READ) != 0;
    bool wantWrite = (desiredAccess & GENERIC_WRITE) != 0;
    int flags = O_CLOEXEC;
    if (wantRead && wantWrite)
        flags |= O_RDWR;
    else if (wantWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;

    // Truncation is put off instead of passing O_TRUNC, which would empty the file during the
    // open, before the lock is held.
    bool truncate = false;
    switch (creationDisposition) {
    case CREATE_NEW:
        // O_EXCL makes the open fail if the file exists, with no gap between the check and the
        // creation.
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT;
        truncate = true;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        if (!wantWrite)
            return INVALID_HANDLE_VALUE;
        truncate = true;
        break;
    default:
        return INVALID_HANDLE_VALUE;
    }

    std::string path = HostPath(fileName);
    // A FIFO would block the open until a writer (or reader) comes.
    int fd = open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        // Callers tell a missing file from one they may not read.
        SetLastError(errno == ENOENT                     ? ERROR_FILE_NOT_FOUND
                     : errno == ENOTDIR                  ? ERROR_PATH_NOT_FOUND
                     : errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED
                                                         : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    struct stat info;
    // A directory can be opened for reading with open, so it has to be turned away here.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Reads and writes wait as before; only the open did not.
    const int statusFlags = fcntl(fd, F_GETFL);
    if (statusFlags == -1 || fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) == -1) {
        close(fd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    // Lock before truncating so that a refused opener destroys nothing.
    if ((shareMode & FILE_SHARE_WRITE) == 0) {
        // Readers that share reading take a shared lock and coexist; a writer, or a reader that
        // shares nothing, needs the file alone. An opener that allows FILE_SHARE_WRITE takes no
        // lock, and flock holds back only those who also ask for one.
        bool exclusive = wantWrite || (shareMode & FILE_SHARE_READ) == 0;
        // LOCK_NB turns a conflict into an immediate failure instead of a wait. The lock belongs
        // to this open, so a second open in the same process conflicts too.
        if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            close(fd);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (truncate && ftruncate(fd, 0) != 0) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    // The name goes at once, while the data lives on until the last descriptor is closed.
    if ((flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0 && unlink(path.c_str()) != 0) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    return RegisterKernelObject(new FileObject(fd));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    int fd = DescriptorOf(file);
    if (fd < 0 || (buffer == nullptr && bytesToRead != 0))
        return FALSE;
    DWORD total = 0;
    auto* bytes = static_cast<char*>(buffer);
    // read may deliver less than asked, as from a pipe, so it is repeated until the buffer is
    // full, the input ends or an error comes.
    while (total < bytesToRead) {
        ssize_t got = read(fd, bytes + total, bytesToRead - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read before the error are still reported, as they are already in the buffer.
            if (bytesRead != nullptr)
                *bytesRead = total;
            return FALSE;
        }
        // The end of the file is a success with a short count, zero if nothing was left.
        if (got == 0)
            break;
        total += static_cast<DWORD>(got);
    }
    if (bytesRead != nullptr)
        *bytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    int fd = DescriptorOf(file);
    if (fd < 0 || (buffer == nullptr && bytesToWrite != 0))
        return FALSE;
    DWORD total = 0;
    auto* bytes = static_cast<const char*>(buffer);
    // A short write carries on from where it stopped, so success means that all bytes were taken.
    while (total < bytesToWrite) {
        ssize_t put = write(fd, bytes + total, bytesToWrite - total);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (bytesWritten != nullptr)
                *bytesWritten = total;
            return FALSE;
        }
        total += static_cast<DWORD>(put);
    }
    if (bytesWritten != nullptr)
        *bytesWritten = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod)
{
    int fd = DescriptorOf(file);
    if (fd < 0)
        return INVALID_SET_FILE_POINTER;
    int whence;
    switch (moveMethod) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the distance is a signed 32-bit value; with one the
    // two form a signed 64-bit distance.
    off_t offset = distance;
    // The low part must not be sign-extended here: a distance of -1 means 4294967295 with a high
    // part of 0, and -1 with a high part of -1.
    if (distanceHigh != nullptr)
        offset = static_cast<off_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                    static_cast<uint32_t>(distance));
    off_t position = lseek(fd, offset, whence);
    if (position < 0)
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh != nullptr)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh)
{
    int fd = DescriptorOf(file);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0)
        return INVALID_FILE_SIZE;
    // A file of 5368709120 bytes gives a high part of 1 and a low part of 1073741824.
    uint64_t size = static_cast<uint64_t>(info.st_size);
    if (fileSizeHigh != nullptr)
        *fileSizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

DWORD GetFileType(HANDLE file)
{
    int fd = DescriptorOf(file);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0)
        return FILE_TYPE_UNKNOWN;
    if (S_ISREG(info.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISCHR(info.st_mode))
        return FILE_TYPE_CHAR;
    // Sockets count as pipes.
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

BOOL FlushFileBuffers(HANDLE file)
{
    int fd = DescriptorOf(file);
    if (fd < 0)
        return FALSE;
    return fsync(fd) == 0 ? TRUE : FALSE;
}

BOOL DeleteFileA(LPCSTR fileName)
{
    if (fileName == nullptr)
        return FALSE;
    std::string path = HostPath(fileName);
    // This also works on a file that is open: only its name goes, and existing handles keep
    // reading and writing the data.
    return unlink(path.c_str()) == 0 ? TRUE : FALSE;
}
