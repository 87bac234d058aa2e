// Every generated mesh, picture and font drawn by the real renderer into one
// frame, compared with the committed reference picture. The same picture is
// shown in the README (docs/contact-sheet.png). After a deliberate change to
// the data or the renderer: delete the reference, run the test, look at the
// picture it writes, and commit it with a PNG copy for the README.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "drivers/gfxdrv/GfxDriver.h"
#include "framework/IEnvironment.h"
#include "framework/plugins/Light.h"
#include "framework/plugins/RenderStates.h"
#include "framework/plugins/TextureRegion.h"
#include "game/formats/MeshFile.h"
#include "game/maths/matrix4.h"
#include "support/ReferenceImage.h"
#include "tools/assettool/generate/GameData.h"

namespace {

// Generates the game's data into a temporary folder, starts the real driver on a 640 by 480 frame
// and draws the assets in layers: lit models on a strip of road first, then sprites, then text.
// The fixture owns the folder and the driver, and its helpers turn file names into textures and
// meshes and wrap the sprite and text calls. The finished back buffer is compared once at the end,
// so a change to any asset, position or state above that point shows up as differing pixels.
constexpr int kWidth = 640, kHeight = 480;

class ContactSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two random numbers in the name keep runs that share a temporary directory out of each
        // other's data.
        std::random_device random;
        folder = ::testing::TempDir() + "quorrel-sheet-" + std::to_string(random()) + std::to_string(random());
        ASSERT_TRUE(assetgen::WriteGameData(folder));
        ASSERT_TRUE(driver.Init(kWidth, kHeight, 16, nullptr, 0, GetEnvironment()));
    }
    void TearDown() override
    {
        driver.Shutdown();
        std::filesystem::remove_all(folder);
    }

    std::string Path(const char* name) const { return folder + "/" + name; }

    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns one. A failed load is therefore reported, and the null is still
    // returned.
    Texture* LoadTexture(const char* name, uint32_t key = 0)
    {
        Texture* texture = driver.LoadTexture(Path(name).c_str(), 0, key);
        EXPECT_NE(texture, nullptr) << name;
        return texture;
    }

    // Returns 0 when the file cannot be loaded, which the caller asserts against. The loaded mesh
    // data is freed on return, so only the driver's number for the mesh remains.
    int LoadMesh(const char* name)
    {
        std::unique_ptr<MeshData> mesh(LoadMeshFile(Path(name).c_str()));
        EXPECT_TRUE(mesh) << name;
        const uint32_t format = kVertexPosition | kVertexNormal | kVertexColor | kVertexTexture;
        return mesh ? driver.CreateMesh(mesh.get(), format) : 0;
    }

    // rx, ry, rw and rh choose the part of the texture, and x, y, w and h the place and size on
    // screen; different sizes scale the picture. The region is a local that lives only for this
    // one draw.
    void Sprite(Texture* texture, int rx, int ry, int rw, int rh, int x, int y, int w, int h, uint32_t colour,
                uint32_t flags = 0)
    {
        TextureRegion region;
        region.texture = texture;
        region.x = rx;
        region.y = ry;
        region.width = rw;
        region.height = rh;
        region.flags = flags;
        region.UpdateCoordinates();
        driver.DrawSprite(x, y, &region, colour, w, h, -1, 0);
    }

    // DrawText takes a pointer to a std::string, so the literal needs a named copy that lasts
    // through the call.
    void Text(IFont* font, int x, int y, const char* text)
    {
        std::string s(text);
        driver.DrawText(font, x, y, &s, 0xFFFFFFFF, 0);
    }

    std::string folder;
    GfxDriver driver;
};

} // namespace

TEST_F(ContactSheet, EveryMeshPictureAndFontThroughTheRenderer)
{
    driver.SetRenderState(kRenderStateBackground, 0xFF4F8264, 0);
    driver.SetRenderState(kRenderStateMagnifyFilter, kFilterBilinear, 0);
    driver.SetRenderState(kRenderStateMinifyFilter, kFilterBilinear, 0);
    driver.Clear(1, 1);

    // The models on a strip of road, lit as the game lights them.
    const int32_t ambient[5] = {0, static_cast<int32_t>(0xFF808080u), 0, 0, 0};
    driver.SetAmbient(ambient);
    Light light{3, 0xFFA0A0A0, 0xFFFFFFFF, 0xFF303030, {0, 0, 0}, {0.8f, -1.0f, -3.0f}};
    driver.SetLight(0, &light);
    // The cast matters: 640 / 480 in integers is 1, while the frame's real ratio is about 1.33.
    matrix4 projection = matrix4::Perspective(45.0f, static_cast<float>(kWidth) / kHeight, 1.0f, 100.0f);
    matrix4 view = matrix4::LookAtLH({0.0f, 8.0f, 2.6f}, {0.0f, 0.0f, 0.9f}, {0.0f, -1.0f, 1.0f});
    // The road tiles are given in world coordinates, so transform 0 starts as the identity; the
    // model loop replaces it for each mesh.
    matrix4 identity = matrix4::Identity();
    driver.SetTransform(0, identity.m);
    driver.SetTransform(1, projection.m);
    driver.SetTransform(2, view.m);
    driver.SetRenderState(kRenderStateDepthOff, 0, 0);
    driver.SetBlendMode(kBlendOpaque);
    Texture* grass = LoadTexture("grass.igf");
    TextureRegion tile;
    tile.texture = grass;
    tile.width = tile.height = 32;
    tile.UpdateCoordinates();
    // Eleven columns run from x = -5.5 to 5.5 and two rows from y = -1 to 1, which centres the
    // strip under the models at x = -3.2 to 3.2.
    for (int column = 0; column < 11; ++column)
        for (int row = -1; row < 1; ++row) {
            float x0 = column - 5.5f, y0 = static_cast<float>(row);
            float a[3] = {x0, y0, 0}, b[3] = {x0 + 1, y0, 0}, c[3] = {x0, y0 + 1, 0}, d[3] = {x0 + 1, y0 + 1, 0};
            // Neighbouring tiles alternate in brightness. Column 0 in row -1 gives -1 % 2 = -1,
            // which still counts as true and picks the darker shade; column 0 in row 0 gives 0 and
            // picks white.
            driver.DrawQuad(a, b, c, d, &tile, (column + row) % 2 ? 0xFFDDDDDD : 0xFFFFFFFF, 0, 0, 0, -1);
        }
    struct Model {
        const char* file;
        float x, lift, turn;
    };
    const Model models[] = {{"egg.t3d", -3.2f, 0.4f, 0.0f},
                            {"xmas.t3d", -1.6f, 0.6f, 0.3f},
                            {"fence.t3d", 0.0f, 0.3f, 0.0f},
                            {"rock.t3d", 1.6f, 0.0f, 0.5f},
                            {"moai.t3d", 3.2f, 1.2f, 1.75f}};
    driver.SetBlendMode(kBlendAlphaTest);
    for (const Model& m : models) {
        int mesh = LoadMesh(m.file);
        ASSERT_NE(mesh, 0) << m.file;
        matrix4 world = matrix4::RotationAxis({0, 0, 1}, m.turn);
        // The position is written into the finished rotation matrix, so each model turns about its
        // own axis and is then moved along the strip and raised by its lift.
        world(3, 0) = m.x;
        world(3, 2) = m.lift;
        driver.SetTransform(0, world.m);
        driver.DrawMesh(mesh, 0, 0);
    }

    // The pictures as the game draws them.
    driver.SetBlendMode(kBlendAlphaSprite);
    Texture* title = LoadTexture("title.tga");
    Texture* title2 = LoadTexture("title2.tga");
    // The two title pictures join without a gap: the first ends at 140 + 256 = 396, where the
    // second begins. Together they are 360 pixels wide, centred on the 640-pixel frame.
    Sprite(title, 0, 0, 256, 64, 140, 6, 256, 64, 0xFFFFFFFF);
    Sprite(title2, 0, 0, 104, 64, 396, 6, 104, 64, 0xFFFFFFFF);
    driver.SetBlendMode(kBlendAlpha);
    Sprite(LoadTexture("eggs.png", 0xFFFF00FF), 0, 0, 256, 256, 6, 250, 224, 224, 0xFFFFFFFF);
    Sprite(LoadTexture("splat.tga"), 0, 0, 64, 64, 150, 78, 64, 64, 0xFFFFD000, kRegionAlphaBlend | kRegionSmooth);
    // Four copies form a 2 by 2 block, so the edges between grass tiles are visible. The last one,
    // k = 3, lands at 222 + 32 = 254, 78 + 32 = 110.
    for (int k = 0; k < 4; ++k)
        Sprite(grass, 0, 0, 32, 32, 222 + k % 2 * 32, 78 + k / 2 * 32, 32, 32, 0xFFFFFFFF);
    Sprite(LoadTexture("shadow.tga"), 0, 0, 32, 32, 294, 78, 64, 64, 0x80000000, kRegionAlphaBlend | kRegionSmooth);
    Sprite(LoadTexture("starh.tga"), 0, 0, 128, 128, 366, 78, 64, 64, 0x80808080, kRegionAlphaBlend | kRegionSmooth);
    driver.SetBlendMode(kBlendGlow);
    Sprite(LoadTexture("fx.tga"), 1, 1, 14, 14, 440, 82, 56, 56, 0xFFFFFFFF, 0x20);

    // Both fonts.
    driver.SetBlendMode(kBlendAlpha);
    IFont* big = driver.LoadFontImage(Path("baveuse 3d40c.igf").c_str(), 0xFFFF00FF);
    IFont* small = driver.LoadFont(Path("font.tga").c_str(), kFontProportional | kFontCoverage, 0xFF000000);
    // Both fonts are checked before the first Text call, since a fatal failure here ends the test
    // before a null font is drawn with.
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    // The text starts at x = 240, clear of the egg picture, which ends at 6 + 224 = 230.
    Text(big, 240, 334, "N CHOOSE ROAD");
    Text(big, 240, 366, "COINS: 42 ?!");
    Text(small, 240, 404, "Picking 50 coins will advance you to the next road.");
    Text(small, 240, 424, "Every road needs you to get one coin more.");
    Text(small, 240, 444, "Road No. 1234  @#$%&*()[]{}<>+-=/");

    // Must stay after the last draw, as it reads the back buffer directly. The comparison ignores
    // alpha, and a missing reference is written but still fails the test.
    EXPECT_TRUE(MatchesReference(driver.BackBuffer().Pixels(), kWidth, kHeight, "assets/contact_sheet"));
}
