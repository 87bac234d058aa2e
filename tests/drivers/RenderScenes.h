// The scenes both renderers' tests draw: the software renderer's reference
// pictures (at 160 x 120) and the OpenGL renderer's comparisons with it (at
// 640 x 480). A scene is laid out on a 160 x 120 surface; on a larger one,
// positions and sizes scale by its width / 160. Scenes are written once for
// any renderer with CreateTextureFromImage.
#pragma once

#include "drivers/rendercore/RowMatrix.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/Light.h"
#include "framework/plugins/MeshData.h"
#include "framework/plugins/RenderStates.h"
#include "framework/plugins/TextureRegion.h"
#include "imaging/CFormat.h"
#include "imaging/CImageData.h"
#include "imaging/CImageLoader.h"
#include "platform/Win32Types.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace renderscenes {

inline std::unique_ptr<CImageData> MakeImage(int w, int h, const std::function<uint32_t(int, int)>& pixel,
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

inline uint32_t Checker(int x, int y, int size, uint32_t a, uint32_t b)
{
    return ((x / size + y / size) & 1) ? a : b;
}

inline TextureRegion Region(Texture* t, int x, int y, int w, int h, uint32_t flags = 0)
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
inline MeshData Sphere(float r, int slices, int stacks, uint32_t top, uint32_t bottom)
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
inline std::unique_ptr<CImageData> FontPicture(int cellW, int cellH, uint32_t background, uint32_t ink)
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

// Writes an 8-bit RGBA PNG whose pixels come from pixel(x, y) as ARGB: one
// compressed IDAT of unfiltered rows, made with zlib, which every system the
// tests run on has.
inline bool WriteRgbaPng(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& pixel)
{
    std::vector<unsigned char> rows;
    rows.reserve(static_cast<size_t>(w * 4 + 1) * h);
    for (int y = 0; y < h; ++y) {
        rows.push_back(0); // no filter
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            rows.push_back(static_cast<unsigned char>(p >> 16));
            rows.push_back(static_cast<unsigned char>(p >> 8));
            rows.push_back(static_cast<unsigned char>(p));
            rows.push_back(static_cast<unsigned char>(p >> 24));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size())) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto put32 = [&file](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(static_cast<unsigned char>(v >> shift));
    };
    auto chunk = [&file, &put32](const char* type, const std::vector<unsigned char>& data) {
        put32(static_cast<uint32_t>(data.size()));
        const size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        put32(static_cast<uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
    };
    std::vector<unsigned char> header;
    for (uint32_t v : {static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<unsigned char>(v >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

// An 8 x 8 picture whose four 2 x 2 corners are wholly transparent, with
// a half-transparent row through the middle, around an opaque yellow.
inline uint32_t CornerCutPixel(int x, int y)
{
    const bool corner = (x < 2 || x >= 6) && (y < 2 || y >= 6);
    if (corner)
        return 0x00FF0000u;
    return y == 4 ? 0x80FFD020u : 0xFFFFD020u;
}

enum class Scene {
    kQuadsBlending,
    kPerspectiveFloor,
    kLitMeshes,
    kSprites,
    kClipRect,
    kText,
    kColourKeyAndAlpha,
};
constexpr Scene kAllScenes[] = {Scene::kQuadsBlending,    Scene::kPerspectiveFloor, Scene::kLitMeshes,
                                Scene::kSprites,          Scene::kClipRect,         Scene::kText,
                                Scene::kColourKeyAndAlpha};

// The scene's name, which is also its reference picture's.
inline const char* SceneName(Scene scene)
{
    switch (scene) {
    case Scene::kQuadsBlending:
        return "quads_blending";
    case Scene::kPerspectiveFloor:
        return "perspective_floor";
    case Scene::kLitMeshes:
        return "lit_meshes";
    case Scene::kSprites:
        return "sprites";
    case Scene::kClipRect:
        return "clip_rect";
    case Scene::kText:
        return "text";
    case Scene::kColourKeyAndAlpha:
        return "colour_key_alpha";
    }
    return "?";
}

template <class Driver>
struct Scenes {
    Driver& d;
    // Where the scenes write the pictures they load back (fonts, keyed
    // pictures); ends in a separator or is empty.
    std::string folder;

    // What the scenes made, for the tests to look at afterwards.
    Texture* plain = nullptr;   // kColourKeyAndAlpha: a TGA loaded without a key
    Texture* withKey = nullptr; // ... and with magenta as its key
    Texture* layered = nullptr; // ... a colour picture with an alpha picture
    IFont* coverage = nullptr;  // kText: a coverage font, an image font, the built-in one
    IFont* image = nullptr;
    IFont* builtIn = nullptr;

    int Scale() const { return d.GetWidth() / 160; }
    float Aspect() const { return static_cast<float>(d.GetWidth()) / static_cast<float>(d.GetHeight()); }

    void Background(uint32_t colour)
    {
        d.SetRenderState(kRenderStateBackground, colour, 0);
        d.Clear(1, 1);
    }
    // Pixels with y up, the origin at the bottom left.
    void UseOrtho()
    {
        float m[16], id[16];
        rowmatrix::Identity(id);
        rowmatrix::Ortho(m, d.GetWidth(), d.GetHeight());
        d.SetTransform(kTransformWorld, id);
        d.SetTransform(kTransformProjection, m);
        d.SetTransform(kTransformView, id);
    }
    // A square of half-size s turned by `degrees` around (cx, cy), in y-up
    // pixels of the 160 x 120 layout.
    void RotatedQuad(float cx, float cy, float s, float degrees, const TextureRegion* region, uint32_t colour)
    {
        const float scale = static_cast<float>(Scale());
        float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), sn = std::sin(a);
        float p[4][3];
        const float k[4][2] = {{-s, -s}, {s, -s}, {-s, s}, {s, s}};
        for (int i = 0; i < 4; ++i) {
            p[i][0] = scale * (cx + k[i][0] * c - k[i][1] * sn);
            p[i][1] = scale * (cy + k[i][0] * sn + k[i][1] * c);
            p[i][2] = 1.0f;
        }
        d.DrawQuad(p[0], p[1], p[2], p[3], region, colour, 0, 0, 0, -1);
    }

    void QuadsBlending()
    {
        const int k = Scale();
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
        d.FillRect(5 * k, 95 * k, 60 * k, 20 * k, 0x80000000, 0, 0, 0, 0);
    }

    // A checkered floor in perspective and a red wall half sunk into it.
    void PerspectiveFloor()
    {
        Background(0xFF000000);
        float proj[16], view[16], id[16];
        rowmatrix::Identity(id);
        rowmatrix::Perspective(proj, 0.785398f, Aspect(), 1.0f, 100.0f);
        // The game's world: z up, the camera behind and above looking along -y.
        const float eye[3] = {0, 6, 3}, at[3] = {0, -2, 0}, up[3] = {0, 0, 1};
        rowmatrix::LookAt(view, eye, at, up);
        d.SetTransform(kTransformWorld, id);
        d.SetTransform(kTransformProjection, proj);
        d.SetTransform(kTransformView, view);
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
        // The depth test hides the wall's lower half.
        d.SetTexture(nullptr, 0);
        float w0[3] = {-1.5f, -2, 1}, w1[3] = {1.5f, -2, 1}, w2[3] = {-1.5f, -2, -1}, w3[3] = {1.5f, -2, -1};
        d.DrawColorQuad(w0, w1, w2, w3, 0xFFC03030, 0, 0, 0);
    }

    void LitMeshes()
    {
        Background(0xFF202840);
        float proj[16], view[16], world[16];
        rowmatrix::Identity(world);
        rowmatrix::Perspective(proj, 0.785398f, Aspect(), 1.0f, 100.0f);
        const float eye[3] = {0, 4.5f, 3}, at[3] = {0, 0, 0}, up[3] = {0, 0, 1};
        rowmatrix::LookAt(view, eye, at, up);
        d.SetTransform(kTransformProjection, proj);
        d.SetTransform(kTransformView, view);
        int32_t ambient[5] = {0, static_cast<int32_t>(0xFF404040), 0, 0, 0};
        d.SetAmbient(ambient);
        Light light{3, 0xFFA0A0A0, 0xFFFFFFFF, 0xFF303030, {0, 0, 0}, {0.8f, -1.0f, -3.0f}};
        d.SetLight(0, &light);
        MeshData ball = Sphere(1.0f, 16, 10, 0xFFF0E0C0, 0xFFC0A080);
        MeshData shiny = Sphere(0.6f, 12, 8, 0xFFFFFF00, 0xFFFFA000);
        int plainMesh = d.CreateMesh(&ball, 0x152);
        int coin = d.CreateMesh(&shiny, 0x1D2);
        d.SetBlendMode(kBlendAlphaTest);
        d.SetRenderState(kRenderStateDepthOff, 0, 0);
        d.SetTransform(kTransformWorld, world);
        d.DrawMesh(plainMesh, 0, 0);
        world[12] = 0.9f; // intersects the first ball
        world[13] = 0.5f;
        d.SetTransform(kTransformWorld, world);
        d.DrawMesh(coin, 0, 0);
        d.SetRenderState(kRenderStateLightingOff, 1, 0);
        world[12] = -1.6f;
        world[13] = 0.5f;
        d.SetTransform(kTransformWorld, world);
        d.DrawMesh(coin, 0, 0);
    }

    void Sprites()
    {
        const int k = Scale();
        Background(0xFF204020);
        // An asymmetric 8 x 8 picture: a red bar on the top, a green bar on the left.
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
        const uint32_t flags[4] = {0, kRegionMirrorX, kRegionMirrorY, kRegionMirrorX | kRegionMirrorY};
        for (int i = 0; i < 4; ++i) {
            TextureRegion r = Region(tex, 0, 0, 8, 8, flags[i]);
            d.DrawSprite((8 + i * 36) * k, 8 * k, &r, 0xFFFFFFFF, 32 * k, 32 * k, -1, 0);
        }
        TextureRegion r = Region(tex, 0, 0, 8, 8);
        d.DrawSprite(8 * k, 50 * k, &r, 0xFFFFFFFF, -1, -1, -1, 0);           // own size
        d.DrawSprite(24 * k, 50 * k, &r, 0xFF8080FF, 64 * k, 16 * k, -1, 0);  // stretched, tinted
        d.DrawSprite(100 * k, 50 * k, &r, 0x80FFFFFF, 48 * k, 48 * k, -1, 0); // half transparent
        TextureRegion part = Region(tex, 0, 0, 4, 4);
        d.DrawSprite(150 * k, 110 * k, &part, 0xFFFFFFFF, 20 * k, 20 * k, -1, 0); // runs off the surface
    }

    void ClipRect()
    {
        const int k = Scale();
        Background(0xFF000000);
        UseOrtho();
        int clip[4] = {40 * k, 30 * k, 80 * k, 60 * k};
        d.SetClipRect(clip);
        d.SetBlendMode(kBlendOpaque);
        d.FillRect(0, 0, d.GetWidth(), d.GetHeight(), 0xFF808080, 0, 0, 0, 0);
        d.SetRenderState(kRenderStateDepthOff, 1, 0);
        RotatedQuad(80, 60, 50, 20, nullptr, 0xFFFF8000);
        IFont* font = d.CreateDefaultFont();
        std::string text = "CLIPPED TEXT RUNS OUT";
        d.DrawText(font, 10 * k, 60 * k, &text, 0xFF00FFFF, 0);
        d.SetClipRect(nullptr);
    }

    // Each font kind, one block of lines for every 160 pixels of width, and
    // a glowing line and glyph-less bytes where they draw nothing at 160.
    void Text()
    {
        CFormat* tga = GetImageLoader()->GetFormat("TGA Image");
        const std::string small = folder + "small.tga", big = folder + "big.tga";
        tga->Save(small.c_str(), FontPicture(8, 10, 0xFF000000, 0xFFFFFFFF).get(), nullptr);
        tga->Save(big.c_str(), FontPicture(12, 12, 0xFFFF00FF, 0xFF40A0FF).get(), nullptr);
        coverage = d.LoadFont(small.c_str(), kFontCoverage | kFontProportional, 0xFF000000);
        image = d.LoadFontImage(big.c_str(), 0xFFFF00FF);
        builtIn = d.CreateDefaultFont();
        Background(0xFF303030);
        d.SetBlendMode(kBlendAlpha);
        std::string line = "Road No. 12 - ABC xyz";
        for (int row = 0; row < Scale(); ++row) {
            const int y = row * 110;
            d.DrawText(coverage, 4, y + 4, &line, 0xFFFFFFFF, 0);
            d.DrawText(coverage, 4, y + 16, &line, 0xFF40FF40, 0);
            d.DrawText(image, 4, y + 32, &line, 0xFFFFFFFF, 0);
            d.DrawTextEx(image, 4, y + 50, &line, 0xFFFFFF00, 0xFFFF0000, 0xFF000000, 0, 0, 0, 0);
            std::string console = "SwitchRenderer gfxdrv.dll\nquit_";
            d.DrawText(builtIn, 4, y + 80, &console, 0xFFFFFFFF, 0);
        }
        std::string high = "\x80\xE4\x01"; // no glyphs: advance, draw nothing
        d.DrawText(builtIn, 4, 100, &high, 0xFFFFFFFF, 0);
        d.SetBlendMode(kBlendGlow);
        d.DrawText(coverage, 300, 200, &line, 0xFF40FF40, 0);
    }

    void ColourKeyAndAlpha()
    {
        const int k = Scale();
        CFormat* tga = GetImageLoader()->GetFormat("TGA Image");
        const std::string keyed = folder + "keyed.tga";
        tga->Save(keyed.c_str(),
                  MakeImage(
                      16, 16,
                      [](int x, int y) -> uint32_t {
                          return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 40 ? 0xFFFFD020 : 0xFFFF00FF;
                      },
                      R8G8B8)
                      .get(),
                  nullptr);
        plain = d.LoadTexture(keyed.c_str(), 0, 0);
        withKey = d.LoadTexture(keyed.c_str(), 0, 0xFFFF00FF);
        // A colour picture with a separate alpha layer, as PNG pictures arrive.
        auto colour = MakeImage(
            32, 8, [](int x, int) { return 0xFF000000u | (x * 8u << 16) | 0x4080u; }, X8R8G8B8);
        auto alpha = std::make_unique<CImageData>();
        alpha->Create(32, 8, A8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x)
                alpha->GetRow(y)[x] = static_cast<BYTE>(x * 8);
        layered = d.CreateTextureFromImage(colour.get(), alpha.get(), 0);
        Background(0xFF000000);
        d.SetBlendMode(kBlendAlpha);
        d.FillRect(0, 0, d.GetWidth(), d.GetHeight() / 2, 0xFF4060C0, 0, 0, 0, 0);
        TextureRegion a = Region(plain, 0, 0, 16, 16), b = Region(withKey, 0, 0, 16, 16);
        d.DrawSprite(10 * k, 20 * k, &a, 0xFFFFFFFF, 48 * k, 48 * k, -1, 0);
        d.DrawSprite(80 * k, 20 * k, &b, 0xFFFFFFFF, 48 * k, 48 * k, -1, 0);
        TextureRegion c = Region(layered, 0, 0, 32, 8);
        d.DrawSprite(10 * k, 80 * k, &c, 0xFFFFFFFF, 140 * k, 30 * k, -1, 0);
    }

    // Draws with a texture, a font and a mesh handle the renderer never made
    // (which must draw nothing).
    void DrawForeignHandles()
    {
        Texture fake{};
        TextureRegion foreign;
        foreign.texture = &fake;
        foreign.width = foreign.height = 4;
        d.DrawSprite(0, 0, &foreign, 0xFFFFFFFF, -1, -1, -1, 0);
        std::string t = "x";
        d.DrawText(reinterpret_cast<IFont*>(&fake), 0, 0, &t, 0xFFFFFFFF, 0);
        d.DrawMesh(12345, 0, 0);
    }

    void Draw(Scene scene)
    {
        switch (scene) {
        case Scene::kQuadsBlending:
            return QuadsBlending();
        case Scene::kPerspectiveFloor:
            return PerspectiveFloor();
        case Scene::kLitMeshes:
            return LitMeshes();
        case Scene::kSprites:
            return Sprites();
        case Scene::kClipRect:
            return ClipRect();
        case Scene::kText:
            return Text();
        case Scene::kColourKeyAndAlpha:
            return ColourKeyAndAlpha();
        }
    }
};

} // namespace renderscenes
