// Named shared memory in the manner of page-file backed file mappings, on
// POSIX shared memory. Names may hold any characters: they are made safe for
// the system (and private to the user) before they reach it. A named mapping
// lives while a handle or a view of it is open in some process; one left
// behind by a process that died is recognised and replaced. An object under
// the name that another user owns, or that others may write, is refused
// (ERROR_ACCESS_DENIED) and left where it is.
#pragma once

#include "platform/Win32Types.h"

#ifndef _WIN32

typedef size_t SIZE_T;

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// Creates the mapping name of maximumSizeHigh:maximumSizeLow bytes
// (zero-filled); file must be INVALID_HANDLE_VALUE. When the name exists
// already, returns a handle to that mapping and sets ERROR_ALREADY_EXISTS;
// otherwise the last error is ERROR_SUCCESS. A null name gives a private
// mapping. Null on failure. Close the handle with CloseHandle.
HANDLE CreateFileMappingA(HANDLE file, LPVOID attributes, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow,
                          LPCSTR name);
// A handle to the existing mapping name, or null (ERROR_FILE_NOT_FOUND, or
// ERROR_ACCESS_DENIED for a foreign object).
HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// Maps bytes of the mapping from the offset (0 bytes: to its end) and returns
// the address, null on failure. Writing needs FILE_MAP_WRITE and a mapping
// created PAGE_READWRITE.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
// Unmaps a view MapViewOfFile returned. FALSE for any other address.
BOOL UnmapViewOfFile(LPCVOID address);
#endif // _WIN32
