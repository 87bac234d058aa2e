// What loading a mesh allocates, counted by this executable's own global
// operator new: the lists grow by whole multiples, so a file of thousands of
// one-record chunks allocates in proportion to its size instead of copying
// its whole list again at every chunk. An executable of its own, so that the
// counting operator new replaces nobody else's.
#include "game/formats/MeshFile.h"
#include "imaging/CMemoryStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

std::atomic<uint64_t> g_bytesAllocated{0};

void* Allocate(size_t size)
{
    g_bytesAllocated += size;
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, size_t) noexcept
{
    std::free(memory);
}

namespace {

void Append(std::vector<uint8_t>& bytes, uint32_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A .t3d file of count chunks of id, each holding one record of
// recordWords 32-bit words (a vertex: 3, a face: 4), then the end chunk.
std::vector<uint8_t> OneRecordChunks(uint16_t id, uint32_t recordWords, uint32_t count)
{
    std::vector<uint8_t> bytes;
    Append(bytes, 0xABCD, 2);
    Append(bytes, 0, 4);
    Append(bytes, 0, 4);
    for (uint32_t i = 0; i < count; ++i) {
        Append(bytes, id, 2);
        Append(bytes, 4 + 4 * recordWords, 4);
        Append(bytes, 1, 4);
        for (uint32_t word = 0; word < recordWords; ++word)
            Append(bytes, 1, 4);
    }
    Append(bytes, 0xFFFF, 2);
    Append(bytes, 0, 4);
    return bytes;
}

} // namespace

TEST(MeshLoadCost, ManySmallChunksAllocateInProportionToTheFile)
{
    struct Case {
        const char* what;
        uint16_t id;
        uint32_t recordWords;
    };
    const Case cases[] = {{"faces", 0xA300, 4}, {"vertices", 0xA200, 3}};
    const uint32_t count = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = OneRecordChunks(c.id, c.recordWords, count);
        CMemoryStream stream(bytes.data(), bytes.size());
        const uint64_t before = g_bytesAllocated;
        std::unique_ptr<MeshData> mesh(LoadMeshStream(stream));
        const uint64_t allocated = g_bytesAllocated - before;
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(c.id == 0xA300 ? mesh->faces.size() : mesh->vertices.size(), count);
        // A face record takes 100 bytes in memory for 26 in the file, a
        // vertex 16 for 22; a list that doubles allocates at most twice its
        // final size once more. Room for each chunk alone would allocate
        // count * count / 2 records: hundreds of megabytes here.
        EXPECT_LT(allocated, 32 * bytes.size()) << allocated << " bytes allocated for a file of " << bytes.size();
    }
}
