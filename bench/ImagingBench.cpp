// Decoding 1024 x 1024 pictures with our handlers and with stb_image (and
// libpng alone for PNG), and the ConvertSelfTo pairs the renderer uses.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include "imaging/CImageLoader.h"
#include "platform/Win32Types.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times picture decoding through the program's own format handlers, stb_image and bare libpng, and
// in-place pixel conversion. One synthetic kSize x kSize picture is written once in several
// formats by TestFiles, and the decoders then read those files by path, so their times include
// file access. The run-length TGA and BMP files come from the small encoders here, the PNG from
// libpng and the rest from the handlers' Save. Convert needs no files and fills its own source.
// Rates are in pixels per second.
constexpr int kSize = 1024;

// A picture with smooth areas, hard edges and flat runs, like the game's.
BYTE Channel(int x, int y, int c)
{
    // The block at the origin is flat with channel values 20, 60 and 100. Along a row, one block
    // in three is flat.
    if (((x / 64) + (y / 64)) % 3 == 0)
        return BYTE(40 * c + 20); // flat blocks: runs for the RLE forms
    // The cast wraps at 256, which gives the hard edges: channel 0 reaches (1023 + 3069) / 8 = 511
    // in the far corner and is stored as 255.
    return BYTE((x * (c + 1) + y * (3 - c)) / 8);
}

// Separate members let a benchmark name its file by a pointer to member, such as &Files::tgaRle,
// before the paths exist.
struct Files {
    std::string dir;
    std::string tgaRaw, tgaRle, bmp24, bmpRle8, igf, png;
};

void PutFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<BYTE> TgaRle(const CImageData& image)
{
    // The 18-byte TGA header: type 10 is run-length true colour, the sizes are low byte first
    // (1024 is 0x00, 0x04), and 0x20 puts the origin at the top left, which is why rows go out
    // from y = 0 down.
    std::vector<BYTE> out(18, 0);
    out[2] = 10;
    out[12] = BYTE(kSize);
    out[13] = BYTE(kSize >> 8);
    out[14] = BYTE(kSize);
    out[15] = BYTE(kSize >> 8);
    out[16] = 24;
    out[17] = 0x20;
    for (int y = 0; y < kSize; ++y) {
        const BYTE* row = image.GetRow(y);
        int x = 0;
        while (x < kSize) {
            int run = 1;
            // A packet holds at most 128 pixels, since its count has seven bits. The bound on x
            // also ends packets at the row's end.
            while (x + run < kSize && run < 128 && memcmp(row + 3 * (x + run), row + 3 * x, 3) == 0)
                ++run;
            if (run > 1) {
                // The high bit marks a run and the low bits hold its length less one: a flat
                // stretch of 64 pixels becomes 0xBF and one pixel of three bytes.
                out.push_back(BYTE(0x80 | (run - 1)));
                out.insert(out.end(), row + 3 * x, row + 3 * x + 3);
                x += run;
            } else {
                int start = x;
                // A literal packet stops before a pixel that equals its right neighbour, leaving
                // that pair to start a run packet. The last pixel of a row has no neighbour to
                // compare with and is taken as it is.
                while (x < kSize && x - start < 128 &&
                       (x + 1 >= kSize || memcmp(row + 3 * x, row + 3 * (x + 1), 3) != 0))
                    ++x;
                if (x == start)
                    ++x;
                out.push_back(BYTE(x - start - 1));
                out.insert(out.end(), row + 3 * start, row + 3 * x);
            }
        }
    }
    return out;
}

std::vector<BYTE> BmpRle8(const CImageData& indexed)
{
    std::vector<BYTE> body;
    // A BMP with a positive height stores its bottom row first.
    for (int y = kSize - 1; y >= 0; --y) {
        const BYTE* row = indexed.GetRow(y);
        int x = 0;
        while (x < kSize) {
            int run = 1;
            // The count is one byte, so longer runs are split at 255. It is never 0 here, which
            // matters because a 0 count introduces an escape code.
            while (x + run < kSize && run < 255 && row[x + run] == row[x])
                ++run;
            body.push_back(BYTE(run));
            body.push_back(row[x]);
            x += run;
        }
        // The escape 0, 0 ends a row; after the last row, 0, 1 ends the bitmap.
        body.push_back(0);
        body.push_back(0);
    }
    body.push_back(0);
    body.push_back(1);
    // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes put the pixel
    // data at offset 1078, the value stored at 10 below.
    std::vector<BYTE> out(54 + 1024, 0);
    out[0] = 'B';
    out[1] = 'M';
    // Writes the low byte first whatever the machine's order: 1024 becomes 00 04 00 00.
    auto dword = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = BYTE(v >> (8 * i));
    };
    dword(2, uint32_t(out.size() + body.size()));
    dword(10, 54 + 1024);
    dword(14, 40);
    dword(18, kSize);
    dword(22, kSize);
    out[26] = 1;
    out[28] = 8;
    // Compression 1 is BI_RLE8, which goes with the 8 bits per pixel set above.
    dword(30, 1);
    // A grey palette: index i shows as i, i, i, and the fourth byte of each entry stays 0.
    for (int i = 0; i < 256; ++i)
        out[54 + 4 * i] = out[55 + 4 * i] = out[56 + 4 * i] = BYTE(i);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void WritePng(const std::string& path, const CImageData& rgb)
{
    FILE* f = fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Tells libpng that the rows hold blue first. Without it red and blue would be swapped in the
    // file.
    png_set_bgr(png);
    png_write_info(png, info);
    for (int y = 0; y < kSize; ++y)
        png_write_row(png, rgb.GetRow(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
}

const Files& TestFiles()
{
    // A static local is initialised on the first call alone, so whichever decoding benchmark runs
    // first pays for writing the files and the others reuse them.
    static Files files = [] {
        Files f;
        f.dir = (std::filesystem::temp_directory_path() / "varnek-bench-imaging").string();
        std::filesystem::create_directories(f.dir);
        CImageData rgb;
        rgb.Create(kSize, kSize, R8G8B8);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb.GetRow(y)[3 * x + c] = Channel(x, y, c);
        CImageLoader* loader = GetImageLoader();
        f.tgaRaw = f.dir + "/raw.tga";
        loader->GetFormat("TGA Image")->Save(f.tgaRaw.c_str(), &rgb, nullptr);
        f.tgaRle = f.dir + "/rle.tga";
        PutFile(f.tgaRle, TgaRle(rgb));
        f.bmp24 = f.dir + "/24.bmp";
        loader->GetFormat("BMP Image")->Save(f.bmp24.c_str(), &rgb, nullptr);
        f.igf = f.dir + "/pic.igf";
        loader->GetFormat("IGF Image")->Save(f.igf.c_str(), &rgb, nullptr);
        f.png = f.dir + "/pic.png";
        WritePng(f.png, rgb);
        CImageData indexed;
        indexed.Create(kSize, kSize, Index8);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                indexed.GetRow(y)[x] = Channel(x, y, 1);
        f.bmpRle8 = f.dir + "/rle8.bmp";
        PutFile(f.bmpRle8, BmpRle8(indexed));
        return f;
    }();
    return files;
}

void Ours(benchmark::State& state, const char* handler, const std::string Files::*file)
{
    // Fetched ahead of the loop so that a first call, which writes all the files, isn't timed.
    const std::string& path = TestFiles().*file;
    CFormat* format = GetImageLoader()->GetFormat(handler);
    for (auto _ : state) {
        // The pointer owns the frame list, so freeing it counts in each pass, as freeing does for
        // stb_image.
        std::unique_ptr<ImageFrameList> frames(format->LoadFrames(path.c_str()));
        if (!frames)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(frames.get());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void Stb(benchmark::State& state, const std::string Files::*file)
{
    const std::string& path = TestFiles().*file;
    for (auto _ : state) {
        int w, h, n;
        // The final 0 keeps the file's own number of channels, so no conversion is added to the
        // decoding time.
        stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 0);
        if (!data)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(data);
        stbi_image_free(data);
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

// libpng alone: the same transformations, rows into one block.
void LibPng(benchmark::State& state)
{
    const std::string& path = TestFiles().png;
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_read_info(png, info);
        png_read_update_info(png, info);
        // Asked for after the header has been read and the info updated, because the row size
        // depends on both. A 24-bit row of 1024 pixels takes 3072 bytes.
        size_t rowBytes = png_get_rowbytes(png, info);
        std::vector<BYTE> pixels(rowBytes * kSize);
        std::vector<png_bytep> rows(kSize);
        // png_read_image wants one pointer per row; these all point into the single block, y *
        // rowBytes apart.
        for (int y = 0; y < kSize; ++y)
            rows[y] = pixels.data() + y * rowBytes;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void Convert(benchmark::State& state, int from, int to, bool useKey)
{
    CImageData source;
    source.Create(kSize, kSize, from);
    // i * 31 alone would repeat every 256 bytes; adding i >> 10 shifts the pattern by one for each
    // further 1024 bytes.
    for (uint32_t i = 0; i < source.GetDataSize(); ++i)
        source.GetData()[i] = BYTE(i * 31 + (i >> 10));
    for (auto _ : state) {
        state.PauseTiming();
        // The conversion changes the image in place, so each pass needs an untouched copy, made
        // while the clock is stopped.
        CImageData image(source);
        state.ResumeTiming();
        if (!image.ConvertSelfTo(to, 0, useKey, 0x00FF00FF))
            state.SkipWithError("no rule");
        benchmark::DoNotOptimize(image.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

} // namespace

BENCHMARK_CAPTURE(Ours, TgaRaw, "TGA Image", &Files::tgaRaw)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, TgaRaw, &Files::tgaRaw)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, TgaRle, "TGA Image", &Files::tgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, TgaRle, &Files::tgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Bmp24, "BMP Image", &Files::bmp24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, Bmp24, &Files::bmp24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, BmpRle8, "BMP Image", &Files::bmpRle8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Igf, "IGF Image", &Files::igf)->Unit(benchmark::kMillisecond);
// Has stb_image read the raw TGA with the same pixels, as a yardstick for the IGF time above.
BENCHMARK_CAPTURE(Stb, IgfAsTga, &Files::tgaRaw)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Png, "PNG Image", &Files::png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, Png, &Files::png)->Unit(benchmark::kMillisecond);
BENCHMARK(LibPng)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Convert, R8G8B8_to_A8R8G8B8, R8G8B8, A8R8G8B8, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, R8G8B8_to_A8R8G8B8_key, R8G8B8, A8R8G8B8, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, X8R8G8B8_to_A8R8G8B8_key, X8R8G8B8, A8R8G8B8, true)->Unit(benchmark::kMillisecond);
// Source and target formats are the same, so this case shows the cost of the colour key without a
// change of layout.
BENCHMARK_CAPTURE(Convert, A8R8G8B8_key, A8R8G8B8, A8R8G8B8, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, Index8_to_A8R8G8B8, Index8, A8R8G8B8, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, X1R5G5B5_to_A8R8G8B8, X1R5G5B5, A8R8G8B8, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, R8G8B8_to_R5G6B5, R8G8B8, R5G6B5, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, A8R8G8B8_to_A4R4G4B4, A8R8G8B8, A4R4G4B4, false)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
