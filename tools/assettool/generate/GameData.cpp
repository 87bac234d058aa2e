#include "tools/assettool/generate/GameData.h"

#include "tools/assettool/generate/GameSounds.h"
#include "tools/assettool/generate/GamePictures.h"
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

GeneratedFile Picture(const char* name, FileKind kind, Raster picture)
{
    GeneratedFile f;
    f.name = name;
    f.kind = kind;
    f.picture = std::move(picture);
    return f;
}

}  // namespace

std::vector<GeneratedFile> BuildGameData()
{
    std::vector<GeneratedFile> files;
    files.push_back(Bytes("egg.t3d", EncodeT3D(MakeEggMesh())));
    files.push_back(Bytes("xmas.t3d", EncodeT3D(MakeTreeMesh())));
    files.push_back(Bytes("fence.t3d", EncodeT3D(MakeFenceMesh())));
    files.push_back(Bytes("rock.t3d", EncodeT3D(MakeRockMesh())));
    files.push_back(Bytes("moai.t3d", EncodeT3D(MakeMoaiMesh())));

    Raster title = MakeTitle();
    files.push_back(Picture("title.tga", FileKind::TgaWithAlpha, title.Crop(0, 0, 256, 64)));
    files.push_back(Picture("title2.tga", FileKind::TgaWithAlpha, title.Crop(256, 0, 104, 64)));
    files.push_back(Picture("splat.tga", FileKind::TgaWithAlpha, MakeSplat()));
    files.push_back(Picture("fx.tga", FileKind::TgaWithAlpha, MakeSpark()));
    Raster eggs = MakeEggs();
    files.push_back(Bytes("eggs.png", EncodePng(eggs, false)));
    files.back().picture = std::move(eggs);
    files.push_back(Picture("grass.igf", FileKind::IgfOpaque, MakeGrass()));
    files.push_back(Picture("shadow.tga", FileKind::TgaWithAlpha, MakeShadow()));
    files.push_back(Picture("starh.tga", FileKind::TgaWithAlpha, MakeStar()));
    files.push_back(Picture("baveuse 3d40c.igf", FileKind::IgfOpaque, MakeBigFont()));
    files.push_back(Picture("font.tga", FileKind::TgaOpaque, MakeSmallFont()));

    for (GeneratedFile& sound : BuildGameSounds()) files.push_back(std::move(sound));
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

}  // namespace assetgen
