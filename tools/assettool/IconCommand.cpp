// "assettool icon SIZE OUT.png": the program's icon as a PNG picture of
// SIZE x SIZE pixels with alpha, for the desktop.
#include "tools/assettool/Commands.h"
#include "tools/assettool/generate/GamePictures.h"
#include "tools/assettool/generate/PngEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int RunIcon(int argc, char** argv)
{
    const int kMaxSize = 1024;
    char* end = nullptr;
    const long size = argc == 2 ? std::strtol(argv[0], &end, 10) : 0;
    if (argc != 2 || end == argv[0] || *end != 0 || size < 16 || size > kMaxSize || !argv[1][0]) {
        std::fprintf(stderr, "usage: assettool icon SIZE OUT.png (SIZE 16..%d)\n", kMaxSize);
        return 2;
    }
    const std::vector<uint8_t> png = assetgen::EncodePng(assetgen::MakeIcon(static_cast<int>(size)), true);
    if (png.empty()) {
        std::fprintf(stderr, "assettool icon: the picture could not be encoded\n");
        return 1;
    }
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
