// The OpenGL renderer on Mesa's software OpenGL under an Xvfb of the test's
// own: the software renderer's reference scenes drawn by both renderers at
// 640 x 480 agree within the stated tolerance (support/FrameTolerance.h),
// and every GL object the renderer makes is deleted again at shut-down.
#include "drivers/glgfxdrv/GlDriver.h"
#include "drivers/gfxdrv/GfxDriver.h"

#include "RenderScenes.h"
#include "framework/IEnvironment.h"
#include "framework/plugins/Light.h"
#include "framework/plugins/MeshData.h"
#include "framework/plugins/TextureRegion.h"
#include "imaging/CFormat.h"
#include "imaging/CImageData.h"
#include "imaging/CImageLoader.h"
#include "platform/Presentation.h"
#include "platform/Win32Window.h"
#include "support/FrameTolerance.h"
#include "support/ScratchDir.h"
#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

// Under the leak checker: the session bus library SDL's X11 video starts
// keeps a buffer to the end, which is not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

using namespace renderscenes;

constexpr int kW = 640, kH = 480;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// One Xvfb and one window for the whole suite: the platform starts SDL's
// video once per process.
class GlDriverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_display = new XvfbDisplay(1024, 768);
        if (!s_display->Started())
            return;
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = PlainProc;
        windowClass.lpszClassName = "GlDriverTest";
        RegisterClassA(&windowClass);
        s_window = CreateWindowExA(0, "GlDriverTest", "GlDriverTest", WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                                   nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        if (s_window)
            DestroyWindow(s_window);
        s_window = nullptr;
        delete s_display;
        s_display = nullptr;
    }
    void SetUp() override
    {
        // The packages are installed by scripts/setup: a missing server or
        // OpenGL is a failure, not a reason to skip.
        ASSERT_TRUE(s_display->Started()) << s_display->Error();
        ASSERT_NE(s_window, nullptr);
        ASSERT_TRUE(gl.Init(kW, kH, 16, s_window, 0, GetEnvironment())) << "no OpenGL 3.3 on " << s_display->Name();
        ASSERT_TRUE(software.Init(kW, kH, 16, nullptr, 0, GetEnvironment()));
    }
    void TearDown() override
    {
        gl.Shutdown();
        software.Shutdown();
    }

    std::vector<uint32_t> SoftwareFrame() const
    {
        const uint32_t* p = software.BackBuffer().Pixels();
        return std::vector<uint32_t>(p, p + kW * kH);
    }

    static XvfbDisplay* s_display;
    static HWND s_window;
    GlDriver gl;
    GfxDriver software;
};

XvfbDisplay* GlDriverTest::s_display = nullptr;
HWND GlDriverTest::s_window = nullptr;

TEST_F(GlDriverTest, ReferenceScenesAgreeWithTheSoftwareRenderer)
{
    ScratchDir dir;
    const std::string folder = dir.File("");
    for (Scene scene : kAllScenes) {
        SCOPED_TRACE(SceneName(scene));
        Scenes<GfxDriver>{software, folder}.Draw(scene);
        Scenes<GlDriver>{gl, folder}.Draw(scene);
        std::vector<uint32_t> drawn;
        ASSERT_TRUE(gl.ReadFrame(drawn));
        EXPECT_TRUE(FramesAgree(drawn, SoftwareFrame(), kW, kH));
        // A fresh start for the next scene.
        gl.Shutdown();
        software.Shutdown();
        ASSERT_TRUE(gl.Init(kW, kH, 16, s_window, 0, GetEnvironment()));
        ASSERT_TRUE(software.Init(kW, kH, 16, nullptr, 0, GetEnvironment()));
    }
}

// Every texture, font, mesh and target the renderer made is deleted by
// Shutdown; handles it never made draw nothing.
TEST_F(GlDriverTest, ShutdownDeletesEveryGlObject)
{
    const GlObjectCount before = GlDriver::ObjectCount();
    ScratchDir dir;
    Scenes<GlDriver>{gl, dir.File("")}.Draw(Scene::kText);
    Scenes<GlDriver>{gl, dir.File("")}.Draw(Scene::kLitMeshes);
    Scenes<GlDriver>{gl, dir.File("")}.Draw(Scene::kColourKeyAndAlpha);
    gl.Present(0, 0);
    EXPECT_GT(GlDriver::ObjectCount().created, before.created + 8);
    gl.Shutdown();
    EXPECT_EQ(GlDriver::ObjectCount().Live(), 0);

    ASSERT_TRUE(gl.Init(kW, kH, 16, s_window, 0, GetEnvironment()));
    gl.Clear(1, 1);
    Scenes<GlDriver>{gl, dir.File("")}.DrawForeignHandles();
    std::vector<uint32_t> frame;
    ASSERT_TRUE(gl.ReadFrame(frame));
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xFF000000u), kW * kH);
}

// An RGBA PNG keeps its alpha as the software renderer's texture does: its
// transparent corners show the frame.
TEST_F(GlDriverTest, PngKeepsItsAlpha)
{
    ScratchDir dir;
    const std::string png = dir.File("cut.png");
    ASSERT_TRUE(WriteRgbaPng(png, 8, 8, CornerCutPixel));
    for (IRenderer* d : {static_cast<IRenderer*>(&gl), static_cast<IRenderer*>(&software)}) {
        Texture* texture = d->LoadTexture(png.c_str(), 0, 0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->format, static_cast<uint32_t>(A8R8G8B8));
        d->SetRenderState(kRenderStateBackground, 0xFF102030, 0);
        d->Clear(1, 1);
        d->SetBlendMode(kBlendAlpha);
        TextureRegion all = Region(texture, 0, 0, 8, 8);
        d->DrawSprite(0, 0, &all, 0xFFFFFFFF, 64, 64, -1, 0);
    }
    std::vector<uint32_t> drawn;
    ASSERT_TRUE(gl.ReadFrame(drawn));
    EXPECT_TRUE(FramesAgree(drawn, SoftwareFrame(), kW, kH));
    EXPECT_EQ(drawn[4 * kW + 4], 0xFF102030u) << "a transparent corner";
    EXPECT_EQ(drawn[28 * kW + 28], 0xFFFFD020u);
}

// The screenshot is the frame last presented, at the surface size, read back
// as the software renderer writes it.
TEST_F(GlDriverTest, ScreenshotIsThePresentedFrame)
{
    ScratchDir dir;
    for (auto* d : {static_cast<IRenderer*>(&gl), static_cast<IRenderer*>(&software)}) {
        d->SetRenderState(kRenderStateBackground, 0xFF102030, 0);
        d->Clear(1, 1);
        d->SetBlendMode(kBlendAlpha);
        d->FillRect(40, 40, 200, 160, 0xC0FF8040, 0, 0, 0, 0);
        d->Present(0, 0);
        d->FillRect(0, 0, kW, kH, 0xFFFFFFFF, 0, 0, 0, 0); // after Present: not in the shot
    }
    const std::string path = dir.File("shot1.tga");
    gl.SaveScreenshot(path.c_str());
    std::unique_ptr<CImageData> shot(GetImageLoader()->GetFormat("TGA Image")->Load(path.c_str()));
    ASSERT_NE(shot, nullptr);
    ASSERT_TRUE(shot->ConvertSelfTo(A8R8G8B8));
    ASSERT_EQ(shot->GetWidth(), kW);
    ASSERT_EQ(shot->GetHeight(), kH);
    std::vector<uint32_t> pixels(kW * kH);
    for (int y = 0; y < kH; ++y)
        std::memcpy(&pixels[y * kW], shot->GetRow(y), kW * 4u);
    std::vector<uint32_t> presented(kW * kH, 0xFF102030u);
    for (int y = 40; y < 200; ++y)
        for (int x = 40; x < 240; ++x)
            presented[y * kW + x] = 0xFFC4683Cu; // 3/4 of 0xFF8040 over the background
    EXPECT_TRUE(FramesAgree(pixels, presented, kW, kH, 2, 0.0));
}

// In a larger window the frame is drawn at the window's own 4:3 letterbox and
// reduced to the 640 x 480 surface for reading; the scenes still agree with
// the software renderer's.
TEST_F(GlDriverTest, DrawsAtTheWindowsResolution)
{
    SDL_Window* window = GetSdlWindow(s_window);
    SDL_SetWindowSize(window, 1000, 600);
    int w = 0, h = 0;
    for (int tries = 0; tries < 200 && (w != 1000 || h != 600); ++tries) {
        SDL_PumpEvents();
        SDL_GL_GetDrawableSize(window, &w, &h);
        SDL_Delay(5);
    }
    gl.ResetDevice();
    EXPECT_EQ(gl.TargetWidth(), 800);
    EXPECT_EQ(gl.TargetHeight(), 600);
    ScratchDir dir;
    for (Scene scene : {Scene::kQuadsBlending, Scene::kLitMeshes, Scene::kSprites}) {
        SCOPED_TRACE(SceneName(scene));
        Scenes<GfxDriver>{software, dir.File("")}.Draw(scene);
        Scenes<GlDriver>{gl, dir.File("")}.Draw(scene);
        std::vector<uint32_t> drawn;
        ASSERT_TRUE(gl.ReadFrame(drawn));
        EXPECT_TRUE(FramesAgree(drawn, SoftwareFrame(), kW, kH));
    }
    SDL_SetWindowSize(window, kW, kH);
    for (int tries = 0; tries < 200 && (w != kW || h != kH); ++tries) {
        SDL_PumpEvents();
        SDL_GL_GetDrawableSize(window, &w, &h);
        SDL_Delay(5);
    }
}
} // namespace
