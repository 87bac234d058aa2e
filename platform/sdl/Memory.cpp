/*
 * Hands out malloc blocks behind a 32-byte header; the pointer a caller holds is the first byte
 * after it. Later calls step back from that pointer to the header and accept the block only if its
 * magic matches, so size and lock count travel with the memory and no table is kept. The heap
 * calls wrap the same allocator, so both families share one block format.
 */
#include "platform/Win32Memory.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kBlockMagic = 0x6B6F6C4262476C47ull; // "GlGbBlok"
constexpr uint64_t kFreedMagic = 0x6465657246426C47ull;

// Sits in front of every block; 32 bytes keep the payload 16-byte aligned.
struct alignas(16) BlockHeader {
    uint64_t magic;
    size_t size;
    uint32_t locks;
    uint32_t flags;
    uint64_t reserved;
};
static_assert(sizeof(BlockHeader) == 32);

BlockHeader* HeaderOf(HGLOBAL block)
{
    if (block == nullptr || (reinterpret_cast<uintptr_t>(block) % alignof(BlockHeader)) != 0)
        return nullptr;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    return header->magic == kBlockMagic ? header : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes)
{
    // Without this test the sum below could wrap around and yield a tiny allocation for a huge
    // request.
    if (bytes > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    void* raw = std::malloc(sizeof(BlockHeader) + bytes);
    if (raw == nullptr)
        return nullptr;
    BlockHeader* header = static_cast<BlockHeader*>(raw);
    header->magic = kBlockMagic;
    header->size = bytes;
    header->locks = 0;
    header->flags = flags;
    header->reserved = 0;
    if (flags & GMEM_ZEROINIT)
        std::memset(header + 1, 0, bytes);
    return header + 1;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, UINT flags)
{
    BlockHeader* header = HeaderOf(block);
    if (header == nullptr || bytes > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    size_t oldSize = header->size;
    void* raw = std::realloc(header, sizeof(BlockHeader) + bytes);
    // A failed realloc leaves the old block valid, and it still belongs to the caller.
    if (raw == nullptr)
        return nullptr;
    header = static_cast<BlockHeader*>(raw);
    header->size = bytes;
    // Growing from 100 to 150 bytes clears bytes 100 to 149 and keeps the first 100.
    if ((flags & GMEM_ZEROINIT) && bytes > oldSize)
        std::memset(reinterpret_cast<char*>(header + 1) + oldSize, 0, bytes - oldSize);
    return header + 1;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (block == nullptr)
        return nullptr;
    BlockHeader* header = HeaderOf(block);
    // A non-null result means failure; HeapFree relies on this.
    if (header == nullptr)
        return block;
    header->magic = kFreedMagic;
    std::free(header);
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL block)
{
    BlockHeader* header = HeaderOf(block);
    if (header == nullptr)
        return nullptr;
    ++header->locks;
    return block;
}

BOOL GlobalUnlock(HGLOBAL block)
{
    BlockHeader* header = HeaderOf(block);
    if (header == nullptr || header->locks == 0)
        return FALSE;
    --header->locks;
    // After two locks the first unlock returns TRUE and the second FALSE, so FALSE also reports
    // the final release.
    return header->locks > 0 ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL block)
{
    BlockHeader* header = HeaderOf(block);
    return header ? header->size : 0;
}

HANDLE GetProcessHeap()
{
    // Only the address matters, as a non-null token for the heap calls to test.
    static int processHeap;
    return &processHeap;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes)
{
    if (heap == nullptr)
        return nullptr;
    return GlobalAlloc((flags & HEAP_ZERO_MEMORY) ? GMEM_ZEROINIT : 0, bytes);
}

BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory)
{
    if (heap == nullptr)
        return FALSE;
    if (memory == nullptr)
        return TRUE;
    return GlobalFree(memory) == nullptr ? TRUE : FALSE;
}
