/*
 * Assembles the game's data files in memory as a list of names with their contents, calling the
 * makers of meshes, pictures and sounds. Meshes, sounds and two of the pictures are encoded to
 * bytes here; the other pictures stay Rasters, with a FileKind that tells WriteGameData how to
 * store them. BuildGameData takes its sounds from BuildGameSounds, so both lists agree on them.
 */
#include "tools/assettool/generate/GameData.h"

#include "tools/assettool/generate/GamePictures.h"
#include "tools/assettool/generate/GameSounds.h"
#include "tools/assettool/generate/GenMesh.h"
#include "tools/assettool/generate/PngEncoder.h"

namespace assetgen {

namespace {

GeneratedFile Bytes(const char* name, std::vector<uint8_t> bytes)
{
    GeneratedFile f;
    f.name = name;
    f.kind = FileKind::Bytes;
    f.bytes = std::move(bytes);
    return f;
}

// Leaves bytes empty; the kind decides how the pixels are encoded at writing time.
GeneratedFile Picture(const char* name, FileKind kind, Raster picture)
{
    GeneratedFile f;
    f.name = name;
    f.kind = kind;
    f.picture = std::move(picture);
    return f;
}

// Low byte first, whatever the byte order of the host: the value 54 in 4 bytes gives 36 00 00 00
// in hexadecimal.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A 32-bit bottom-up BMP whose top byte holds the alpha: the platform reads
// the window icon in this form.
std::vector<uint8_t> EncodeBmp32(const Raster& picture)
{
    const uint32_t w = static_cast<uint32_t>(picture.Width()), h = static_cast<uint32_t>(picture.Height());
    // The pixels follow the 14-byte file header and the 40-byte information header directly, as
    // there is no palette. Rows of 4-byte pixels need no padding, so 32 x 32 pixels take 4096
    // bytes and the file 4150.
    const uint32_t pixelBytes = w * h * 4, offset = 14 + 40;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLe(out, offset + pixelBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, 40, 4); // the information header
    PutLe(out, w, 4);
    // A positive height means that the bottom row is stored first, which the loop below must
    // match.
    PutLe(out, h, 4);
    PutLe(out, 1, 2);  // planes
    PutLe(out, 32, 2); // bits per pixel
    PutLe(out, 0, 4);  // no compression
    PutLe(out, pixelBytes, 4);
    PutLe(out, 2835, 4); // 72 dots per inch
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    // The test runs before the decrement, so the unsigned counter visits h - 1 down to 0, and a
    // height of 0 writes no rows. PutLe stores a pixel as blue, green, red, alpha.
    for (uint32_t row = h; row-- > 0;)
        for (uint32_t x = 0; x < w; ++x)
            PutLe(out, picture.Get(static_cast<int>(x), static_cast<int>(row)), 4);
    return out;
}

} // namespace

std::vector<GeneratedFile> BuildGameData()
{
    std::vector<GeneratedFile> files;
    files.push_back(Bytes("egg.t3d", EncodeT3D(MakeEggMesh())));
    files.push_back(Bytes("xmas.t3d", EncodeT3D(MakeTreeMesh())));
    files.push_back(Bytes("fence.t3d", EncodeT3D(MakeFenceMesh())));
    files.push_back(Bytes("rock.t3d", EncodeT3D(MakeRockMesh())));
    files.push_back(Bytes("moai.t3d", EncodeT3D(MakeMoaiMesh())));

    Raster title = MakeTitle();
    // The two pieces meet at column 256 and together span the full title, 256 + 104 = 360 columns;
    // a change of its width must be carried into these crops.
    files.push_back(Picture("title.tga", FileKind::TgaWithAlpha, title.Crop(0, 0, 256, 64)));
    files.push_back(Picture("title2.tga", FileKind::TgaWithAlpha, title.Crop(256, 0, 104, 64)));
    files.push_back(Picture("splat.tga", FileKind::TgaWithAlpha, MakeSplat()));
    files.push_back(Picture("fx.tga", FileKind::TgaWithAlpha, MakeSpark()));
    Raster eggs = MakeEggs();
    // The encoding must happen before the move on the next line, which takes the pixels out of
    // eggs.
    files.push_back(Bytes("eggs.png", EncodePng(eggs, false)));
    files.back().picture = std::move(eggs);
    files.push_back(Picture("grass.igf", FileKind::IgfOpaque, MakeGrass()));
    files.push_back(Picture("shadow.tga", FileKind::TgaWithAlpha, MakeShadow()));
    files.push_back(Picture("starh.tga", FileKind::TgaWithAlpha, MakeStar()));
    files.push_back(Picture("baveuse 3d40c.igf", FileKind::IgfOpaque, MakeBigFont()));
    files.push_back(Picture("font.tga", FileKind::TgaOpaque, MakeSmallFont()));
    // Icon resource 106 of the program.
    Raster icon = MakeIcon();
    // Same order as for the eggs: encode first, then hand the raster to the entry just added.
    files.push_back(Bytes("icon106.bmp", EncodeBmp32(icon)));
    files.back().picture = std::move(icon);

    for (GeneratedFile& sound : BuildGameSounds())
        files.push_back(std::move(sound));
    return files;
}

std::vector<GeneratedFile> BuildGameSounds()
{
    std::vector<GeneratedFile> files;
    files.push_back(Bytes("collectcoin.wav", EncodeWav(MakeCoinSound())));
    files.push_back(Bytes("roll.wav", EncodeWav(MakeRollSound())));
    files.push_back(Bytes("eggcrack.wav", EncodeWav(MakeCrackSound())));
    files.push_back(Bytes("chicken.wav", EncodeWav(MakeChickenSound())));
    files.push_back(Bytes("rooster2.wav", EncodeWav(MakeRoosterSound())));
    return files;
}

} // namespace assetgen
