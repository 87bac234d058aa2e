// Global and process-heap memory of the platform layer, on malloc.
//
// A global memory block can be freed by any module of the process (the
// program or a plug-in library), which is why containers shared with plug-ins
// take their nodes from here. The handle of a block is also its address:
// GlobalLock returns the handle itself and only counts the locks.
#pragma once

#include "platform/Win32Types.h"

#ifndef _WIN32

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define HEAP_ZERO_MEMORY 0x00000008

// Allocates bytes (0 allowed); GMEM_ZEROINIT clears them. Null on failure.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// Resizes a block, keeping its contents (new bytes are cleared with
// GMEM_ZEROINIT). Returns the new handle, null on failure (the old block
// then stays valid).
HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, UINT flags);
// Frees a block. Returns null on success, the handle when it is not a block
// of GlobalAlloc (which is then left alone).
HGLOBAL GlobalFree(HGLOBAL block);
// Address of the block's bytes (the handle itself); counts a lock. Null for
// a handle that is not a block.
LPVOID GlobalLock(HGLOBAL block);
// Releases one lock. Returns TRUE while locks remain, FALSE when none do.
BOOL GlobalUnlock(HGLOBAL block);
// Size in bytes as requested; 0 for a handle that is not a block.
size_t GlobalSize(HGLOBAL block);

// The process heap: the same allocator, through the heap calls.
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
#endif // _WIN32
