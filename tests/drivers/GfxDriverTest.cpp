#include "drivers/gfxdrv/GfxDriver.h"
#include "drivers/rendercore/RowMatrix.h"

#include "RenderScenes.h"
#include "framework/IEnvironment.h"
#include "framework/LogCapture.h"
#include "framework/VariableRegistry.h"
#include "framework/plugins/Light.h"
#include "framework/plugins/MeshData.h"
#include "framework/plugins/TextureRegion.h"
#include "platform/Presentation.h"
#include "platform/Win32Window.h"
#include "support/ReferenceImage.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

namespace {

constexpr int kW = 160, kH = 120;

using namespace renderscenes;

class GfxDriverTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver.Init(kW, kH, 16, nullptr, 0, GetEnvironment())); }
    void TearDown() override { driver.Shutdown(); }

    ::testing::AssertionResult Matches(const std::string& name)
    {
        return MatchesReference(driver.BackBuffer().Pixels(), kW, kH, "drivers/" + std::string(name));
    }
    ::testing::AssertionResult Matches(Scene scene) { return Matches(SceneName(scene)); }
    // Draws a scene into a fresh frame and compares it with its reference.
    ::testing::AssertionResult DrawsItsReference(Scene scene)
    {
        scenes.Draw(scene);
        return Matches(scene);
    }

    GfxDriver driver;
    ScratchDir dir;
    Scenes<GfxDriver> scenes{driver, dir.File("")};
};

TEST_F(GfxDriverTest, QuadsInEachBlendMode)
{
    EXPECT_TRUE(DrawsItsReference(Scene::kQuadsBlending));
}

TEST_F(GfxDriverTest, PerspectiveFloorWithDepth)
{
    EXPECT_TRUE(DrawsItsReference(Scene::kPerspectiveFloor));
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
    scenes.Draw(Scene::kPerspectiveFloor);
    driver.EndFrame();
    EXPECT_TRUE(Matches(Scene::kPerspectiveFloor));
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

TEST_F(GfxDriverTest, LitMeshesWithDepth)
{
    EXPECT_TRUE(DrawsItsReference(Scene::kLitMeshes));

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
    scenes.Background(0xFF000000);
    scenes.UseOrtho();
    Texture* red =
        driver.CreateTextureFromImage(MakeImage(4, 4, [](int, int) { return 0xFFFF0000u; }).get(), nullptr, 0);
    ASSERT_NE(red, nullptr);
    TextureRegion all = Region(red, 0, 0, 4, 4);
    driver.SetRenderState(kRenderStateDepthOff, 1, 0);
    driver.SetBlendMode(kBlendOpaque);
    scenes.RotatedQuad(30, 30, 20, 0, &all, 0xFFFFFFFF);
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
    EXPECT_TRUE(DrawsItsReference(Scene::kSprites));
    // Spot checks that do not depend on the reference: the mirrored copies
    // put the red bar at the bottom and the green bar at the right.
    const uint32_t* p = driver.BackBuffer().Pixels();
    EXPECT_EQ(p[9 * kW + 8 + 20], 0xFFFF3030u);           // plain: top red
    EXPECT_EQ(p[39 * kW + 2 * 36 + 8 + 20], 0xFFFF3030u); // mirrored top-bottom: bottom red
    EXPECT_EQ(p[20 * kW + 36 + 8 + 31], 0xFF30FF30u);     // mirrored left-right: right green
}

TEST_F(GfxDriverTest, ClipRectLimitsDrawing)
{
    int clip[4] = {40, 30, 80, 60}, got[4];
    driver.SetClipRect(clip);
    driver.GetClipRect(got);
    EXPECT_EQ(std::vector<int>(got, got + 4), std::vector<int>(clip, clip + 4));
    EXPECT_TRUE(DrawsItsReference(Scene::kClipRect));
    driver.GetClipRect(got);
    EXPECT_EQ(got[2], kW) << "the scene ends with the whole surface";
    const uint32_t* p = driver.BackBuffer().Pixels();
    EXPECT_EQ(p[10 * kW + 10], 0xFF000000u);
    EXPECT_EQ(p[100 * kW + 150], 0xFF000000u);
}

TEST_F(GfxDriverTest, TextInEachFontKind)
{
    EXPECT_TRUE(DrawsItsReference(Scene::kText));
    IFont* coverage = scenes.coverage;
    ASSERT_NE(coverage, nullptr);
    ASSERT_NE(scenes.image, nullptr);
    ASSERT_NE(scenes.builtIn, nullptr);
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
    EXPECT_EQ(scenes.image->TextHeight(""), 12);
    EXPECT_EQ(scenes.builtIn->TextWidth("abc"), 5 * 3 + 2);
}

TEST_F(GfxDriverTest, ColourKeyAndAlphaLayer)
{
    EXPECT_TRUE(DrawsItsReference(Scene::kColourKeyAndAlpha));
    ASSERT_NE(scenes.plain, nullptr);
    ASSERT_NE(scenes.withKey, nullptr);
    ASSERT_NE(scenes.layered, nullptr);
    EXPECT_EQ(scenes.plain->width, 16);
    EXPECT_EQ(scenes.plain->height, 16);
    EXPECT_EQ(scenes.plain->format, static_cast<uint32_t>(X8R8G8B8));
    EXPECT_EQ(scenes.withKey->format, static_cast<uint32_t>(A8R8G8B8));
    EXPECT_EQ(scenes.layered->format, static_cast<uint32_t>(A8R8G8B8));
    const uint32_t* p = driver.BackBuffer().Pixels();
    EXPECT_EQ(p[21 * kW + 11], 0xFFFF00FFu); // unkeyed corner stays magenta
    EXPECT_EQ(p[21 * kW + 81], 0xFF4060C0u); // keyed corner shows the frame
}

// A picture with its own alpha keeps it as a texture, whether it comes as an
// RGBA PNG (a colour picture and an alpha picture) or as a 32-bit TGA: its
// transparent corners show the frame, its half-transparent row blends.
TEST_F(GfxDriverTest, PicturesKeepTheirOwnAlpha)
{
    const std::string png = dir.File("cut.png"), tga = dir.File("cut.tga");
    ASSERT_TRUE(WriteRgbaPng(png, 8, 8, CornerCutPixel));
    ASSERT_TRUE(
        GetImageLoader()->GetFormat("TGA Image")->Save(tga.c_str(), MakeImage(8, 8, CornerCutPixel).get(), nullptr));
    for (const std::string& path : {png, tga}) {
        SCOPED_TRACE(path);
        Texture* texture = driver.LoadTexture(path.c_str(), 0, 0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->format, static_cast<uint32_t>(A8R8G8B8));
        scenes.Background(0xFF102030);
        driver.SetBlendMode(kBlendAlpha);
        TextureRegion all = Region(texture, 0, 0, 8, 8);
        driver.DrawSprite(0, 0, &all, 0xFFFFFFFF, -1, -1, -1, 0);
        const uint32_t* p = driver.BackBuffer().Pixels();
        for (int at : {0, 7, 7 * kW, 7 * kW + 7})
            EXPECT_EQ(p[at], 0xFF102030u) << "corner pixel " << at;
        EXPECT_EQ(p[3 * kW + 3], 0xFFFFD020u);
        EXPECT_NE(p[4 * kW + 3], 0xFFFFD020u) << "the half-transparent row blends";
        EXPECT_NE(p[4 * kW + 3], 0xFF102030u);
    }
}

TEST_F(GfxDriverTest, ScreenshotReadsBackAsTheFrame)
{
    scenes.Background(0xFF102030);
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
    scenes.DrawForeignHandles();
    EXPECT_EQ(driver.BackBuffer().PixelsDrawn(), 0u);
}

TEST_F(GfxDriverTest, CutFontDrawsAnywhereWithoutOverflow)
{
    // The game's big font cut after 16 bytes: a 512 x 192 header and two
    // bytes of pixels. What loads is a grid of opaque cells, each advancing
    // a whole cell, so a centred line of text is wider than the screen and
    // a caller's unsigned centring places it near the largest int.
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
    scenes.PerspectiveFloor();
    scenes.UseOrtho();
    driver.SetRenderState(kRenderStateDepthOff, 1, 0);
    driver.SetRenderState(kRenderStateMagnifyFilter, kFilterBilinear, 0);
    driver.SetBlendMode(kBlendAlpha);
    scenes.RotatedQuad(120, 90, 18, 20, nullptr, 0x80FFFFFF);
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

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Rectangles only: at any scale each surface pixel is drawn as a block of
// equal pixels.
void DrawBlocks(GfxDriver& driver)
{
    driver.SetRenderState(kRenderStateBackground, 0xFF203040, 0);
    driver.Clear(1, 1);
    driver.FillRect(3, 5, 17, 9, 0xFFFF8000, 0, 0, 0, 0);
    driver.FillRect(40, 30, 61, 47, 0xFF40C0FF, 0, 0, 0, 0);
    const int clip[4] = {50, 20, 11, 50};
    driver.SetClipRect(clip);
    driver.FillRect(45, 10, 40, 70, 0xFFFFFFFF, 0, 0, 0, 0);
    driver.SetClipRect(nullptr);
}

// On Windows a frame of another size becomes the surface that pointer
// positions map to, so there the frame stays the surface's size and GDI
// scales it; the letterbox's size is drawn on Linux.
#ifndef _WIN32
// By default the frame is drawn at the size of the window's letterbox, any
// size, never below the surface's; a window of the surface's size draws
// exactly what a renderer without a window draws, and the screenshot is
// the surface's picture.
TEST_F(GfxDriverTest, AutomaticScaleDrawsAtTheLetterboxsSize)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "GfxDriverTestWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "GfxDriverTestWindow", "", WS_THICKFRAME, 0, 0, kW, kH, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    GfxDriver windowed;
    ASSERT_TRUE(windowed.Init(kW, kH, 16, window, 0, GetEnvironment()));
    EXPECT_EQ(windowed.Scale(), GfxDriver::kAutoScale);

    ASSERT_TRUE(driver.BeginFrame());
    DrawBlocks(driver);
    driver.EndFrame();
    const std::vector<uint32_t> single(driver.BackBuffer().Pixels(), driver.BackBuffer().Pixels() + kW * kH);

    struct Case {
        int windowWidth, windowHeight, rasterWidth, rasterHeight;
    };
    const Case cases[] = {{kW, kH, kW, kH}, {400, 240, 320, 240}, {360, 290, 360, 270}, {100, 80, kW, kH}};
    for (const Case& c : cases) {
        SetWindowPos(window, nullptr, 0, 0, c.windowWidth, c.windowHeight, SWP_NOMOVE | SWP_NOZORDER);
        ASSERT_TRUE(windowed.BeginFrame());
        ASSERT_EQ(windowed.BackBuffer().Width(), c.rasterWidth) << c.windowWidth;
        ASSERT_EQ(windowed.BackBuffer().Height(), c.rasterHeight) << c.windowWidth;
        EXPECT_EQ(windowed.GetWidth(), kW);
        DrawBlocks(windowed);
        int clip[4] = {};
        windowed.GetClipRect(clip);
        EXPECT_EQ(clip[2], kW);
        windowed.EndFrame();
        windowed.Present(0, 0);
        const uint32_t* drawn = windowed.BackBuffer().Pixels();
        if (c.rasterWidth == kW) {
            EXPECT_EQ(std::vector<uint32_t>(drawn, drawn + kW * kH), single) << c.windowWidth;
        }
        const std::string path = dir.File("auto.tga");
        windowed.SaveScreenshot(path.c_str());
        std::unique_ptr<CImageData> shot(GetImageLoader()->GetFormat("TGA Image")->Load(path.c_str()));
        ASSERT_NE(shot, nullptr);
        ASSERT_TRUE(shot->ConvertSelfTo(A8R8G8B8));
        ASSERT_EQ(shot->GetWidth(), kW);
        int differing = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                differing += ((reinterpret_cast<uint32_t*>(shot->GetRow(y))[x] ^ single[y * kW + x]) & 0xFFFFFFu) != 0;
        EXPECT_EQ(differing, 0) << c.windowWidth << ": the screenshot is the surface's picture";
    }
    windowed.Shutdown();
    DestroyWindow(window);
}
#endif

} // namespace
