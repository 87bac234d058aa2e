#include "drivers/gfxdrv/GfxDriver.h"
#include "drivers/gfxdrv/RowMatrix.h"

#include "framework/IEnvironment.h"
#include "framework/LogCapture.h"
#include "framework/VariableRegistry.h"
#include "framework/plugins/Light.h"
#include "framework/plugins/MeshData.h"
#include "framework/plugins/TextureRegion.h"
#include "platform/Presentation.h"
#include "support/ReferenceImage.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

namespace {

constexpr int kW = 160, kH = 120;

std::unique_ptr<CImageData> MakeImage(int w, int h, const std::function<uint32_t(int, int)>& pixel,
                                      int format = A8R8G8B8)
{
    auto image = std::make_unique<CImageData>();
    image->Create(w, h, A8R8G8B8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(image->GetRow(y))[x] = pixel(x, y);
    if (format != A8R8G8B8)
        image->ConvertSelfTo(format);
    return image;
}

uint32_t Checker(int x, int y, int size, uint32_t a, uint32_t b)
{
    return ((x / size + y / size) & 1) ? a : b;
}

using rowmatrix::LookAt;
using rowmatrix::Ortho;
using rowmatrix::Perspective;

TextureRegion Region(Texture* t, int x, int y, int w, int h, uint32_t flags = 0)
{
    TextureRegion r;
    r.texture = t;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    r.flags = flags;
    r.UpdateCoordinates();
    return r;
}

class GfxDriverTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver.Init(kW, kH, 16, nullptr, 0, GetEnvironment())); }
    void TearDown() override { driver.Shutdown(); }

    ::testing::AssertionResult Matches(const std::string& name)
    {
        return MatchesReference(driver.BackBuffer().Pixels(), kW, kH, "drivers/" + std::string(name));
    }
    void Background(uint32_t colour)
    {
        driver.SetRenderState(kRenderStateBackground, colour, 0);
        driver.Clear(1, 1);
    }
    void UseOrtho()
    {
        float m[16], id[16];
        rowmatrix::Identity(id);
        Ortho(m, kW, kH);
        driver.SetTransform(0, id);
        driver.SetTransform(1, m);
        driver.SetTransform(2, id);
    }
    // A rotated square of half-size s centred at (cx, cy) in y-up pixels.
    void RotatedQuad(float cx, float cy, float s, float degrees, const TextureRegion* region, uint32_t colour)
    {
        float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), sn = std::sin(a);
        float p[4][3];
        const float k[4][2] = {{-s, -s}, {s, -s}, {-s, s}, {s, s}};
        for (int i = 0; i < 4; ++i) {
            p[i][0] = cx + k[i][0] * c - k[i][1] * sn;
            p[i][1] = cy + k[i][0] * sn + k[i][1] * c;
            p[i][2] = 1.0f;
        }
        driver.DrawQuad(p[0], p[1], p[2], p[3], region, colour, 0, 0, 0, -1);
    }

    GfxDriver driver;
};

TEST_F(GfxDriverTest, QuadsInEachBlendMode)
{
    Background(0xFF336699);
    UseOrtho();
    Texture* checker = driver.CreateTextureFromImage(
        MakeImage(16, 16, [](int x, int y) { return Checker(x, y, 4, 0xFFFFFFFF, 0xFF202020); }).get(), nullptr, 0);
    ASSERT_NE(checker, nullptr);
    TextureRegion all = Region(checker, 0, 0, 16, 16);
    driver.SetRenderState(kRenderStateDepthOff, 1, 0);
    driver.SetBlendMode(kBlendOpaque);
    RotatedQuad(30, 60, 20, 0, &all, 0xFFFFFFFF);
    driver.SetBlendMode(kBlendAlpha);
    RotatedQuad(60, 70, 20, 30, nullptr, 0x80FF0000);
    driver.SetBlendMode(kBlendGlow);
    RotatedQuad(110, 60, 25, 45, &all, 0xFF40C040);
    driver.SetBlendMode(kBlendAlphaFill);
    driver.SetRenderState(kRenderStateMagnifyFilter, kFilterBilinear, 0);
    driver.SetRenderState(kRenderStateMinifyFilter, kFilterBilinear, 0);
    TextureRegion smooth = Region(checker, 0, 0, 16, 16, kRegionAlphaBlend | kRegionSmooth);
    RotatedQuad(130, 25, 18, -20, &smooth, 0x80808080);
    driver.SetBlendMode(kBlendAlphaSprite);
    driver.FillRect(5, 95, 60, 20, 0x80000000, 0, 0, 0, 0);
    EXPECT_TRUE(Matches("quads_blending"));
}

// A checkered floor in perspective and a red wall half sunk into it.
void DrawFloor(GfxDriver& driver)
{
    driver.SetRenderState(kRenderStateBackground, 0xFF000000, 0);
    driver.Clear(1, 1);
    float proj[16], view[16], id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Perspective(proj, 0.785398f, static_cast<float>(kW) / kH, 1.0f, 100.0f);
    // The game's world: z up, the camera behind and above looking along -y.
    const float eye[3] = {0, 6, 3}, at[3] = {0, -2, 0}, up[3] = {0, 0, 1};
    LookAt(view, eye, at, up);
    driver.SetTransform(0, id);
    driver.SetTransform(1, proj);
    driver.SetTransform(2, view);
    Texture* checker = driver.CreateTextureFromImage(
        MakeImage(32, 32, [](int x, int y) { return Checker(x, y, 8, 0xFFE0E0E0, 0xFF3060A0); }).get(), nullptr, 0);
    TextureRegion all = Region(checker, 0, 0, 32, 32);
    driver.SetRenderState(kRenderStateDepthOff, 0, 0);
    driver.SetBlendMode(kBlendOpaque);
    for (int row = 0; row < 6; ++row) {
        float y0 = 4.0f - row * 3.0f, y1 = y0 - 3.0f;
        float a[3] = {-3, y0, 0}, b[3] = {3, y0, 0}, c[3] = {-3, y1, 0}, d[3] = {3, y1, 0};
        driver.DrawQuad(a, b, c, d, &all, 0xFFFFFFFF, 0, 0, 0, -1);
    }
    // An upright red wall half sunk into the floor: the depth test hides its
    // lower half.
    driver.SetTexture(nullptr, 0);
    float w0[3] = {-1.5f, -2, 1}, w1[3] = {1.5f, -2, 1}, w2[3] = {-1.5f, -2, -1}, w3[3] = {1.5f, -2, -1};
    driver.DrawColorQuad(w0, w1, w2, w3, 0xFFC03030, 0, 0, 0);
}

TEST_F(GfxDriverTest, PerspectiveFloorWithDepth)
{
    DrawFloor(driver);
    EXPECT_TRUE(Matches("perspective_floor"));
}

// The console variable sets the drawing threads at the start of a frame;
// the frame they draw is the one one thread draws.
TEST_F(GfxDriverTest, ThreadsFollowTheConsoleVariable)
{
    VariableRegistry variables;
    ASSERT_EQ(GetEnvironment()->GetService("GlobalRegistry"), nullptr);
    GetEnvironment()->SetService("GlobalRegistry", &variables);
    EXPECT_EQ(driver.Threads(), 1);
    variables.Set(GfxDriver::kThreadsVariable, "2");
    ASSERT_TRUE(driver.BeginFrame());
    EXPECT_EQ(driver.Threads(), 2);
    DrawFloor(driver);
    driver.EndFrame();
    EXPECT_TRUE(Matches("perspective_floor"));
    variables.Set(GfxDriver::kThreadsVariable, "two");
    driver.BeginFrame();
    EXPECT_EQ(driver.Threads(), 2) << "a value that is no number changes nothing";
    variables.Set(GfxDriver::kThreadsVariable, "99");
    driver.BeginFrame();
    EXPECT_EQ(driver.Threads(), Rasterizer::kMaxThreads);
    variables.Set(GfxDriver::kThreadsVariable, "1");
    driver.BeginFrame();
    EXPECT_EQ(driver.Threads(), 1);
    GetEnvironment()->RemoveService("GlobalRegistry");
}

// A UV sphere of radius r with smooth corner normals, coloured by latitude.
MeshData Sphere(float r, int slices, int stacks, uint32_t top, uint32_t bottom)
{
    MeshData mesh;
    for (int j = 0; j <= stacks; ++j)
        for (int i = 0; i <= slices; ++i) {
            float t = 3.14159265f * j / stacks, p = 2 * 3.14159265f * i / slices;
            mesh.AddVertex(r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p), r * std::cos(t));
        }
    auto corner = [&](MeshFace& f, int k, int index) {
        const MeshVertex& v = mesh.vertices[index];
        f.index[k] = index;
        f.normal[k][0] = v.x / r;
        f.normal[k][1] = v.y / r;
        f.normal[k][2] = v.z / r;
        f.color[k] = v.z > 0 ? top : bottom;
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            int a = j * (slices + 1) + i, b = a + 1, c = a + slices + 1, d = c + 1;
            MeshFace f1, f2;
            corner(f1, 0, a);
            corner(f1, 1, c);
            corner(f1, 2, b);
            corner(f2, 0, b);
            corner(f2, 1, c);
            corner(f2, 2, d);
            mesh.AddFace(f1);
            mesh.AddFace(f2);
        }
    return mesh;
}

TEST_F(GfxDriverTest, LitMeshesWithDepth)
{
    Background(0xFF202840);
    float proj[16], view[16], world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Perspective(proj, 0.785398f, static_cast<float>(kW) / kH, 1.0f, 100.0f);
    const float eye[3] = {0, 4.5f, 3}, at[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    LookAt(view, eye, at, up);
    driver.SetTransform(1, proj);
    driver.SetTransform(2, view);
    int32_t ambient[5] = {0, static_cast<int32_t>(0xFF404040), 0, 0, 0};
    driver.SetAmbient(ambient);
    Light light{3, 0xFFA0A0A0, 0xFFFFFFFF, 0xFF303030, {0, 0, 0}, {0.8f, -1.0f, -3.0f}};
    driver.SetLight(0, &light);
    MeshData ball = Sphere(1.0f, 16, 10, 0xFFF0E0C0, 0xFFC0A080);
    MeshData shiny = Sphere(0.6f, 12, 8, 0xFFFFFF00, 0xFFFFA000);
    int plain = driver.CreateMesh(&ball, 0x152);
    int coin = driver.CreateMesh(&shiny, 0x1D2);
    ASSERT_NE(plain, 0);
    ASSERT_NE(coin, 0);
    driver.SetBlendMode(kBlendAlphaTest);
    driver.SetRenderState(kRenderStateDepthOff, 0, 0);
    driver.SetTransform(0, world);
    driver.DrawMesh(plain, 0, 0);
    world[12] = 0.9f; // intersects the first ball
    world[13] = 0.5f;
    driver.SetTransform(0, world);
    driver.DrawMesh(coin, 0, 0);
    driver.SetRenderState(kRenderStateLightingOff, 1, 0);
    world[12] = -1.6f;
    world[13] = 0.5f;
    driver.SetTransform(0, world);
    driver.DrawMesh(coin, 0, 0);
    EXPECT_TRUE(Matches("lit_meshes"));

    // A face naming a vertex that does not exist is left out, with a warning.
    MeshData broken = Sphere(1.0f, 4, 3, 0xFFFFFFFF, 0xFFFFFFFF);
    broken.faces[0].index[1] = 9999;
    ScopedLogCapture log;
    EXPECT_NE(driver.CreateMesh(&broken, 0x152), 0);
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_EQ(driver.CreateMesh(nullptr, 0x152), 0);
}

// Shutting down in the middle of a frame drawn by two threads draws what was
// recorded (a textured quad, a lit mesh, whose indices the recording reads
// from the mesh) before the textures and meshes go.
TEST_F(GfxDriverTest, ShutdownDrawsWhatWasRecordedFirst)
{
    driver.SetThreads(2);
    ASSERT_TRUE(driver.BeginFrame());
    Background(0xFF000000);
    UseOrtho();
    Texture* red =
        driver.CreateTextureFromImage(MakeImage(4, 4, [](int, int) { return 0xFFFF0000u; }).get(), nullptr, 0);
    ASSERT_NE(red, nullptr);
    TextureRegion all = Region(red, 0, 0, 4, 4);
    driver.SetRenderState(kRenderStateDepthOff, 1, 0);
    driver.SetBlendMode(kBlendOpaque);
    RotatedQuad(30, 30, 20, 0, &all, 0xFFFFFFFF);
    MeshData ball = Sphere(40.0f, 8, 6, 0xFF00FF00, 0xFF00FF00);
    const int mesh = driver.CreateMesh(&ball, 0x152);
    ASSERT_NE(mesh, 0);
    float world[16];
    rowmatrix::Identity(world);
    world[12] = 110;
    world[13] = 60;
    driver.SetTransform(0, world);
    driver.SetRenderState(kRenderStateLightingOff, 1, 0);
    driver.DrawMesh(mesh, 0, 0);
    EXPECT_EQ(driver.BackBuffer().Pixels()[(kH - 30) * kW + 30], 0xFF000000u) << "recorded, not drawn yet";
    driver.Shutdown();
    EXPECT_EQ(driver.BackBuffer().Pixels()[(kH - 30) * kW + 30], 0xFFFF0000u);
    EXPECT_EQ(driver.BackBuffer().Pixels()[(kH - 60) * kW + 110], 0xFF00FF00u);
    ASSERT_TRUE(driver.Init(kW, kH, 16, nullptr, 0, GetEnvironment()));
}

TEST_F(GfxDriverTest, SpritesMirrorScaleAndTint)
{
    Background(0xFF204020);
    // An asymmetric 8 x 8 picture: a red bar on the top, a green bar on the left.
    Texture* tex = driver.CreateTextureFromImage(MakeImage(8, 8,
                                                           [](int x, int y) -> uint32_t {
                                                               if (y < 2)
                                                                   return 0xFFFF3030;
                                                               if (x < 2)
                                                                   return 0xFF30FF30;
                                                               return (x + y) % 3 ? 0x00000000 : 0xFFFFFFFF;
                                                           })
                                                     .get(),
                                                 nullptr, 0);
    driver.SetBlendMode(kBlendAlpha);
    const uint32_t flags[4] = {0, 0x4, 0x8, 0xC};
    for (int i = 0; i < 4; ++i) {
        TextureRegion r = Region(tex, 0, 0, 8, 8, flags[i]);
        driver.DrawSprite(8 + i * 36, 8, &r, 0xFFFFFFFF, 32, 32, -1, 0);
    }
    TextureRegion r = Region(tex, 0, 0, 8, 8);
    driver.DrawSprite(8, 50, &r, 0xFFFFFFFF, -1, -1, -1, 0);   // own size
    driver.DrawSprite(24, 50, &r, 0xFF8080FF, 64, 16, -1, 0);  // stretched, tinted
    driver.DrawSprite(100, 50, &r, 0x80FFFFFF, 48, 48, -1, 0); // half transparent
    TextureRegion part = Region(tex, 0, 0, 4, 4);
    driver.DrawSprite(150, 110, &part, 0xFFFFFFFF, 20, 20, -1, 0); // runs off the surface
    EXPECT_TRUE(Matches("sprites"));
    // Spot checks that do not depend on the reference: the mirrored copies
    // put the red bar at the bottom and the green bar at the right.
    const uint32_t* p = driver.BackBuffer().Pixels();
    EXPECT_EQ(p[9 * kW + 8 + 20], 0xFFFF3030u);           // plain: top red
    EXPECT_EQ(p[39 * kW + 2 * 36 + 8 + 20], 0xFFFF3030u); // mirrored top-bottom: bottom red
    EXPECT_EQ(p[20 * kW + 36 + 8 + 31], 0xFF30FF30u);     // mirrored left-right: right green
}

TEST_F(GfxDriverTest, ClipRectLimitsDrawing)
{
    Background(0xFF000000);
    UseOrtho();
    int clip[4] = {40, 30, 80, 60};
    driver.SetClipRect(clip);
    int got[4];
    driver.GetClipRect(got);
    EXPECT_EQ(std::vector<int>(got, got + 4), std::vector<int>(clip, clip + 4));
    driver.SetBlendMode(kBlendOpaque);
    driver.FillRect(0, 0, kW, kH, 0xFF808080, 0, 0, 0, 0);
    driver.SetRenderState(kRenderStateDepthOff, 1, 0);
    RotatedQuad(80, 60, 50, 20, nullptr, 0xFFFF8000);
    IFont* font = driver.CreateDefaultFont();
    std::string text = "CLIPPED TEXT RUNS OUT";
    driver.DrawText(font, 10, 60, &text, 0xFF00FFFF, 0);
    driver.SetClipRect(nullptr);
    driver.GetClipRect(got);
    EXPECT_EQ(got[2], kW);
    EXPECT_TRUE(Matches("clip_rect"));
    const uint32_t* p = driver.BackBuffer().Pixels();
    EXPECT_EQ(p[10 * kW + 10], 0xFF000000u);
    EXPECT_EQ(p[100 * kW + 150], 0xFF000000u);
}

// A font picture of 16 x 6 cells whose glyph for character c is a block
// (c % 5) + 2 pixels wide, with a grey anti-aliased column on its right.
std::unique_ptr<CImageData> FontPicture(int cellW, int cellH, uint32_t background, uint32_t ink)
{
    return MakeImage(cellW * 16, cellH * 6, [=](int x, int y) -> uint32_t {
        int c = 32 + (y / cellH) * 16 + x / cellW;
        int cx = x % cellW, cy = y % cellH;
        int width = c == ' ' ? 0 : c % 5 + 2;
        if (cy < 2 || cy >= cellH - 2)
            return background;
        if (cx < width)
            return ((cx + cy) % 4 == 0) ? 0xFFFF8000 : ink;
        if (cx == width && width > 0)
            return 0xFF808080;
        return background;
    });
}

TEST_F(GfxDriverTest, TextInEachFontKind)
{
    ScratchDir dir;
    CFormat* tga = GetImageLoader()->GetFormat("TGA Image");
    ASSERT_NE(tga, nullptr);
    std::string small = dir.File("small.tga"), big = dir.File("big.tga");
    ASSERT_TRUE(tga->Save(small.c_str(), FontPicture(8, 10, 0xFF000000, 0xFFFFFFFF).get(), nullptr));
    ASSERT_TRUE(tga->Save(big.c_str(), FontPicture(12, 12, 0xFFFF00FF, 0xFF40A0FF).get(), nullptr));

    IFont* coverage = driver.LoadFont(small.c_str(), 0x22, 0xFF000000);
    IFont* image = driver.LoadFontImage(big.c_str(), 0xFFFF00FF);
    IFont* builtIn = driver.CreateDefaultFont();
    ASSERT_NE(coverage, nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(builtIn, nullptr);

    // Proportional advances: the block, the grey column, one spacing pixel.
    // "A" = 65: width 2 + grey -> advance 3; "B" = 66: 4; space: 8 / 3 = 2.
    EXPECT_EQ(coverage->CharSpacing(), 1);
    EXPECT_EQ(coverage->TextWidth("A"), 3);
    EXPECT_EQ(coverage->TextWidth("AB"), 3 + 1 + 4);
    EXPECT_EQ(coverage->TextWidth("A B"), 3 + 1 + 2 + 1 + 4);
    EXPECT_EQ(coverage->TextWidth("AB\nA"), 3 + 1 + 4);
    EXPECT_EQ(coverage->TextWidth(""), 0);
    EXPECT_EQ(coverage->TextHeight("A"), 10);
    EXPECT_EQ(coverage->TextHeight("A\nB"), 20);
    EXPECT_EQ(image->TextHeight(""), 12);
    EXPECT_EQ(builtIn->TextWidth("abc"), 5 * 3 + 2);

    Background(0xFF303030);
    driver.SetBlendMode(kBlendAlpha);
    std::string line = "Road No. 12 - ABC xyz";
    driver.DrawText(coverage, 4, 4, &line, 0xFFFFFFFF, 0);
    driver.DrawText(coverage, 4, 16, &line, 0xFF40FF40, 0);
    driver.DrawText(image, 4, 32, &line, 0xFFFFFFFF, 0);
    driver.DrawTextEx(image, 4, 50, &line, 0xFFFFFF00, 0xFFFF0000, 0xFF000000, 0, 0, 0, 0);
    std::string console = "SwitchRenderer gfxdrv.dll\nquit_";
    driver.DrawText(builtIn, 4, 80, &console, 0xFFFFFFFF, 0);
    std::string high = "\x80\xE4\x01"; // no glyphs: advance, draw nothing
    driver.DrawText(builtIn, 4, 100, &high, 0xFFFFFFFF, 0);
    EXPECT_TRUE(Matches("text"));
}

TEST_F(GfxDriverTest, ColourKeyAndAlphaLayer)
{
    ScratchDir dir;
    CFormat* tga = GetImageLoader()->GetFormat("TGA Image");
    std::string keyed = dir.File("keyed.tga");
    auto picture = MakeImage(
        16, 16,
        [](int x, int y) -> uint32_t { return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 40 ? 0xFFFFD020 : 0xFFFF00FF; },
        R8G8B8);
    ASSERT_TRUE(tga->Save(keyed.c_str(), picture.get(), nullptr));
    Texture* plain = driver.LoadTexture(keyed.c_str(), 0, 0);
    Texture* withKey = driver.LoadTexture(keyed.c_str(), 0, 0xFFFF00FF);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(withKey, nullptr);
    EXPECT_EQ(plain->width, 16);
    EXPECT_EQ(plain->height, 16);
    EXPECT_EQ(plain->format, static_cast<uint32_t>(X8R8G8B8));
    EXPECT_EQ(withKey->format, static_cast<uint32_t>(A8R8G8B8));

    // A colour picture with a separate alpha layer, as PNG pictures arrive.
    auto colour = MakeImage(
        32, 8, [](int x, int) { return 0xFF000000u | (x * 8u << 16) | 0x4080u; }, X8R8G8B8);
    auto alpha = std::make_unique<CImageData>();
    alpha->Create(32, 8, A8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            alpha->GetRow(y)[x] = static_cast<BYTE>(x * 8);
    Texture* layered = driver.CreateTextureFromImage(colour.get(), alpha.get(), 0);
    ASSERT_NE(layered, nullptr);
    EXPECT_EQ(layered->format, static_cast<uint32_t>(A8R8G8B8));

    Background(0xFF000000);
    driver.SetBlendMode(kBlendAlpha);
    driver.FillRect(0, 0, kW, kH / 2, 0xFF4060C0, 0, 0, 0, 0);
    TextureRegion a = Region(plain, 0, 0, 16, 16), b = Region(withKey, 0, 0, 16, 16);
    driver.DrawSprite(10, 20, &a, 0xFFFFFFFF, 48, 48, -1, 0);
    driver.DrawSprite(80, 20, &b, 0xFFFFFFFF, 48, 48, -1, 0);
    TextureRegion c = Region(layered, 0, 0, 32, 8);
    driver.DrawSprite(10, 80, &c, 0xFFFFFFFF, 140, 30, -1, 0);
    EXPECT_TRUE(Matches("colour_key_alpha"));
    const uint32_t* p = driver.BackBuffer().Pixels();
    EXPECT_EQ(p[21 * kW + 11], 0xFFFF00FFu); // unkeyed corner stays magenta
    EXPECT_EQ(p[21 * kW + 81], 0xFF4060C0u); // keyed corner shows the frame
}

TEST_F(GfxDriverTest, ScreenshotReadsBackAsTheFrame)
{
    ScratchDir dir;
    Background(0xFF102030);
    driver.SetBlendMode(kBlendAlpha);
    driver.FillRect(10, 10, 50, 40, 0xC0FF8040, 0, 0, 0, 0);
    driver.Present(0, 0);
    std::vector<uint32_t> frame(driver.BackBuffer().Pixels(), driver.BackBuffer().Pixels() + kW * kH);
    EXPECT_NE(frame[20 * kW + 20], frame[0]);
    driver.FillRect(0, 0, kW, kH, 0xFFFFFFFF, 0, 0, 0, 0); // after Present: not in the shot
    std::string path = dir.File("shot1.tga");
    driver.SaveScreenshot(path.c_str());
    std::unique_ptr<CImageData> shot(GetImageLoader()->GetFormat("TGA Image")->Load(path.c_str()));
    ASSERT_NE(shot, nullptr);
    ASSERT_TRUE(shot->ConvertSelfTo(A8R8G8B8));
    ASSERT_EQ(shot->GetWidth(), kW);
    ASSERT_EQ(shot->GetHeight(), kH);
    int differing = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            differing += ((reinterpret_cast<uint32_t*>(shot->GetRow(y))[x] ^ frame[y * kW + x]) & 0xFFFFFFu) != 0;
    EXPECT_EQ(differing, 0);
}

TEST_F(GfxDriverTest, BadFilesGiveNullWithADiagnostic)
{
    ScratchDir dir;
    std::string garbage = dir.Put("garbage.tga", std::vector<unsigned char>{1, 2, 3, 4, 5});
    std::string oddFont = dir.File("odd.tga");
    ASSERT_TRUE(GetImageLoader()
                    ->GetFormat("TGA Image")
                    ->Save(oddFont.c_str(), MakeImage(17, 6, [](int, int) { return 0xFFFFFFFFu; }).get(), nullptr));
    struct Case {
        const char* what;
        std::function<const void*()> load;
    } cases[] = {
        {"missing texture",
         [&] { return static_cast<const void*>(driver.LoadTexture(dir.File("none.tga").c_str(), 0, 0)); }},
        {"garbage texture", [&] { return static_cast<const void*>(driver.LoadTexture(garbage.c_str(), 0, 0)); }},
        {"unknown format",
         [&] { return static_cast<const void*>(driver.LoadTexture(dir.File("x.xyz").c_str(), 0, 0)); }},
        {"missing font",
         [&] { return static_cast<const void*>(driver.LoadFont(dir.File("none.tga").c_str(), 34, 0xFF000000)); }},
        {"garbage font image",
         [&] { return static_cast<const void*>(driver.LoadFontImage(garbage.c_str(), 0xFFFF00FF)); }},
        {"font not 16 x 6 cells",
         [&] { return static_cast<const void*>(driver.LoadFont(oddFont.c_str(), 34, 0xFF000000)); }},
    };
    for (const Case& c : cases) {
        ScopedLogCapture log;
        EXPECT_EQ(c.load(), nullptr) << c.what;
        EXPECT_FALSE(log.Lines().empty()) << c.what;
    }
    // Handles the renderer never made are ignored.
    TextureRegion foreign;
    Texture fake{};
    foreign.texture = &fake;
    foreign.width = foreign.height = 4;
    driver.DrawSprite(0, 0, &foreign, 0xFFFFFFFF, -1, -1, -1, 0);
    std::string t = "x";
    driver.DrawText(reinterpret_cast<IFont*>(&fake), 0, 0, &t, 0xFFFFFFFF, 0);
    driver.DrawMesh(12345, 0, 0);
    EXPECT_EQ(driver.BackBuffer().PixelsDrawn(), 0u);
}

TEST_F(GfxDriverTest, CutFontDrawsAnywhereWithoutOverflow)
{
    // The game's big font cut after 16 bytes: a 512 x 192 header and two
    // bytes of pixels. What loads is a grid of opaque cells, each advancing
    // a whole cell, so a centred line of text is wider than the screen and
    // a caller's unsigned centring places it near the largest int.
    ScratchDir dir;
    std::string cut = dir.Put(
        "cut.igf", std::vector<unsigned char>{1, 24, 1, 0, 0, 0, 0x00, 0x02, 0xC0, 0x00, 0, 0, 0, 0, 0xFF, 0x00});
    IFont* font = driver.LoadFontImage(cut.c_str(), 0xFFFF00FF);
    ASSERT_NE(font, nullptr);
    const std::string line = "ROAD 1 WON! PRESS SPACE TO PLAY THE NEXT ROAD";
    const std::string lines = line + "\n" + line + "\n" + line;
    EXPECT_EQ(font->TextWidth(line), 33 * static_cast<int>(line.size()) - 1);
    const int places[][2] = {
        {INT_MAX - 40, 10}, {2147483588, 2147483620}, {10, INT_MAX - 20}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    for (const auto& at : places) {
        driver.DrawText(font, at[0], at[1], &lines, 0xFFFFFFFF, 0);
        driver.DrawTextEx(font, at[0], at[1], &lines, 0xFFFFFFFF, 0xFF808080, 0xFF000000, 0, 0, 0, 0);
    }
    EXPECT_EQ(driver.BackBuffer().PixelsDrawn(), 0u);
    // The same font draws where it is placed on the surface.
    driver.DrawText(font, 4, 4, &line, 0xFFFFFFFF, 0);
    EXPECT_GT(driver.BackBuffer().PixelsDrawn(), 0u);
}

TEST_F(GfxDriverTest, TransformsAreCopiedBack)
{
    float m[16], out[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i) * 0.5f;
    driver.SetTransform(2, m);
    EXPECT_EQ(driver.GetTransform(out, 2), out);
    EXPECT_EQ(std::vector<float>(out, out + 16), std::vector<float>(m, m + 16));
    driver.GetTransform(out, 0);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(driver.GetWidth(), kW);
    EXPECT_EQ(driver.GetHeight(), kH);
    EXPECT_FALSE(GfxDriver().BeginFrame());
    EXPECT_TRUE(driver.BeginFrame());
    bool vsync = IsVsyncEnabled();
    driver.SetRenderState(kRenderStateVerticalSync, 0, 0);
    EXPECT_FALSE(IsVsyncEnabled());
    driver.SetRenderState(kRenderStateVerticalSync, 1, 0);
    EXPECT_TRUE(IsVsyncEnabled());
    SetVsync(vsync);
}

} // namespace

namespace {

// Pictures drawn texel for pixel, rectangles and one-colour text: at any
// render scale each surface pixel is drawn as a square of equal pixels.
void DrawFlatScene(GfxDriver& driver, Texture* checker, IFont* font)
{
    driver.SetRenderState(kRenderStateBackground, 0xFF203040, 0);
    driver.Clear(1, 1);
    driver.SetBlendMode(kBlendAlphaSprite);
    TextureRegion all = Region(checker, 0, 0, 16, 16);
    driver.DrawSprite(7, 9, &all, 0xFFFFFFFF, -1, -1, -1, 0);
    TextureRegion mirrored = Region(checker, 4, 2, 10, 12, kRegionMirrorX);
    driver.DrawSprite(30, 5, &mirrored, 0xC0FF8080, -1, -1, -1, 0);
    const int clip[4] = {50, 20, 60, 50};
    driver.SetClipRect(clip);
    driver.FillRect(40, 30, 40, 70, 0x8040FF40, 0, 0, 0, 0);
    const std::string text = "Scale 2";
    driver.SetBlendMode(kBlendAlpha);
    driver.DrawText(font, 45, 40, &text, 0xFFFFE000, 0);
    driver.SetClipRect(nullptr);
}

// The render scale: the console variable draws the frame at twice the
// surface's size, the geometry at the full resolution; positions, the clip
// rectangle and the surface size stay the surface's; a screenshot is the
// surface's size.
TEST_F(GfxDriverTest, RenderScaleDrawsAtTwiceTheSize)
{
    VariableRegistry variables;
    ASSERT_EQ(GetEnvironment()->GetService("GlobalRegistry"), nullptr);
    GetEnvironment()->SetService("GlobalRegistry", &variables);
    Texture* checker = driver.CreateTextureFromImage(
        MakeImage(16, 16, [](int x, int y) { return Checker(x, y, 3, 0xFFFFFFFF, 0x80FF2020); }).get(), nullptr, 0);
    ASSERT_NE(checker, nullptr);
    IFont* font = driver.CreateDefaultFont();

    // The same flat scene at scale 1, then at scale 2 on two threads.
    ASSERT_TRUE(driver.BeginFrame());
    DrawFlatScene(driver, checker, font);
    driver.EndFrame();
    const std::vector<uint32_t> single(driver.BackBuffer().Pixels(), driver.BackBuffer().Pixels() + kW * kH);
    variables.Set(GfxDriver::kScaleVariable, "2");
    variables.Set(GfxDriver::kThreadsVariable, "2");
    ASSERT_TRUE(driver.BeginFrame());
    EXPECT_EQ(driver.Scale(), 2);
    EXPECT_EQ(driver.GetWidth(), kW);
    EXPECT_EQ(driver.GetHeight(), kH);
    ASSERT_EQ(driver.BackBuffer().Width(), 2 * kW);
    ASSERT_EQ(driver.BackBuffer().Height(), 2 * kH);
    const int clip[4] = {5, 7, 30, 1000};
    driver.SetClipRect(clip);
    int out[4] = {};
    driver.GetClipRect(out);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[2], 30);
    EXPECT_EQ(out[3], kH - 7);
    driver.SetClipRect(nullptr);
    DrawFlatScene(driver, checker, font);
    driver.EndFrame();
    const uint32_t* doubled = driver.BackBuffer().Pixels();
    int differing = 0;
    for (int y = 0; y < 2 * kH; ++y)
        for (int x = 0; x < 2 * kW; ++x)
            differing += doubled[y * 2 * kW + x] != single[(y / 2) * kW + x / 2];
    EXPECT_EQ(differing, 0) << "each pixel of the flat scene is a square of two by two";
    driver.Present(0, 0);
    ScratchDir dir;
    const std::string path = dir.File("scaled.tga");
    driver.SaveScreenshot(path.c_str());
    std::unique_ptr<CImageData> shot(GetImageLoader()->GetFormat("TGA Image")->Load(path.c_str()));
    ASSERT_NE(shot, nullptr);
    ASSERT_TRUE(shot->ConvertSelfTo(A8R8G8B8));
    ASSERT_EQ(shot->GetWidth(), kW);
    ASSERT_EQ(shot->GetHeight(), kH);
    differing = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            differing += ((reinterpret_cast<uint32_t*>(shot->GetRow(y))[x] ^ single[y * kW + x]) & 0xFFFFFFu) != 0;
    EXPECT_EQ(differing, 0) << "the screenshot is the surface's size";

    // Geometry at the full resolution, with stretched and filtered sprites
    // and text on top: the reference picture.
    ASSERT_TRUE(driver.BeginFrame());
    DrawFloor(driver);
    UseOrtho();
    driver.SetRenderState(kRenderStateDepthOff, 1, 0);
    driver.SetRenderState(kRenderStateMagnifyFilter, kFilterBilinear, 0);
    driver.SetBlendMode(kBlendAlpha);
    RotatedQuad(120, 90, 18, 20, nullptr, 0x80FFFFFF);
    TextureRegion smooth = Region(checker, 0, 0, 16, 16, kRegionSmooth);
    driver.SetBlendMode(kBlendAlphaSprite);
    driver.DrawSprite(10, 60, &smooth, 0xFFFFFFFF, 40, 30, -1, 0);
    const std::string text = "Quite crisp";
    driver.DrawTextEx(font, 8, 100, &text, 0xFFFFFFFF, 0xFF4080FF, 0xFF000000, 0, 0, 0, 0);
    driver.EndFrame();
    EXPECT_TRUE(MatchesReference(driver.BackBuffer().Pixels(), 2 * kW, 2 * kH, "drivers/render_scale_2x"));

    variables.Set(GfxDriver::kScaleVariable, "1");
    ASSERT_TRUE(driver.BeginFrame());
    EXPECT_EQ(driver.BackBuffer().Width(), kW);
    GetEnvironment()->RemoveService("GlobalRegistry");
}

} // namespace
