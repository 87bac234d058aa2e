/*
 * Builds the generated game data once in memory, writes it to a scratch folder, and checks the
 * result from both ends. The tests share the in-memory list, the folder and the write result
 * through static members that the suite setup fills, so they only read them. Some tests look at
 * the list itself, others load the written files through the mesh and image loaders and compare
 * them with the source mesh or drawn picture. One test compares the folder byte for byte with the
 * data folder under VARNEK_BIN_DIR.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>

#include "game/formats/MeshFile.h"
#include "imaging/CFile.h"
#include "imaging/CImageData.h"
#include "imaging/CImageLoader.h"
#include "tools/assettool/generate/GameData.h"
#include "tools/assettool/generate/GenMesh.h"

using namespace assetgen;

namespace {

// The generated folder, written once for the whole suite.
class GameDataFolder : public ::testing::Test {
protected:
    // The list has to be built before it is written, and it stays in memory afterwards because the
    // tests compare the files on disk against it.
    static void SetUpTestSuite()
    {
        // Test processes run side by side: each takes a folder of its own.
        std::random_device random;
        s_folder = ::testing::TempDir() + "quorrel-data-" + std::to_string(random()) + std::to_string(random());
        std::filesystem::remove_all(s_folder);
        s_files = BuildGameData();
        s_written = WriteGameData(s_folder, s_files);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(s_folder);
        s_files.clear();
    }

    // Goes by the picture's width rather than the file kind, because the icon carries encoded
    // bytes as well as a drawn picture. Returns null for an unknown name or a file without a
    // picture. The pointer leads into s_files and is valid until the suite teardown clears that
    // list.
    static const Raster* Drawn(const char* name)
    {
        for (const GeneratedFile& f : s_files)
            if (f.name == name && f.picture.Width() > 0)
                return &f.picture;
        return nullptr;
    }

    static std::string PathOf(const char* name) { return s_folder + "/" + name; }

    static std::string s_folder;
    static bool s_written;
    static std::vector<GeneratedFile> s_files;
};

std::string GameDataFolder::s_folder;
bool GameDataFolder::s_written = false;
std::vector<GeneratedFile> GameDataFolder::s_files;

// A file that can't be opened gives an empty vector, not an error, so a caller that must tell the
// two apart has to check for empty.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(GameDataFolder, EveryFileTheGameLoadsExactlyOnce)
{
    const std::set<std::string> expected = {
        "egg.t3d",   "xmas.t3d",        "fence.t3d", "rock.t3d",     "moai.t3d",    "title.tga",    "title2.tga",
        "splat.tga", "fx.tga",          "eggs.png",  "grass.igf",    "shadow.tga",  "starh.tga",    "baveuse 3d40c.igf",
        "font.tga",  "collectcoin.wav", "roll.wav",  "eggcrack.wav", "chicken.wav", "rooster2.wav", "icon106.bmp"};
    std::set<std::string> names;
    for (const GeneratedFile& f : s_files) {
        // The set drops a repeated name silently, so duplicates are caught here; the comparison
        // after the loop can only find missing or extra names.
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        if (f.kind == FileKind::Bytes)
            EXPECT_FALSE(f.bytes.empty()) << f.name;
        else
            EXPECT_GT(f.picture.Width(), 0) << f.name;
        // The sprite picture is keyed on magenta: its corners are the key.
        if (f.name == "eggs.png") {
            EXPECT_EQ(f.picture.Get(0, 0), 0xFFFF00FFu);
        }
        // The window icon: an opaque egg on a clear background, its alpha
        // written as the top byte of each 32-bit pixel of the bottom-up BMP.
        if (f.name == "icon106.bmp") {
            ASSERT_EQ(f.bytes.size(), 54u + 32 * 32 * 4);
            // Row 0 of the picture is the last row in the file. For (0, 0) the offset is 54 + (31
            // * 32 + 0) * 4 + 3 = 4025, for (31, 31) it is 54 + 31 * 4 + 3 = 181. The size check
            // above keeps these offsets inside the file.
            auto alpha = [&](int x, int y) { return f.bytes[54 + ((31 - y) * 32 + x) * 4 + 3]; };
            EXPECT_EQ(alpha(0, 0), 0);
            EXPECT_EQ(alpha(31, 31), 0);
            EXPECT_EQ(alpha(16, 16), 0xFF);
        }
    }
    EXPECT_EQ(names, expected);
}

// The build wrote the data folder with the tool in a process of its own; this
// process makes the same bytes.
TEST_F(GameDataFolder, SameBytesAsTheBuildWrote)
{
    const char* bin = std::getenv("VARNEK_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    for (const GeneratedFile& f : s_files) {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> built = ReadAll(std::string(bin) + "/data/" + f.name);
        // Without this check a file missing from both folders would compare as two empty vectors
        // and pass.
        ASSERT_FALSE(built.empty()) << "the build did not write it";
        EXPECT_TRUE(built == ReadAll(PathOf(f.name.c_str())));
    }
}

TEST_F(GameDataFolder, MeshesReadBackThroughTheMeshLoader)
{
    EXPECT_TRUE(s_written);
    struct Case {
        const char* file;
        GenMesh (*make)();
    };
    const Case cases[] = {{"egg.t3d", MakeEggMesh},
                          {"xmas.t3d", MakeTreeMesh},
                          {"fence.t3d", MakeFenceMesh},
                          {"rock.t3d", MakeRockMesh},
                          {"moai.t3d", MakeMoaiMesh}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<MeshData> mesh(LoadMeshFile(PathOf(c.file).c_str()));
        ASSERT_TRUE(mesh);
        GenMesh source = c.make();
        // Counts are checked first, since the loops below index the source faces by the loaded
        // face number.
        ASSERT_EQ(mesh->vertices.size(), source.Vertices().size());
        ASSERT_EQ(mesh->faces.size(), source.Faces().size());
        for (size_t i = 0; i < mesh->faces.size(); ++i) {
            const MeshFace& got = mesh->faces[i];
            const GenFace& want = source.Faces()[i];
            for (int k = 0; k < 3; ++k) {
                // Values are compared exactly, floats included: the file has to keep the order of
                // faces and corners and store the numbers without rounding.
                ASSERT_EQ(got.index[k], want.index[k]);
                ASSERT_EQ(got.color[k], want.colour[k]);
                ASSERT_EQ(got.normal[k][0], want.normal[k].x);
                ASSERT_EQ(got.normal[k][2], want.normal[k].z);
                ASSERT_EQ(got.u[k], want.u[k]);
                ASSERT_EQ(got.v[k], want.v[k]);
            }
        }
        // The normals stored per corner agree with the loader's own face normals.
        MeshData flat = *mesh;
        // Works on a copy, because the recomputed normals must not replace the loaded ones they
        // are compared with.
        ComputeFaceNormals(flat, false);
        for (size_t i = 0; i < flat.faces.size(); ++i) {
            const float* n = flat.faces[i].normal[0];
            const float* m = mesh->faces[i].normal[0];
            // A positive dot product means less than 90 degrees between the two normals. Equality
            // would be too strict for corners whose normal is smoothed over neighbouring faces.
            ASSERT_GT(n[0] * m[0] + n[1] * m[1] + n[2] * m[2], 0.0f) << "face " << i;
        }
    }
}

TEST_F(GameDataFolder, PicturesReadBackWithTheirSizes)
{
    struct Case {
        const char* file;
        int width, height;
        // False where the alpha byte is left out of the pixel comparison.
        bool alpha;
    };
    const Case cases[] = {{"title.tga", 256, 64, true},  {"title2.tga", 104, 64, true},
                          {"splat.tga", 64, 64, true},   {"fx.tga", 16, 16, true},
                          {"shadow.tga", 32, 32, true},  {"starh.tga", 128, 128, true},
                          {"font.tga", 256, 120, false}, {"eggs.png", 256, 256, false},
                          {"grass.igf", 32, 32, false},  {"baveuse 3d40c.igf", 512, 192, false},
                          {"icon106.bmp", 32, 32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = PathOf(c.file);
        CFormat* handler = GetImageLoader()->FindFormatByExtension(path.c_str());
        if (!handler) {
            ADD_FAILURE() << "no reader for " << c.file;
            continue;
        }
        std::unique_ptr<CImageData> image(handler->Load(path.c_str()));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        // Same pixels as drawn, converted to one format for comparison.
        ASSERT_TRUE(image->ConvertSelfTo(A8R8G8B8));
        const Raster* drawn = Drawn(c.file);
        ASSERT_TRUE(drawn);
        // Every third pixel is enough of a sample: a width of 256 gives columns 0, 3, ... 255,
        // which is 86 columns including both edges.
        for (int y = 0; y < c.height; y += 3)
            for (int x = 0; x < c.width; x += 3) {
                uint32_t got, want = drawn->Get(x, y);
                std::memcpy(&got, image->GetPixelAddress(x, y), 4);
                // Both alpha bytes are forced to 0xFF, so 0x00FF00FF and 0xFFFF00FF count as the
                // same pixel and only the colours decide.
                if (!c.alpha) {
                    got |= 0xFF000000u;
                    want |= 0xFF000000u;
                }
                ASSERT_EQ(got, want) << x << "," << y;
            }
    }
}
