// Basic types of the operating-system calls the framework is written against:
// on Linux the plain types and constants shared by every area of the calls the
// platform supplies on SDL2 and POSIX; on Windows the system's own declarations.
#pragma once

#ifdef _WIN32
#include "platform/windows/SystemHeaders.h"
#include "platform/SystemTypes.h"
#else

#include "platform/SystemTypes.h"

#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int64_t LONGLONG;
typedef char CHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef intptr_t LPARAM;
typedef uintptr_t WPARAM;
typedef intptr_t LRESULT;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef uint32_t COLORREF;
typedef unsigned short ATOM;
typedef short SHORT;
typedef void* HGLOBAL;
typedef void* HGDIOBJ;

// Handles of windows, modules and GDI objects: distinct opaque types so that
// they cannot be mixed up by accident.
#define VARNEK_DECLARE_HANDLE(name)                                                                                    \
    struct name##__;                                                                                                   \
    typedef name##__* name
// HWND, HINSTANCE, HMODULE, HMENU, HICON and HCURSOR come from
// platform/SystemTypes.h, as the public headers name them.
VARNEK_DECLARE_HANDLE(HDC);
VARNEK_DECLARE_HANDLE(HBRUSH);
VARNEK_DECLARE_HANDLE(HFONT);
VARNEK_DECLARE_HANDLE(HBITMAP);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

#define WINAPI
#define CALLBACK VARNEK_CALLBACK

typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER;

typedef tagPOINT POINT, *LPPOINT;
typedef tagRECT RECT, *LPRECT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#endif
