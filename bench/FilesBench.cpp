// Reading meshes and tokenizing console lines.
#include "game/formats/MeshFile.h"
#include "imaging/CMemoryStream.h"
#include "imaging/Tokenizer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Builds T3D mesh bytes in memory and times loading them, from a memory stream and from a
// temporary file, then times splitting a console line into tokens. The Put helpers append values
// in the machine's own byte order, and the two builders use them to write a header and then
// chunks, each a 16-bit tag, a 32-bit payload length and the payload. The benchmarks build their
// input before the timed loop and report bytes per second.
void Put(std::vector<uint8_t>& b, const void* p, size_t n)
{
    auto* bytes = static_cast<const uint8_t*>(p);
    b.insert(b.end(), bytes, bytes + n);
}

template <typename T>
void Put(std::vector<uint8_t>& b, T value)
{
    // The callers name T because it fixes how many bytes are written: a bare 0xABCD is an int and
    // would add four bytes where the tag needs two.
    Put(b, &value, sizeof value);
}

// A grid mesh of n x n vertices with two faces per cell and colours.
std::vector<uint8_t> GridMesh(uint32_t n)
{
    std::vector<uint8_t> b;
    Put<uint16_t>(b, 0xABCD);
    Put<uint32_t>(b, 0);
    Put<uint32_t>(b, 0);
    Put<uint16_t>(b, 0xA200);
    // The length counts the payload alone: 4 bytes for the vertex count and 12 for each vertex's
    // three floats. For n = 16 that is 4 + 256 * 12 = 3076.
    Put<uint32_t>(b, 4 + n * n * 12);
    Put<uint32_t>(b, n * n);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            Put<float>(b, static_cast<float>(x));
            Put<float>(b, static_cast<float>(y));
            Put<float>(b, static_cast<float>((x * y) % 7));
        }
    // Two triangles for each of the (n - 1) x (n - 1) cells, so n = 16 gives 450 faces. It takes n
    // of at least 2 to get a face.
    uint32_t faces = 2 * (n - 1) * (n - 1);
    Put<uint16_t>(b, 0xA300);
    Put<uint32_t>(b, 4 + faces * 16);
    Put<uint32_t>(b, faces);
    for (uint32_t y = 0; y + 1 < n; ++y)
        for (uint32_t x = 0; x + 1 < n; ++x) {
            // Vertices are numbered from 1 here, hence the + 1. The first cell for n = 16 gives
            // the triangles 1, 2, 17 and 2, 18, 17, each followed by a 0 that brings the face to
            // 16 bytes.
            uint32_t i = y * n + x + 1;
            for (uint32_t v : {i, i + 1, i + n, 0u, i + 1, i + n + 1, i + n, 0u})
                Put<uint32_t>(b, v);
        }
    for (uint32_t f = 1; f <= faces; ++f) {
        Put<uint16_t>(b, 0xF002);
        // 4 bytes of face number, also counted from 1, and the nine bytes written below.
        Put<uint32_t>(b, 13);
        Put<uint32_t>(b, f);
        for (int k = 0; k < 9; ++k)
            Put<uint8_t>(b, static_cast<uint8_t>(f + k));
    }
    Put<uint16_t>(b, 0xFFFF);
    Put<uint32_t>(b, 0);
    return b;
}

void BM_LoadMesh(benchmark::State& state)
{
    std::vector<uint8_t> bytes = GridMesh(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        // A new stream each pass, so that reading starts at the first byte again.
        CMemoryStream stream(bytes.data(), bytes.size());
        std::unique_ptr<MeshData> mesh(LoadMeshStream(stream));
        ComputeFaceNormals(*mesh, false);
        benchmark::DoNotOptimize(mesh->faces.data());
    }
    // For n = 16 one pass is 18858 bytes: 10 of header, 3082 of vertices, 7210 of faces, 8550 of
    // colours and 6 for the end chunk.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadMesh)->Arg(16)->Arg(64);

// The same through a file: every typed read is one read from the system.
void BM_LoadMeshFile(benchmark::State& state)
{
    std::vector<uint8_t> bytes = GridMesh(static_cast<uint32_t>(state.range(0)));
    auto path = std::filesystem::temp_directory_path() / "bench-files-grid.t3d";
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before the first load opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (auto _ : state) {
        std::unique_ptr<MeshData> mesh(LoadMeshFile(path.string().c_str()));
        benchmark::DoNotOptimize(mesh.get());
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadMeshFile)->Arg(16);

// A file of about kilobytes KB made of back-to-back chunks of one face each
// (26 bytes a chunk), as a crafted file may be: loading grows with the
// file's size, not with its square.
std::vector<uint8_t> OneFaceChunks(uint32_t kilobytes)
{
    std::vector<uint8_t> b;
    Put<uint16_t>(b, 0xABCD);
    Put<uint32_t>(b, 0);
    Put<uint32_t>(b, 0);
    // 26 bytes are tag 2, length 4, count 4 and face 16. Rounding down, 50 KB gives 51200 / 26 =
    // 1969 chunks.
    const uint32_t chunks = kilobytes * 1024 / 26;
    for (uint32_t i = 0; i < chunks; ++i) {
        Put<uint16_t>(b, 0xA300);
        Put<uint32_t>(b, 20);
        Put<uint32_t>(b, 1);
        for (uint32_t v : {1u, 2u, 3u, 0u})
            Put<uint32_t>(b, v);
    }
    Put<uint16_t>(b, 0xFFFF);
    Put<uint32_t>(b, 0);
    return b;
}

void BM_LoadMeshOneFaceChunks(benchmark::State& state)
{
    std::vector<uint8_t> bytes = OneFaceChunks(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        CMemoryStream stream(bytes.data(), bytes.size());
        std::unique_ptr<MeshData> mesh(LoadMeshStream(stream));
        benchmark::DoNotOptimize(mesh->faces.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
// The sizes are there to be compared: with linear loading the bytes per second stay about level,
// while quadratic loading would halve them from 200 to 400.
BENCHMARK(BM_LoadMeshOneFaceChunks)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_TokenizeLine(benchmark::State& state)
{
    Tokenizer tokenizer;
    for (const char* word :
         {"set", "inc", "dec", "erase", "toggle", "quit", "help", "sound", "play", "stop", "loop", "info"})
        tokenizer.AddSymbol(word);
    // Once C++ has resolved the escapes, the quoted name holds two backslashes in a row. The line
    // also mixes a comment, a line break, a fraction and a negative number.
    std::string line = "set volume 10 // louder\r\nplay \"data\\\\coin.wav\" 1.5 x=-3;";
    for (auto _ : state) {
        std::vector<Token> tokens = tokenizer.Tokenize(line);
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_TokenizeLine);

} // namespace

BENCHMARK_MAIN();
