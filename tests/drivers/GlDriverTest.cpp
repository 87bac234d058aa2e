// The OpenGL renderer on Mesa's software OpenGL under an Xvfb of the test's
// own: the software renderer's reference scenes drawn by both renderers at
// 640 x 480 agree within the stated tolerance (support/FrameTolerance.h),
// and every GL object the renderer makes is deleted again at shut-down.
#include "drivers/glgfxdrv/GlDriver.h"
#include "drivers/gfxdrv/GfxDriver.h"
#include "drivers/gfxdrv/RowMatrix.h"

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

constexpr int kW = 640, kH = 480;
// The scenes were laid out on a 160 x 120 surface; positions and sizes scale.
constexpr int kScale = kW / 160;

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

// The scenes of the software renderer's reference pictures, written once for
// both renderers (they share every call but the texture from a picture).
template <class Driver>
struct Scenes {
    Driver& d;
    const std::string& folder;

    void Background(uint32_t colour)
    {
        d.SetRenderState(kRenderStateBackground, colour, 0);
        d.Clear(1, 1);
    }
    void UseOrtho()
    {
        float m[16], id[16];
        rowmatrix::Identity(id);
        rowmatrix::Ortho(m, kW, kH);
        d.SetTransform(0, id);
        d.SetTransform(1, m);
        d.SetTransform(2, id);
    }
    void RotatedQuad(float cx, float cy, float s, float degrees, const TextureRegion* region, uint32_t colour)
    {
        float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), sn = std::sin(a);
        float p[4][3];
        const float k[4][2] = {{-s, -s}, {s, -s}, {-s, s}, {s, s}};
        for (int i = 0; i < 4; ++i) {
            p[i][0] = kScale * (cx + k[i][0] * c - k[i][1] * sn);
            p[i][1] = kScale * (cy + k[i][0] * sn + k[i][1] * c);
            p[i][2] = 1.0f;
        }
        d.DrawQuad(p[0], p[1], p[2], p[3], region, colour, 0, 0, 0, -1);
    }

    void QuadsBlending()
    {
        Background(0xFF336699);
        UseOrtho();
        Texture* checker = d.CreateTextureFromImage(
            MakeImage(16, 16, [](int x, int y) { return Checker(x, y, 4, 0xFFFFFFFF, 0xFF202020); }).get(), nullptr, 0);
        TextureRegion all = Region(checker, 0, 0, 16, 16);
        d.SetRenderState(kRenderStateDepthOff, 1, 0);
        d.SetBlendMode(kBlendOpaque);
        RotatedQuad(30, 60, 20, 0, &all, 0xFFFFFFFF);
        d.SetBlendMode(kBlendAlpha);
        RotatedQuad(60, 70, 20, 30, nullptr, 0x80FF0000);
        d.SetBlendMode(kBlendGlow);
        RotatedQuad(110, 60, 25, 45, &all, 0xFF40C040);
        d.SetBlendMode(kBlendAlphaFill);
        d.SetRenderState(kRenderStateMagnifyFilter, kFilterBilinear, 0);
        d.SetRenderState(kRenderStateMinifyFilter, kFilterBilinear, 0);
        TextureRegion smooth = Region(checker, 0, 0, 16, 16, kRegionAlphaBlend | kRegionSmooth);
        RotatedQuad(130, 25, 18, -20, &smooth, 0x80808080);
        d.SetBlendMode(kBlendAlphaSprite);
        d.FillRect(5 * kScale, 95 * kScale, 60 * kScale, 20 * kScale, 0x80000000, 0, 0, 0, 0);
    }

    void PerspectiveFloor()
    {
        Background(0xFF000000);
        float proj[16], view[16], id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        rowmatrix::Perspective(proj, 0.785398f, static_cast<float>(kW) / kH, 1.0f, 100.0f);
        const float eye[3] = {0, 6, 3}, at[3] = {0, -2, 0}, up[3] = {0, 0, 1};
        rowmatrix::LookAt(view, eye, at, up);
        d.SetTransform(0, id);
        d.SetTransform(1, proj);
        d.SetTransform(2, view);
        Texture* checker = d.CreateTextureFromImage(
            MakeImage(32, 32, [](int x, int y) { return Checker(x, y, 8, 0xFFE0E0E0, 0xFF3060A0); }).get(), nullptr, 0);
        TextureRegion all = Region(checker, 0, 0, 32, 32);
        d.SetRenderState(kRenderStateDepthOff, 0, 0);
        d.SetBlendMode(kBlendOpaque);
        for (int row = 0; row < 6; ++row) {
            float y0 = 4.0f - row * 3.0f, y1 = y0 - 3.0f;
            float a[3] = {-3, y0, 0}, b[3] = {3, y0, 0}, c[3] = {-3, y1, 0}, e[3] = {3, y1, 0};
            d.DrawQuad(a, b, c, e, &all, 0xFFFFFFFF, 0, 0, 0, -1);
        }
        d.SetTexture(nullptr, 0);
        float w0[3] = {-1.5f, -2, 1}, w1[3] = {1.5f, -2, 1}, w2[3] = {-1.5f, -2, -1}, w3[3] = {1.5f, -2, -1};
        d.DrawColorQuad(w0, w1, w2, w3, 0xFFC03030, 0, 0, 0);
    }

    void LitMeshes()
    {
        Background(0xFF202840);
        float proj[16], view[16], world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        rowmatrix::Perspective(proj, 0.785398f, static_cast<float>(kW) / kH, 1.0f, 100.0f);
        const float eye[3] = {0, 4.5f, 3}, at[3] = {0, 0, 0}, up[3] = {0, 0, 1};
        rowmatrix::LookAt(view, eye, at, up);
        d.SetTransform(1, proj);
        d.SetTransform(2, view);
        int32_t ambient[5] = {0, static_cast<int32_t>(0xFF404040), 0, 0, 0};
        d.SetAmbient(ambient);
        Light light{3, 0xFFA0A0A0, 0xFFFFFFFF, 0xFF303030, {0, 0, 0}, {0.8f, -1.0f, -3.0f}};
        d.SetLight(0, &light);
        MeshData ball = Sphere(1.0f, 16, 10, 0xFFF0E0C0, 0xFFC0A080);
        MeshData shiny = Sphere(0.6f, 12, 8, 0xFFFFFF00, 0xFFFFA000);
        int plain = d.CreateMesh(&ball, 0x152);
        int coin = d.CreateMesh(&shiny, 0x1D2);
        d.SetBlendMode(kBlendAlphaTest);
        d.SetRenderState(kRenderStateDepthOff, 0, 0);
        d.SetTransform(0, world);
        d.DrawMesh(plain, 0, 0);
        world[12] = 0.9f;
        world[13] = 0.5f;
        d.SetTransform(0, world);
        d.DrawMesh(coin, 0, 0);
        d.SetRenderState(kRenderStateLightingOff, 1, 0);
        world[12] = -1.6f;
        world[13] = 0.5f;
        d.SetTransform(0, world);
        d.DrawMesh(coin, 0, 0);
    }

    void Sprites()
    {
        Background(0xFF204020);
        Texture* tex = d.CreateTextureFromImage(MakeImage(8, 8,
                                                          [](int x, int y) -> uint32_t {
                                                              if (y < 2)
                                                                  return 0xFFFF3030;
                                                              if (x < 2)
                                                                  return 0xFF30FF30;
                                                              return (x + y) % 3 ? 0x00000000 : 0xFFFFFFFF;
                                                          })
                                                    .get(),
                                                nullptr, 0);
        d.SetBlendMode(kBlendAlpha);
        const uint32_t flags[4] = {0, 0x4, 0x8, 0xC};
        for (int i = 0; i < 4; ++i) {
            TextureRegion r = Region(tex, 0, 0, 8, 8, flags[i]);
            d.DrawSprite((8 + i * 36) * kScale, 8 * kScale, &r, 0xFFFFFFFF, 32 * kScale, 32 * kScale, -1, 0);
        }
        TextureRegion r = Region(tex, 0, 0, 8, 8);
        d.DrawSprite(8 * kScale, 50 * kScale, &r, 0xFFFFFFFF, -1, -1, -1, 0);
        d.DrawSprite(24 * kScale, 50 * kScale, &r, 0xFF8080FF, 64 * kScale, 16 * kScale, -1, 0);
        d.DrawSprite(100 * kScale, 50 * kScale, &r, 0x80FFFFFF, 48 * kScale, 48 * kScale, -1, 0);
        TextureRegion part = Region(tex, 0, 0, 4, 4);
        d.DrawSprite(150 * kScale, 110 * kScale, &part, 0xFFFFFFFF, 20 * kScale, 20 * kScale, -1, 0);
    }

    void ClipRect()
    {
        Background(0xFF000000);
        UseOrtho();
        int clip[4] = {40 * kScale, 30 * kScale, 80 * kScale, 60 * kScale};
        d.SetClipRect(clip);
        d.SetBlendMode(kBlendOpaque);
        d.FillRect(0, 0, kW, kH, 0xFF808080, 0, 0, 0, 0);
        d.SetRenderState(kRenderStateDepthOff, 1, 0);
        RotatedQuad(80, 60, 50, 20, nullptr, 0xFFFF8000);
        IFont* font = d.CreateDefaultFont();
        std::string text = "CLIPPED TEXT RUNS OUT";
        d.DrawText(font, 10 * kScale, 60 * kScale, &text, 0xFF00FFFF, 0);
        d.SetClipRect(nullptr);
    }

    void Text()
    {
        CFormat* tga = GetImageLoader()->GetFormat("TGA Image");
        const std::string small = folder + "/small.tga", big = folder + "/big.tga";
        tga->Save(small.c_str(), FontPicture(8, 10, 0xFF000000, 0xFFFFFFFF).get(), nullptr);
        tga->Save(big.c_str(), FontPicture(12, 12, 0xFFFF00FF, 0xFF40A0FF).get(), nullptr);
        IFont* coverage = d.LoadFont(small.c_str(), 0x22, 0xFF000000);
        IFont* image = d.LoadFontImage(big.c_str(), 0xFFFF00FF);
        IFont* builtIn = d.CreateDefaultFont();
        Background(0xFF303030);
        d.SetBlendMode(kBlendAlpha);
        std::string line = "Road No. 12 - ABC xyz";
        for (int row = 0; row < 4; ++row) {
            const int y = row * 110;
            d.DrawText(coverage, 4, y + 4, &line, 0xFFFFFFFF, 0);
            d.DrawText(coverage, 4, y + 16, &line, 0xFF40FF40, 0);
            d.DrawText(image, 4, y + 32, &line, 0xFFFFFFFF, 0);
            d.DrawTextEx(image, 4, y + 50, &line, 0xFFFFFF00, 0xFFFF0000, 0xFF000000, 0, 0, 0, 0);
            std::string console = "SwitchRenderer gfxdrv.dll\nquit_";
            d.DrawText(builtIn, 4, y + 80, &console, 0xFFFFFFFF, 0);
        }
        d.SetBlendMode(kBlendGlow);
        d.DrawText(coverage, 300, 200, &line, 0xFF40FF40, 0);
    }

    void ColourKeyAndAlpha()
    {
        CFormat* tga = GetImageLoader()->GetFormat("TGA Image");
        const std::string keyed = folder + "/keyed.tga";
        tga->Save(keyed.c_str(),
                  MakeImage(
                      16, 16,
                      [](int x, int y) -> uint32_t {
                          return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 40 ? 0xFFFFD020 : 0xFFFF00FF;
                      },
                      R8G8B8)
                      .get(),
                  nullptr);
        Texture* plain = d.LoadTexture(keyed.c_str(), 0, 0);
        Texture* withKey = d.LoadTexture(keyed.c_str(), 0, 0xFFFF00FF);
        auto colour = MakeImage(
            32, 8, [](int x, int) { return 0xFF000000u | (x * 8u << 16) | 0x4080u; }, X8R8G8B8);
        auto alpha = std::make_unique<CImageData>();
        alpha->Create(32, 8, A8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x)
                alpha->GetRow(y)[x] = static_cast<BYTE>(x * 8);
        Texture* layered = d.CreateTextureFromImage(colour.get(), alpha.get(), 0);
        Background(0xFF000000);
        d.SetBlendMode(kBlendAlpha);
        d.FillRect(0, 0, kW, kH / 2, 0xFF4060C0, 0, 0, 0, 0);
        TextureRegion a = Region(plain, 0, 0, 16, 16), b = Region(withKey, 0, 0, 16, 16);
        d.DrawSprite(10 * kScale, 20 * kScale, &a, 0xFFFFFFFF, 48 * kScale, 48 * kScale, -1, 0);
        d.DrawSprite(80 * kScale, 20 * kScale, &b, 0xFFFFFFFF, 48 * kScale, 48 * kScale, -1, 0);
        TextureRegion c = Region(layered, 0, 0, 32, 8);
        d.DrawSprite(10 * kScale, 80 * kScale, &c, 0xFFFFFFFF, 140 * kScale, 30 * kScale, -1, 0);
    }

    void Draw(int scene)
    {
        switch (scene) {
        case 0:
            QuadsBlending();
            break;
        case 1:
            PerspectiveFloor();
            break;
        case 2:
            LitMeshes();
            break;
        case 3:
            Sprites();
            break;
        case 4:
            ClipRect();
            break;
        case 5:
            Text();
            break;
        default:
            ColourKeyAndAlpha();
            break;
        }
    }
};

const char* const kSceneNames[] = {"quads_blending", "perspective_floor", "lit_meshes", "sprites", "clip_rect",
                                   "text",           "colour_key_alpha"};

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
    for (int scene = 0; scene < 7; ++scene) {
        SCOPED_TRACE(kSceneNames[scene]);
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
    Scenes<GlDriver>{gl, dir.File("")}.Draw(5); // fonts
    Scenes<GlDriver>{gl, dir.File("")}.Draw(2); // meshes
    Scenes<GlDriver>{gl, dir.File("")}.Draw(6); // textures
    gl.Present(0, 0);
    EXPECT_GT(GlDriver::ObjectCount().created, before.created + 8);
    gl.Shutdown();
    EXPECT_EQ(GlDriver::ObjectCount().Live(), 0);

    ASSERT_TRUE(gl.Init(kW, kH, 16, s_window, 0, GetEnvironment()));
    gl.Clear(1, 1);
    TextureRegion foreign;
    Texture fake{};
    foreign.texture = &fake;
    foreign.width = foreign.height = 4;
    gl.DrawSprite(0, 0, &foreign, 0xFFFFFFFF, -1, -1, -1, 0);
    std::string t = "x";
    gl.DrawText(reinterpret_cast<IFont*>(&fake), 0, 0, &t, 0xFFFFFFFF, 0);
    gl.DrawMesh(12345, 0, 0);
    std::vector<uint32_t> frame;
    ASSERT_TRUE(gl.ReadFrame(frame));
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xFF000000u), kW * kH);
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
    for (int scene : {0, 2, 3}) {
        SCOPED_TRACE(kSceneNames[scene]);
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
