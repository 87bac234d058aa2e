// Files of the platform layer: the kernel32 file calls on POSIX descriptors.
// Names may use backslashes; they are turned into slashes before use.
#pragma once

#include "platform/Win32Handle.h"
#include "platform/Win32Types.h"

#ifndef _WIN32

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

#define FILE_TYPE_UNKNOWN 0u
#define FILE_TYPE_DISK 1u
#define FILE_TYPE_CHAR 2u
#define FILE_TYPE_PIPE 3u

#define INVALID_SET_FILE_POINTER (static_cast<DWORD>(-1))
#define INVALID_FILE_SIZE (static_cast<DWORD>(0xFFFFFFFF))

typedef LONG* PLONG;
typedef DWORD* LPDWORD;
typedef void* LPSECURITY_ATTRIBUTES;
struct _OVERLAPPED;
typedef _OVERLAPPED* LPOVERLAPPED;

// Share modes are honoured between openers of this machine through advisory
// locks: without FILE_SHARE_WRITE a writer excludes everybody else and a
// reader excludes writers, as on the system the framework was written for.
// Directories cannot be opened as files. Opening never waits: a named pipe
// with nobody at its other end opens at once (reading it gives what has
// been written, writing to it fails) instead of blocking until somebody
// comes. With FILE_FLAG_DELETE_ON_CLOSE the file's name is gone at once
// (the file itself when the handle closes, or the process ends), so a
// scratch file never outlives its owner.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
// Returns the low 32 bits of the new position (the high part through
// distanceHigh when given), or INVALID_SET_FILE_POINTER.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
// FILE_TYPE_DISK for a regular file, FILE_TYPE_CHAR for a device,
// FILE_TYPE_PIPE for a pipe or socket, FILE_TYPE_UNKNOWN otherwise (or for
// a handle that is no file).
DWORD GetFileType(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL DeleteFileA(LPCSTR fileName);
#endif // _WIN32

// Added by the platform layer on every system.
// Host path for a name as the framework spells it (backslashes to slashes).
// Exposed for other platform calls that take file names.
void PlatformPathFromName(LPCSTR name, char* out, size_t outSize);
