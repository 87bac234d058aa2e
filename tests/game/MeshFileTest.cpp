/*
 * Writes mesh files byte by byte in memory, loads them and checks the vertices, faces and per-face
 * data that come out. MeshBytes starts with a header and appends chunks through chained calls, so
 * the order of the calls is the order in the file. The loader's rules for damaged input are
 * checked in detail: counts and lengths in the file are bounded by the bytes present, and what was
 * read before the damage is kept. Two tests go through real files, and the last computes normals
 * and bounds on a mesh built directly.
 */
#include "game/formats/MeshFile.h"
#include "framework/Log.h"
#include "imaging/CMemoryStream.h"
#include "imaging/ShortFile.h"

#include "support/ScratchDir.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

// Builds a .t3d file in memory: header, then chunks.
class MeshBytes {
public:
    // Starts with the ten-byte header: the two-byte magic number and two zero words of four bytes.
    // Chunks begin right after it.
    MeshBytes()
    {
        Word(0xABCD);
        Dword(0);
        Dword(0);
    }
    MeshBytes& Word(uint16_t v) { return Raw(&v, 2); }
    MeshBytes& Dword(uint32_t v) { return Raw(&v, 4); }
    MeshBytes& Float(float v) { return Raw(&v, 4); }
    MeshBytes& Byte(uint8_t v) { return Raw(&v, 1); }
    // Appends bytes as they lie in memory, so numbers are written in the machine's own byte order.
    // On a little-endian machine the magic 0xABCD becomes the bytes CD AB.
    MeshBytes& Raw(const void* p, size_t n)
    {
        auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    // Chunk header with the given length; the body follows from the caller.
    MeshBytes& Chunk(uint16_t id, uint32_t length) { return Word(id).Dword(length); }
    MeshBytes& End() { return Chunk(0xFFFF, 0); }

    // The length counts the four-byte vertex count and four bytes for each number: one vertex
    // gives 4 + 12 = 16. The list must hold whole triples, as the count is rounded down.
    MeshBytes& Vertices(std::initializer_list<float> xyz)
    {
        Chunk(0xA200, static_cast<uint32_t>(4 + xyz.size() * 4)).Dword(static_cast<uint32_t>(xyz.size() / 3));
        for (float f : xyz)
            Float(f);
        return *this;
    }
    // An entry is four numbers: three vertex numbers counted from 1, then the material. One face
    // gives the length 4 + 16 = 20.
    MeshBytes& Faces(std::initializer_list<uint32_t> entries)
    {
        Chunk(0xA300, static_cast<uint32_t>(4 + entries.size() * 4)).Dword(static_cast<uint32_t>(entries.size() / 4));
        for (uint32_t v : entries)
            Dword(v);
        return *this;
    }

    // The stream reads from the builder's own bytes and ends with this call, while the returned
    // mesh belongs to the caller and lives on.
    std::unique_ptr<MeshData> Load() const
    {
        CMemoryStream stream(bytes.data(), bytes.size());
        return std::unique_ptr<MeshData>(LoadMeshStream(stream));
    }

    std::vector<uint8_t> bytes;
};

TEST(MeshFile, OnlyAnEndChunkGivesAnEmptyMesh)
{
    auto mesh = MeshBytes().End().Load();
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->vertices.empty());
    EXPECT_TRUE(mesh->faces.empty());
    EXPECT_FALSE(mesh->bounds.valid);
}

TEST(MeshFile, WrongMagicOrShortFileGivesAnEmptyMesh)
{
    MeshBytes wrong;
    // Turns the magic into 0xABAB on a little-endian machine. The valid vertex chunk added next
    // must then not be read.
    wrong.bytes[0] = 0xAB;
    wrong.Vertices({1, 2, 3}).End();
    EXPECT_TRUE(wrong.Load()->vertices.empty());
    MeshBytes oneByte;
    // Leaves half of the magic number, so not even that can be read whole.
    oneByte.bytes.resize(1);
    EXPECT_TRUE(oneByte.Load()->vertices.empty());
}

TEST(MeshFile, VerticesFacesAndPerFaceChunks)
{
    MeshBytes file;
    // The chunk lengths must match what is appended: 14 is three four-byte numbers and the two
    // letters. The zero length of the first chunk makes its successor start right behind its
    // header.
    file.Chunk(0xA000, 0)
        .Chunk(0xA100, 28)
        .Raw(std::vector<uint8_t>(28, 0x41).data(), 28)
        .Chunk(0xA600, 14)
        .Dword(1)
        .Dword(2)
        .Dword(2)
        .Byte('o')
        .Byte('b')
        .Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0})
        .Faces({1, 2, 3, 7, 3, 2, 1, 9});
    // Colour of face 1, corners 0..2.
    file.Chunk(0xF002, 13).Dword(1);
    // Three bytes a corner in the order red, green, blue. With the four-byte face number they make
    // the length 13. The file has no alpha, and the loader fills in 0xFF.
    for (uint8_t b : {0x10, 0x20, 0x30, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF})
        file.Byte(b);
    // Texture coordinates of face 2, one with a name and one without.
    file.Chunk(0xF001, 36).Dword(2);
    // The numbers alternate between u and v, so corner 1 gets 0.3 and 0.4.
    for (float f : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f})
        file.Float(f);
    // The name comes as its length and then its letters: 4 + 24 + 4 + 4 makes the 36 given above.
    file.Dword(4).Raw("t.tg", 4);
    file.Chunk(0xF006, 28).Dword(1);
    for (float f : {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f})
        file.Float(f);
    file.Chunk(0xF004, 40).Dword(2);
    for (int i = 1; i <= 9; ++i)
        file.Float(static_cast<float>(i));
    // An id the loader does not know is skipped by its length, so the end chunk behind it is still
    // found.
    file.Chunk(0xBEEF, 3).Raw("xyz", 3).End();

    auto mesh = file.Load();
    ASSERT_EQ(mesh->vertices.size(), 3u);
    EXPECT_EQ(mesh->vertices[1].x, 1.0f);
    EXPECT_EQ(mesh->vertices[2].reserved, 0u);
    ASSERT_EQ(mesh->faces.size(), 2u);

    const MeshFace& first = mesh->faces[0];
    // Vertex number 1 in the file is the first vertex.
    EXPECT_EQ(first.index[0], 0u);
    EXPECT_EQ(first.index[2], 2u);
    EXPECT_EQ(first.material, 7u);
    EXPECT_EQ(first.color[0], 0xFF102030u);
    EXPECT_EQ(first.color[1], 0xFFFF0000u);
    EXPECT_EQ(first.color[2], 0xFF0000FFu);
    EXPECT_EQ(first.u[0], 0.9f);
    EXPECT_EQ(first.v[2], 0.4f);
    EXPECT_EQ(first.reserved[1], -1);
    // No normals were given for this face, so they stay 0.
    EXPECT_EQ(first.normal[2][2], 0.0f);

    const MeshFace& second = mesh->faces[1];
    EXPECT_EQ(second.index[0], 2u);
    // A face without a colour chunk is opaque white.
    EXPECT_EQ(second.color[0], 0xFFFFFFFFu);
    EXPECT_EQ(second.u[1], 0.3f);
    EXPECT_EQ(second.v[1], 0.4f);
    EXPECT_EQ(second.normal[0][0], 1.0f);
    EXPECT_EQ(second.normal[2][2], 9.0f);
}

TEST(MeshFile, ChunkLengthDecidesWhereTheNextChunkStarts)
{
    MeshBytes file;
    // The vertex reader consumes 16 bytes; 20 more belong to the chunk.
    file.Chunk(0xA200, 36).Dword(1).Float(1).Float(2).Float(3);
    // Bytes that would be nonsense as a chunk header, so a loader that continues where the vertex
    // reader stopped would miss the next vertices.
    file.Raw(std::vector<uint8_t>(20, 0xEE).data(), 20);
    file.Vertices({4, 5, 6}).End();
    auto mesh = file.Load();
    ASSERT_EQ(mesh->vertices.size(), 2u);
    EXPECT_EQ(mesh->vertices[1].z, 6.0f);
}

TEST(MeshFile, BrokenInputStopsAtTheEndOfTheData)
{
    struct Case {
        const char* what;
        MeshBytes file;
        size_t vertices;
        size_t faces;
    };
    std::vector<Case> cases;
    {
        // The second vertex is cut after x: it is kept with y and z 0.
        Case c{"huge vertex count", {}, 2, 0};
        // The count and length claim billions of bytes, but four numbers follow: one vertex and
        // the x of a second.
        c.file.Chunk(0xA200, 0xFFFFFFF0u).Dword(0xFFFFFFFFu).Float(1).Float(2).Float(3).Float(4);
        cases.push_back(c);
    }
    {
        // A chunk that runs past the end of the file is read up to there.
        Case c{"huge face count, truncated entry", {}, 0, 2};
        // The first entry is whole and the second ends after its first vertex number.
        c.file.Chunk(0xA300, 0xFFFFFFF0u).Dword(0x7FFFFFFFu).Dword(1).Dword(2).Dword(3).Dword(0).Dword(5);
        cases.push_back(c);
    }
    {
        Case c{"chunk length wrapping the offset", {}, 1, 0};
        // 0xFFFFFFFA is -6 in 32-bit arithmetic, exactly the size of a chunk header. A wrapped sum
        // would lead back to the start of this chunk and read it for ever. Instead it runs past
        // the end, and the second vertex is not reached.
        c.file.Vertices({1, 1, 1}).Chunk(0x1234, 0xFFFFFFFAu).Vertices({2, 2, 2});
        cases.push_back(c);
    }
    {
        Case c{"no end chunk, half a header", {}, 1, 0};
        // A chunk id without its length, so no further chunk can begin.
        c.file.Vertices({1, 1, 1}).Word(0xA200);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        auto mesh = c.file.Load();
        EXPECT_EQ(mesh->vertices.size(), c.vertices) << c.what;
        EXPECT_EQ(mesh->faces.size(), c.faces) << c.what;
        // Sizes alone would not show memory reserved from a false count. The capacity must stay
        // within the number of bytes in the file.
        EXPECT_LE(mesh->faces.capacity(), c.file.bytes.size()) << c.what;
        EXPECT_LE(mesh->vertices.capacity(), c.file.bytes.size()) << c.what;
    }
    // The truncated face entry keeps what was read; the rest reads as 0 - 1.
    auto mesh = cases[1].file.Load();
    // The cut entry holds 5, which becomes 4, and then zeros. 0 - 1 wraps to the largest 32-bit
    // number, so such an index must be checked before use.
    EXPECT_EQ(mesh->faces[1].index[0], 4u);
    EXPECT_EQ(mesh->faces[1].index[1], 0xFFFFFFFFu);
}

TEST(MeshFile, RecordsAreReadOnlyFromWithinTheirChunk)
{
    // Counts larger than their chunks: two faces and one vertex fit, and the
    // chunks after them are not read as records.
    MeshBytes file;
    file.Chunk(0xA300, 4 + 2 * 16).Dword(1000);
    for (uint32_t v : {1u, 2u, 3u, 7u, 3u, 2u, 1u, 8u})
        file.Dword(v);
    // After the first vertex 11 bytes remain, one short of another. Inside the file such a rest is
    // dropped, unlike a vertex cut off by the end of the data, which is kept.
    file.Chunk(0xA200, 4 + 12 + 11).Dword(0xFFFFFFFFu).Float(1).Float(2).Float(3);
    file.Raw(std::vector<uint8_t>(11, 0x40).data(), 11);
    file.Vertices({4, 5, 6}).End();
    auto mesh = file.Load();
    ASSERT_EQ(mesh->faces.size(), 2u);
    EXPECT_EQ(mesh->faces[1].material, 8u);
    ASSERT_EQ(mesh->vertices.size(), 2u);
    EXPECT_EQ(mesh->vertices[1].x, 4.0f);

    // Back-to-back chunks that each claim a huge count and hold none: every
    // one of them once read the rest of the file, which made the mesh grow
    // with the square of the file's size.
    MeshBytes packed;
    for (int i = 0; i < 400; ++i)
        packed.Chunk(i % 2 ? 0xA300 : 0xA200, 4).Dword(0xFFFFFFFFu);
    packed.End();
    auto empty = packed.Load();
    EXPECT_TRUE(empty->faces.empty());
    EXPECT_TRUE(empty->vertices.empty());
}

TEST(MeshFile, PerFaceChunksNamingNoFaceOrTooLongANameAreIgnored)
{
    MeshBytes file;
    file.Vertices({0, 0, 0}).Faces({1, 1, 1, 0});
    // The mesh has one face, so 1 is the valid number. 0 and 2 are its neighbours, and subtracting
    // 1 from 0 wraps to a huge index.
    for (uint32_t number : {0u, 2u, 0xFFFFFFFFu}) {
        file.Chunk(0xF002, 13).Dword(number);
        for (int i = 0; i < 9; ++i)
            file.Byte(0x55);
    }
    file.Chunk(0xF001, 36).Dword(1);
    for (int i = 0; i < 6; ++i)
        file.Float(0.25f);
    file.Dword(5).Raw("abcd", 4); // one byte more than the chunk holds
    file.End();
    auto mesh = file.Load();
    ASSERT_EQ(mesh->faces.size(), 1u);
    EXPECT_EQ(mesh->faces[0].color[0], 0xFFFFFFFFu);
    // The coordinates come before the bad name length, yet they must not reach the face either:
    // the chunk is ignored as a whole.
    EXPECT_EQ(mesh->faces[0].u[0], 0.0f);
}

TEST(MeshFile, LoadFromAFileAndMissingFile)
{
    // A random number in the name keeps test runs side by side from using the same file.
    auto path = std::filesystem::temp_directory_path() / ("mesh-" + std::to_string(std::random_device{}()) + ".t3d");
    MeshBytes file;
    file.Vertices({1, 2, 3}).End();
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    std::unique_ptr<MeshData> mesh(LoadMeshFile(path.string().c_str()));
    // Removed before the checks, so a failing one leaves no file behind, and the second load finds
    // none.
    std::filesystem::remove(path);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertices.size(), 1u);
    // A file that cannot be opened gives null, whereas unusable contents give an empty mesh.
    EXPECT_EQ(LoadMeshFile(path.string().c_str()), nullptr);
}

TEST(MeshFile, AFileThatEndsEarlyIsKeptAndReported)
{
    MeshBytes whole;
    whole.Vertices({1, 2, 3, 4, 5, 6}).Faces({1, 2, 1, 0}).End();
    MeshBytes cut = whole;
    // The last six bytes are the end chunk and the four before them the face's material.
    cut.bytes.resize(whole.bytes.size() - 10); // inside the face chunk
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Running out of data is reported, an empty file and half a magic number included. A
        // complete but wrong magic number is not, because nothing was cut short.
        bool reported;
        size_t vertices;
    } cases[] = {
        {"whole", whole.bytes, false, 2},
        {"cut", cut.bytes, true, 2},
        {"empty", {}, true, 0},
        {"one byte", {0xCD}, true, 0},
        {"wrong magic", {0x12, 0x34, 0, 0}, false, 0},
    };
    ScratchDir dir;
    std::vector<std::string> heard;
    SetShortFileListener(
        [](const char* path, void* to) { static_cast<std::vector<std::string>*>(to)->push_back(path); }, &heard);
    for (const Case& c : cases) {
        // The listener stays installed across the cases, so what it heard before must go.
        heard.clear();
        std::vector<std::string> lines;
        SetLogCapture([](const char* line, void* to) { static_cast<std::vector<std::string>*>(to)->push_back(line); },
                      &lines);
        std::string path =
            dir.Put(std::string(c.what) + ".t3d", std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
        std::unique_ptr<MeshData> mesh(LoadMeshFile(path.c_str()));
        SetLogCapture(nullptr, nullptr);
        ASSERT_TRUE(mesh) << c.what;
        EXPECT_EQ(mesh->vertices.size(), c.vertices) << c.what;
        EXPECT_EQ(heard, c.reported ? std::vector<std::string>{path} : std::vector<std::string>{}) << c.what;
        EXPECT_EQ(lines.size(), c.reported ? 1u : 0u) << c.what;
        // A wrong number of lines does not stop the test above, so the list has to be checked
        // before its first line is read.
        if (c.reported && !lines.empty()) {
            EXPECT_NE(lines[0].find(path + " ended early"), std::string::npos) << lines[0];
        }
    }
    SetShortFileListener(nullptr, nullptr);
}

TEST(MeshFile, FaceNormalsFollowTheWindingAndSkipBadIndices)
{
    MeshData mesh;
    mesh.AddVertex(0, 0, 0);
    mesh.AddVertex(1, 0, 0);
    EXPECT_EQ(mesh.AddVertex(0, 1, 0), 2u);
    MeshFace face;
    mesh.AddFace(face);
    // Changing the face after adding it leaves the first one as it was: the mesh holds copies.
    face.index[2] = 3;
    // A mark that shows the skipped face keeps its old normal instead of being zeroed.
    face.normal[0][0] = 9.0f;
    EXPECT_EQ(mesh.AddFace(face), 1u);

    std::vector<std::string> lines;
    SetLogCapture([](const char* line, void* to) { static_cast<std::vector<std::string>*>(to)->push_back(line); },
                  &lines);
    ComputeFaceNormals(mesh, false);
    SetLogCapture(nullptr, nullptr);
    // Three vertices allow the indices 0 to 2, so 3 is already out of range. The valid first face
    // must not be logged.
    EXPECT_EQ(lines, std::vector<std::string>{"Vertex Index out of bounds 0,1,3 > 3\n"});
    // (p0 - p1) x (p0 - p2) = (-1,0,0) x (0,-1,0) = (0,0,1)
    for (int corner = 0; corner < 3; ++corner) {
        EXPECT_EQ(mesh.faces[0].normal[corner][2], 1.0f);
        EXPECT_EQ(mesh.faces[0].normal[corner][0], 0.0f);
    }
    EXPECT_EQ(mesh.faces[1].normal[0][0], 9.0f);
    // The flag reverses the normals, from +z to -z for the same winding.
    ComputeFaceNormals(mesh, true);
    EXPECT_EQ(mesh.faces[0].normal[1][2], -1.0f);

    mesh.ComputeBounds();
    EXPECT_TRUE(mesh.bounds.valid);
    EXPECT_EQ(mesh.bounds.max[0], 1.0f);
    EXPECT_EQ(mesh.bounds.min[2], 0.0f);
    EXPECT_EQ(mesh.bounds.corner[3][1], 1.0f);
}

} // namespace
