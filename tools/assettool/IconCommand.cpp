// "assettool icon SIZE OUT.png": the program's icon as a PNG picture of
// SIZE x SIZE pixels with alpha, for the desktop. "OUT.ico" (SIZE up to
// 256) gives the same picture as a Windows icon file, which holds it as PNG.
#include "tools/assettool/Commands.h"
#include "tools/assettool/generate/GamePictures.h"
#include "tools/assettool/generate/PngEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool EndsWith(const char* text, const char* tail)
{
    const size_t length = std::strlen(text);
    const size_t tailLength = std::strlen(tail);
    return length >= tailLength && std::strcmp(text + length - tailLength, tail) == 0;
}

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An icon file of one picture: its header, one directory entry and the PNG.
std::vector<uint8_t> IconFile(const std::vector<uint8_t>& png, int size)
{
    std::vector<uint8_t> out;
    PutLittle(out, 0, 2); // reserved
    PutLittle(out, 1, 2); // an icon
    PutLittle(out, 1, 2); // one picture
    out.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size)); // 0 means 256
    out.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size));
    out.push_back(0); // no palette
    out.push_back(0);
    PutLittle(out, 1, 2);  // planes
    PutLittle(out, 32, 2); // bits per pixel
    PutLittle(out, static_cast<uint32_t>(png.size()), 4);
    PutLittle(out, 6 + 16, 4); // where the picture starts
    out.insert(out.end(), png.begin(), png.end());
    return out;
}

} // namespace

int RunIcon(int argc, char** argv)
{
    const int kMaxSize = 1024;
    char* end = nullptr;
    const long size = argc == 2 ? std::strtol(argv[0], &end, 10) : 0;
    const bool icon = argc == 2 && EndsWith(argv[1], ".ico");
    if (argc != 2 || end == argv[0] || *end != 0 || size < 16 || size > (icon ? 256 : kMaxSize) || !argv[1][0]) {
        std::fprintf(stderr, "usage: assettool icon SIZE OUT.png (SIZE 16..%d) or SIZE OUT.ico (16..256)\n",
                     kMaxSize);
        return 2;
    }
    std::vector<uint8_t> png = assetgen::EncodePng(assetgen::MakeIcon(static_cast<int>(size)), true);
    if (png.empty()) {
        std::fprintf(stderr, "assettool icon: the picture could not be encoded\n");
        return 1;
    }
    if (icon)
        png = IconFile(png, static_cast<int>(size));
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "assettool icon: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "assettool icon: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
