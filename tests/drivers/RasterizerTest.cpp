#include "drivers/gfxdrv/Rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Screen pixel -> clip space for a W x H surface at w = 1.
RasterVertex At(const Rasterizer& r, float x, float y, float z = 0.5f)
{
    RasterVertex v;
    v.x = x / r.Width() * 2.0f - 1.0f;
    v.y = 1.0f - y / r.Height() * 2.0f;
    v.z = z;
    return v;
}

RasterVertex Colored(RasterVertex v, uint32_t argb)
{
    v.a = static_cast<float>(argb >> 24);
    v.r = static_cast<float>((argb >> 16) & 0xFF);
    v.g = static_cast<float>((argb >> 8) & 0xFF);
    v.b = static_cast<float>(argb & 0xFF);
    return v;
}

uint32_t Pixel(const Rasterizer& r, int x, int y)
{
    return r.Pixels()[y * r.Width() + x];
}

RasterState Flat(RasterBlend blend = RasterBlend::kOpaque, bool depth = false)
{
    RasterState s;
    s.blend = blend;
    s.depthTest = s.depthWrite = depth;
    return s;
}

TEST(Rasterizer, SharedEdgesCoverEveryPixelExactlyOnce)
{
    // A jittered grid of triangles drawn additively with a tiny colour: a pixel
    // hit twice (seam overlap) or never (crack) shows up as a wrong value.
    Rasterizer r(64, 64);
    r.Clear(true, 0xFF000000, true);
    srand(7);
    const int n = 6;
    float gx[n + 1][n + 1], gy[n + 1][n + 1];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            bool border = i == 0 || j == 0 || i == n || j == n;
            float jx = border ? 0.0f : (rand() % 1000) / 1000.0f * 4.0f - 2.0f;
            float jy = border ? 0.0f : (rand() % 1000) / 1000.0f * 4.0f - 2.0f;
            gx[j][i] = 8.0f + i * 8.0f + jx;
            gy[j][i] = 8.0f + j * 8.0f + jy;
        }
    RasterState s = Flat(RasterBlend::kAdditive);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            RasterVertex a = Colored(At(r, gx[j][i], gy[j][i]), 0xFF010101);
            RasterVertex b = Colored(At(r, gx[j][i + 1], gy[j][i + 1]), 0xFF010101);
            RasterVertex c = Colored(At(r, gx[j + 1][i], gy[j + 1][i]), 0xFF010101);
            RasterVertex d = Colored(At(r, gx[j + 1][i + 1], gy[j + 1][i + 1]), 0xFF010101);
            // Alternate windings and diagonals.
            if ((i + j) % 2) {
                r.DrawTriangle(a, b, d, s);
                r.DrawTriangle(a, c, d, s);
            } else {
                r.DrawTriangle(a, c, b, s);
                r.DrawTriangle(c, b, d, s);
            }
        }
    int wrong = 0;
    for (int y = 8; y < 56; ++y)
        for (int x = 8; x < 56; ++x)
            wrong += Pixel(r, x, y) != 0xFF010101u;
    EXPECT_EQ(wrong, 0);
}

} // namespace

namespace {

TEST(Rasterizer, DepthTestKeepsTheNearerTriangleInEitherOrder)
{
    for (int order = 0; order < 2; ++order) {
        Rasterizer r(16, 16);
        r.Clear(true, 0xFF000000, true);
        RasterState s = Flat(RasterBlend::kOpaque, true);
        auto draw = [&](float z, uint32_t c) {
            r.DrawTriangle(Colored(At(r, 0, 0, z), c), Colored(At(r, 16, 0, z), c), Colored(At(r, 0, 16, z), c), s);
        };
        if (order == 0) {
            draw(0.3f, 0xFFFF0000);
            draw(0.6f, 0xFF00FF00);
        } else {
            draw(0.6f, 0xFF00FF00);
            draw(0.3f, 0xFFFF0000);
        }
        EXPECT_EQ(Pixel(r, 2, 2), 0xFFFF0000u) << "order " << order;
        EXPECT_FLOAT_EQ(r.Depth()[2 * 16 + 2], 0.3f);
    }
}

TEST(Rasterizer, NearPlaneClipsWithoutDrawingBehindTheEye)
{
    // One corner behind the eye (z < 0, w < 0): only the part in front is drawn
    // and nothing wraps around to the other side of the screen.
    Rasterizer r(32, 32);
    r.Clear(true, 0xFF000000, true);
    RasterVertex a, b, c;
    a.x = -0.5f;
    a.y = -0.5f;
    a.z = 0.5f;
    a.w = 1.0f;
    b.x = 0.5f;
    b.y = -0.5f;
    b.z = 0.5f;
    b.w = 1.0f;
    c.x = 0.0f;
    c.y = 0.5f;
    c.z = -1.0f;
    c.w = -0.5f;
    r.DrawTriangle(a, b, c, Flat());
    int top = 0, bottom = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            (y < 16 ? top : bottom) += Pixel(r, x, y) != 0xFF000000u;
    EXPECT_GT(bottom, 0);
    EXPECT_EQ(top, 0);
    // Wholly behind: nothing.
    r.Clear(true, 0xFF000000, true);
    r.ResetCounters();
    a.z = b.z = -0.1f;
    r.DrawTriangle(a, b, c, Flat());
    EXPECT_EQ(r.PixelsDrawn(), 0u);
}

TEST(Rasterizer, TexturingIsPerspectiveCorrect)
{
    // Texture left half black, right half white, on a quad whose right edge is
    // four times as far away: u = 0.5 lands at the projection of the quad's
    // midpoint, well right of the screen midpoint of the two edges.
    RasterTexture tex;
    tex.width = 2;
    tex.height = 1;
    tex.pixels = {0xFF000000, 0xFFFFFFFF};
    Rasterizer r(200, 100);
    r.Clear(true, 0xFF0000FF, true);
    RasterState s = Flat();
    s.texture = &tex;
    // Left edge at x = -1, w = 1; right edge at x = +4 (w = 4) -> screen +1.
    auto corner = [](float x, float y, float w, float u) {
        RasterVertex v;
        v.x = x;
        v.y = y;
        v.z = 0.5f * w;
        v.w = w;
        v.u = u;
        v.v = 0.5f;
        return v;
    };
    RasterVertex tl = corner(-1, 1, 1, 0), bl = corner(-1, -1, 1, 0);
    RasterVertex tr = corner(4, 4, 4, 1), br = corner(4, -4, 4, 1);
    r.DrawTriangle(tl, tr, br, s);
    r.DrawTriangle(tl, br, bl, s);
    // Midpoint in space: x = 1.5, w = 2.5 -> ndc 0.6 -> screen x = 160.
    EXPECT_EQ(Pixel(r, 157, 50), 0xFF000000u);
    EXPECT_EQ(Pixel(r, 163, 50), 0xFFFFFFFFu);
}

TEST(Rasterizer, GouraudInterpolatesCornerColours)
{
    Rasterizer r(90, 90);
    r.Clear(true, 0xFF000000, true);
    r.DrawTriangle(Colored(At(r, 0, 0), 0xFFFF0000), Colored(At(r, 90, 0), 0xFF00FF00),
                   Colored(At(r, 0, 90), 0xFF0000FF), Flat());
    uint32_t c = Pixel(r, 29, 29); // near the centroid (30, 30)
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(static_cast<int>((c >> shift) & 0xFF), 85, 4) << shift;
    EXPECT_GT((Pixel(r, 1, 1) >> 16) & 0xFF, 240u);
}

TEST(Rasterizer, BlendModes)
{
    struct Case {
        RasterBlend blend;
        uint32_t src;
        uint32_t expected;
    } cases[] = {
        {RasterBlend::kOpaque, 0x80FF0000, 0xFFFF0000},
        {RasterBlend::kOpaque, 0x00FF0000, 0xFF204060}, // alpha 0 dropped
        {RasterBlend::kAlphaTest, 0x7FFF0000, 0xFF204060},
        {RasterBlend::kAlphaTest, 0x80FF0000, 0xFFFF0000},
        {RasterBlend::kAlpha, 0x80FFFFFF, 0xFF90A0B0},
        {RasterBlend::kAlpha, 0xFF123456, 0xFF123456},
        {RasterBlend::kAlpha, 0x00FFFFFF, 0xFF204060},
        {RasterBlend::kAdditive, 0xFFF0F0F0, 0xFFFFFFFF}, // saturates
        {RasterBlend::kAdditive, 0x80404040, 0xFF406080},
    };
    for (const Case& c : cases) {
        Rasterizer r(4, 4);
        r.Clear(true, 0xFF204060, true);
        r.FillRect(1, 1, 2, 2, c.src, c.blend);
        EXPECT_EQ(Pixel(r, 1, 1), c.expected) << std::hex << c.src << " mode " << static_cast<int>(c.blend);
        EXPECT_EQ(Pixel(r, 0, 0), 0xFF204060u);
        EXPECT_EQ(Pixel(r, 3, 3), 0xFF204060u);
    }
}

TEST(Rasterizer, ClipRectLimitsEveryPrimitive)
{
    Rasterizer r(20, 20);
    r.Clear(true, 0xFF000000, true);
    r.SetClipRect(5, 6, 4, 3);
    int clip[4];
    r.GetClipRect(clip);
    EXPECT_EQ(clip[0], 5);
    EXPECT_EQ(clip[3], 3);
    RasterTexture tex;
    tex.width = tex.height = 1;
    tex.pixels = {0xFFFFFFFF};
    RasterState s = Flat();
    s.texture = &tex;
    r.FillRect(0, 0, 20, 20, 0xFFFFFFFF, RasterBlend::kOpaque);
    r.DrawTriangle(At(r, -5, -5), At(r, 60, -5), At(r, -5, 60), Flat());
    RasterSprite sp;
    sp.width = sp.height = 20;
    sp.u1 = sp.v1 = 1;
    r.DrawSprite(sp, s);
    int inside = 0, outside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool in = x >= 5 && x < 9 && y >= 6 && y < 9;
            (in ? inside : outside) += Pixel(r, x, y) == 0xFFFFFFFFu;
        }
    EXPECT_EQ(inside, 12);
    EXPECT_EQ(outside, 0);
    r.SetClipRect(-100, -100, 1000, 1000);
    r.GetClipRect(clip);
    EXPECT_EQ(clip[0], 0);
    EXPECT_EQ(clip[2], 20);
}

TEST(Rasterizer, SpritesScaleAndMirror)
{
    RasterTexture tex; // 2 x 2: red green / blue white
    tex.width = tex.height = 2;
    tex.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    struct Case {
        bool mirrorX, mirrorY;
        uint32_t topLeft, bottomRight;
    } cases[] = {
        {false, false, 0xFFFF0000, 0xFFFFFFFF},
        {true, false, 0xFF00FF00, 0xFF0000FF},
        {false, true, 0xFF0000FF, 0xFF00FF00},
        {true, true, 0xFFFFFFFF, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        Rasterizer r(8, 8);
        r.Clear(true, 0xFF000000, true);
        RasterState s = Flat();
        s.texture = &tex;
        s.bilinearMagnify = false;
        RasterSprite sp;
        sp.x = 1;
        sp.y = 2;
        sp.width = sp.height = 4;
        sp.u0 = c.mirrorX ? 2.0f : 0.0f;
        sp.u1 = c.mirrorX ? 0.0f : 2.0f;
        sp.v0 = c.mirrorY ? 2.0f : 0.0f;
        sp.v1 = c.mirrorY ? 0.0f : 2.0f;
        r.DrawSprite(sp, s);
        EXPECT_EQ(Pixel(r, 1, 2), c.topLeft);
        EXPECT_EQ(Pixel(r, 2, 3), c.topLeft); // each texel covers 2 x 2 pixels
        EXPECT_EQ(Pixel(r, 4, 5), c.bottomRight);
        EXPECT_EQ(Pixel(r, 5, 2), 0xFF000000u);
        EXPECT_EQ(Pixel(r, 1, 6), 0xFF000000u);
    }
}

TEST(Rasterizer, BilinearFilteringBlendsNeighbouringTexels)
{
    RasterTexture tex;
    tex.width = 2;
    tex.height = 1;
    tex.pixels = {0xFF000000, 0xFFFFFFFF};
    for (bool smooth : {false, true}) {
        Rasterizer r(8, 1);
        r.Clear(true, 0xFF000000, true);
        RasterState s = Flat();
        s.texture = &tex;
        s.bilinearMagnify = smooth;
        RasterSprite sp;
        sp.width = 8;
        sp.height = 1;
        sp.u1 = 2;
        sp.v1 = 1;
        r.DrawSprite(sp, s);
        int previous = -1, distinct = 0;
        for (int x = 0; x < 8; ++x) {
            int g = (Pixel(r, x, 0) >> 8) & 0xFF;
            EXPECT_GE(g, previous);
            distinct += g != previous;
            previous = g;
        }
        EXPECT_EQ(distinct > 2, smooth);
        EXPECT_EQ(Pixel(r, 0, 0), 0xFF000000u);
        EXPECT_EQ(Pixel(r, 7, 0), 0xFFFFFFFFu);
    }
}

TEST(Rasterizer, DegenerateAndHugeInputStaysSafe)
{
    Rasterizer r(16, 16);
    r.Clear(true, 0xFF000000, true);
    RasterVertex a = At(r, 1, 1), b = At(r, 1, 1), c = At(r, 1, 1);
    r.DrawTriangle(a, b, c, Flat());
    RasterVertex nan;
    nan.x = NAN;
    r.DrawTriangle(nan, a, At(r, 10, 10), Flat());
    EXPECT_EQ(r.PixelsDrawn(), 0u);
    RasterVertex big1, big2, big3;
    big1.x = 1e30f;
    big2.y = -1e30f;
    big3.x = -1e30f;
    big3.y = 1e30f;
    r.DrawTriangle(big1, big2, big3, Flat());
    EXPECT_LE(r.PixelsDrawn(), 256u);
    r.FillRect(-1000000, -1000000, 2147483647, 2147483647, 0xFFFFFFFF, RasterBlend::kOpaque);
    EXPECT_EQ(Pixel(r, 15, 15), 0xFFFFFFFFu);
    EXPECT_FALSE(r.Resize(0, 10));
    EXPECT_EQ(r.Width(), 16);
}

} // namespace

namespace {

// A busy scene: every blend mode with and without depth, flat and Gouraud
// colour, nearest and bilinear textures with and without perspective, some
// crossing the texture's edge, sprites mirrored, scaled and tinted, all under
// a clip rectangle and at sizes that leave partial groups of eight pixels.
struct SceneResult {
    std::vector<uint32_t> colour;
    std::vector<float> depth;
    uint64_t drawn = 0;
};

// With `border`, the texture carries its repeated edge (RasterTexture::
// Prepare), which changes how it is read but not what is drawn. `threads`
// draw it, `frames` times over (each frame blended over the last, the bands
// of several threads moving between frames).
SceneResult DrawBusyScene(bool border, int threads = 1, int frames = 1)
{
    Rasterizer r(97, 83);
    r.SetThreads(threads);
    SceneResult out;
    for (int frame = 0; frame < frames; ++frame) {
        r.Clear(frame == 0, 0xFF336699, true);
        r.SetClipRect(3, 2, 90, 78);
        RasterTexture tex;
        tex.width = 13;
        tex.height = 9;
        for (int y = 0; y < tex.height; ++y)
            for (int x = 0; x < tex.width; ++x) {
                uint32_t alpha = (x + y) % 4 == 0 ? 0u : ((x * 37 + y * 11) % 3 == 0 ? 0x80u : 0xFFu);
                tex.pixels.push_back((alpha << 24) | static_cast<uint32_t>(x * 19 % 256) << 16 |
                                     static_cast<uint32_t>(y * 29 % 256) << 8 |
                                     static_cast<uint32_t>((x * y * 7) % 256));
            }
        if (border)
            tex.Prepare();
        srand(11);
        auto random = [](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rand() % 10000) / 10000.0f; };
        const RasterBlend blends[] = {RasterBlend::kOpaque, RasterBlend::kAlphaTest, RasterBlend::kAlpha,
                                      RasterBlend::kAdditive};
        for (int i = 0; i < 160; ++i) {
            RasterState s;
            s.blend = blends[i % 4];
            s.depthTest = (i / 4) % 2 == 0;
            s.depthWrite = (i / 8) % 3 != 0;
            s.texture = (i / 24) % 3 == 0 ? nullptr : &tex;
            s.bilinearMagnify = s.bilinearMinify = (i / 72) % 2 == 0;
            s.alphaReference = static_cast<uint8_t>(i % 3 == 0 ? 0x80 : 0);
            bool gouraud = i % 5 < 2;
            RasterVertex v[3];
            for (RasterVertex& c : v) {
                float w = i % 2 ? random(0.5f, 4.0f) : 1.0f; // perspective on every other one
                c.x = random(-1.3f, 1.3f) * w;
                c.y = random(-1.3f, 1.3f) * w;
                c.z = random(0.05f, 0.95f) * w;
                c.w = w;
                c.u = random(-0.4f, 1.4f);
                c.v = random(-0.4f, 1.4f);
                c.r = gouraud ? random(0, 255) : 200;
                c.g = gouraud ? random(0, 255) : 120;
                c.b = gouraud ? random(0, 255) : 255;
                c.a = gouraud ? random(0, 255) : (i % 3 ? 255.0f : 150.0f);
            }
            r.DrawTriangle(v[0], v[1], v[2], s);
        }
        for (int i = 0; i < 24; ++i) {
            RasterState s;
            s.texture = &tex;
            s.blend = blends[i % 4];
            s.bilinearMagnify = s.bilinearMinify = i % 2 == 0;
            RasterSprite sp;
            sp.x = static_cast<int>(random(-10, 80));
            sp.y = static_cast<int>(random(-10, 70));
            sp.width = static_cast<int>(random(1, 40));
            sp.height = static_cast<int>(random(1, 30));
            float u0 = random(0, 6), u1 = random(7, 13), v0 = random(0, 4), v1 = random(5, 9);
            sp.u0 = i % 3 == 1 ? u1 : u0;
            sp.u1 = i % 3 == 1 ? u0 : u1;
            sp.v0 = i % 4 == 2 ? v1 : v0;
            sp.v1 = i % 4 == 2 ? v0 : v1;
            sp.tint = i % 2 ? 0xFFFFFFFFu : 0xC080FF40u;
            r.DrawSprite(sp, s);
        }
        // Triangles whose texel rectangles end a fraction of a texel inside or
        // outside the picture, or past its repeated edge, magnified so that
        // the pixels at their corners sample right at those ends.
        for (int i = 0; i < 28; ++i) {
            RasterState s;
            s.texture = &tex;
            s.blend = blends[i % 4];
            s.bilinearMagnify = s.bilinearMinify = i % 2 == 0;
            const float beyond = static_cast<float>(i / 2 - 4) * 0.3f; // texels: -1.2 .. 2.7
            const float u0 = -beyond / tex.width, u1 = 1.0f + beyond / tex.width;
            const float v0 = -beyond / tex.height, v1 = 1.0f + beyond / tex.height;
            const float w = i % 4 == 3 ? 2.0f : 1.0f;
            // Half of the picture's rectangle: the top left or bottom right.
            const bool low = i % 3 == 0;
            const float corners[3][4] = {{low ? 0.9f : -0.9f, low ? 0.9f : -0.9f, low ? u1 : u0, low ? v1 : v0},
                                         {0.9f, -0.9f, u1, v0},
                                         {-0.9f, 0.9f, u0, v1}};
            RasterVertex v[3];
            for (int k = 0; k < 3; ++k) {
                const float depth = k == 0 ? w : 1.0f; // perspective when the corners' w differ
                v[k].x = corners[k][0] * depth;
                v[k].y = corners[k][1] * depth;
                v[k].z = 0.5f * depth;
                v[k].w = depth;
                v[k].u = corners[k][2];
                v[k].v = corners[k][3];
                v[k].r = v[k].g = v[k].b = v[k].a = 255;
            }
            r.DrawTriangle(v[0], v[1], v[2], s);
        }
        // A picture mostly transparent, a ring of visible texels in it: whole
        // groups of pixels read transparent texels alone, some of them one
        // texel from visible ones.
        RasterTexture ring;
        ring.width = 24;
        ring.height = 20;
        for (int y = 0; y < ring.height; ++y)
            for (int x = 0; x < ring.width; ++x) {
                const float d = std::hypot(static_cast<float>(x) - 11.5f, static_cast<float>(y) - 9.5f);
                const bool visible = (d > 5.0f && d < 7.0f) || (x == 23 && y == 0);
                ring.pixels.push_back(visible ? 0xFF000000u | static_cast<uint32_t>(x * 10) << 16 | (y * 12)
                                              : 0x00FFFFFFu);
            }
        if (border)
            ring.Prepare();
        for (int i = 0; i < 24; ++i) {
            RasterState s;
            s.texture = &ring;
            s.blend = blends[i % 4];
            s.depthTest = i % 3 == 0;
            s.bilinearMagnify = s.bilinearMinify = true;
            RasterVertex v[3];
            for (RasterVertex& c : v) {
                float w = i % 2 ? random(0.5f, 3.0f) : 1.0f;
                c.x = random(-1.2f, 1.2f) * w;
                c.y = random(-1.2f, 1.2f) * w;
                c.z = random(0.05f, 0.95f) * w;
                c.w = w;
                c.u = random(-0.2f, 1.2f);
                c.v = random(-0.2f, 1.2f);
            }
            r.DrawTriangle(v[0], v[1], v[2], s);
            RasterSprite sp;
            sp.x = static_cast<int>(random(-10, 80));
            sp.y = static_cast<int>(random(-10, 70));
            sp.width = static_cast<int>(random(8, 60));
            sp.height = static_cast<int>(random(8, 50));
            sp.u0 = random(0, 10);
            sp.u1 = random(12, 24);
            sp.v0 = random(0, 8);
            sp.v1 = random(10, 20);
            r.DrawSprite(sp, s);
        }
        // Small triangles sharing corners, as meshes are drawn: a jittered grid
        // of cells a few pixels wide, flat where three corners share a colour,
        // one corner behind the eye; every blend, depth mode and culling.
        constexpr int kGrid = 22;
        std::vector<RasterVertex> grid;
        for (int y = 0; y <= kGrid; ++y)
            for (int x = 0; x <= kGrid; ++x) {
                RasterVertex c;
                c.x = -1.05f + 2.1f * static_cast<float>(x) / kGrid + random(-0.03f, 0.03f);
                c.y = -1.05f + 2.1f * static_cast<float>(y) / kGrid + random(-0.03f, 0.03f);
                c.z = random(0.02f, 0.9f);
                const bool shared = (x / 4 + y / 3) % 2 == 0;
                c.r = shared ? 90.0f : random(0, 255);
                c.g = shared ? 250.0f : random(0, 255);
                c.b = shared ? 30.0f : random(0, 255);
                c.a = shared ? (x / 7 % 2 ? 200.0f : 120.0f) : random(0, 255);
                grid.push_back(c);
            }
        grid[7 * (kGrid + 1) + 9].w = -0.3f;
        std::vector<uint32_t> cells;
        for (uint32_t y = 0; y < kGrid; ++y)
            for (uint32_t x = 0; x < kGrid; ++x) {
                const uint32_t a = y * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1, d = c + 1;
                cells.insert(cells.end(), {a, c, b, b, c, d});
            }
        for (int i = 0; i < 8; ++i) {
            RasterState s;
            s.blend = blends[i % 4];
            s.depthTest = i % 3 != 2;
            s.depthWrite = i % 5 != 1;
            s.cull = i / 3 % 3;
            s.alphaReference = static_cast<uint8_t>(i == 4 ? 0x80 : 0);
            r.DrawTriangles(grid.data(), grid.size(), cells.data(), cells.size(), s);
            for (RasterVertex& c : grid)
                c.z *= 0.9f;
        }
        // Sprites one texel a pixel, as glyphs and unscaled pictures are
        // drawn (each row's texels side by side), some sampling half a texel
        // in, some cut by the clip rectangle.
        for (int i = 0; i < 16; ++i) {
            RasterState s;
            s.texture = i % 2 ? &ring : &tex;
            s.blend = blends[i / 2 % 4];
            RasterSprite sp;
            sp.x = static_cast<int>(random(-12, 85));
            sp.y = static_cast<int>(random(-8, 75));
            sp.u0 = std::floor(random(0, 4)) + (i % 3 == 0 ? 0.5f : 0.0f);
            sp.width = s.texture->width - static_cast<int>(sp.u0) - i % 4;
            sp.u1 = sp.u0 + static_cast<float>(sp.width);
            sp.v0 = std::floor(random(0, 3));
            sp.height = s.texture->height - static_cast<int>(sp.v0);
            sp.v1 = sp.v0 + static_cast<float>(sp.height);
            sp.tint = i % 4 == 1 ? 0xC080FF40u : 0xFFFFFFFFu;
            r.DrawSprite(sp, s);
        }
        r.Flush();
        const std::vector<int>& bands = r.BandRows();
        if (threads > 1 || bands.size() > 2) {
            EXPECT_GE(bands.size(), static_cast<size_t>(threads) + 1);
            EXPECT_TRUE(std::is_sorted(bands.begin(), bands.end()) && bands.front() == 0 && bands.back() == 83);
        }
    }
    out.colour.assign(r.Pixels(), r.Pixels() + r.Width() * r.Height());
    out.depth.assign(r.Depth(), r.Depth() + r.Width() * r.Height());
    out.drawn = r.PixelsDrawn();
    return out;
}

// Each kernel width draws what the one-pixel kernels draw, with textures
// bordered or not. A width the processor does not have is skipped, and says
// so.
class KernelWidth : public ::testing::TestWithParam<int> {};

TEST_P(KernelWidth, EveryTextureLayoutDrawsWhatOnePixelAtATimeDraws)
{
    const int width = GetParam();
    if (width > Rasterizer::WidestKernel())
        GTEST_SKIP() << "this processor has no " << width << "-pixel kernels (the widest it has draws "
                     << Rasterizer::WidestKernel() << " pixels at a time)";
    const int previous = Rasterizer::SetKernelWidth(1);
    const SceneResult reference = DrawBusyScene(false);
    EXPECT_GT(reference.drawn, 5000u);
    Rasterizer::SetKernelWidth(width);
    EXPECT_EQ(Rasterizer::SetKernelWidth(width), width) << "the kernels drawing are not the ones asked for";
    for (bool border : {false, true}) {
        const SceneResult other = DrawBusyScene(border);
        EXPECT_EQ(reference.drawn, other.drawn) << width;
        int colourDiffers = 0, depthDiffers = 0, first = -1;
        for (size_t i = 0; i < reference.colour.size(); ++i) {
            bool differs = reference.colour[i] != other.colour[i];
            colourDiffers += differs;
            depthDiffers += reference.depth[i] != other.depth[i];
            if (differs && first < 0)
                first = static_cast<int>(i);
        }
        EXPECT_EQ(colourDiffers, 0) << width << " pixels at a time, border " << border << ", first at " << first % 97
                                    << ", " << first / 97;
        EXPECT_EQ(depthDiffers, 0) << width << " pixels at a time, border " << border;
    }
    Rasterizer::SetKernelWidth(previous);
}

INSTANTIATE_TEST_SUITE_P(Rasterizer, KernelWidth, ::testing::Values(1, 8, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Pixels";
                         });

// Several threads, each drawing its band of rows, draw what one draws, at
// every kernel width; over several frames, whose bands differ as they follow
// the time spent; so do the bands of a large frame, on any thread count.
class Threads : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Threads, DrawWhatOneThreadDraws)
{
    const auto [width, threads] = GetParam();
    if (width > Rasterizer::WidestKernel())
        GTEST_SKIP() << "this processor has no " << width << "-pixel kernels";
    const int previous = Rasterizer::SetKernelWidth(width);
    const SceneResult reference = DrawBusyScene(true, 1, 3);
    EXPECT_GT(reference.drawn, 15000u);
    // A band a thread; then the frame taken as a large one, in bands of 16
    // rows the threads share (and one thread alone).
    for (int tiled = 0; tiled < 2; ++tiled) {
        Rasterizer::SetTileBytes(tiled ? 1024 : 0);
        for (int count : {threads, 1}) {
            if (count == 1 && !tiled)
                continue;
            const SceneResult other = DrawBusyScene(true, count, 3);
            EXPECT_EQ(reference.drawn, other.drawn);
            int colourDiffers = 0, depthDiffers = 0, first = -1;
            for (size_t i = 0; i < reference.colour.size(); ++i) {
                const bool differs = reference.colour[i] != other.colour[i];
                colourDiffers += differs;
                depthDiffers += reference.depth[i] != other.depth[i];
                if (differs && first < 0)
                    first = static_cast<int>(i);
            }
            EXPECT_EQ(colourDiffers, 0) << count << " threads, tiled " << tiled << ", first at " << first % 97
                                        << ", " << first / 97;
            EXPECT_EQ(depthDiffers, 0) << count << " threads, tiled " << tiled;
        }
    }
    Rasterizer::SetTileBytes(0);
    Rasterizer::SetKernelWidth(previous);
}

INSTANTIATE_TEST_SUITE_P(Rasterizer, Threads, ::testing::Combine(::testing::Values(1, 8, 16), ::testing::Values(2, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::to_string(std::get<0>(info.param)) + "Pixels" +
                                    std::to_string(std::get<1>(info.param)) + "Threads";
                         });

TEST(Rasterizer, ThreadsFlushBeforeTheyChangeAndDrawNothingUntilFlushed)
{
    Rasterizer r(40, 30);
    EXPECT_EQ(r.SetThreads(2), 1);
    r.Clear(true, 0xFF102030, false);
    r.FillRect(5, 5, 10, 10, 0xFFFFFFFF, RasterBlend::kOpaque);
    EXPECT_EQ(r.Pixels()[0], 0xFF000000u) << "recorded calls wait for Flush";
    EXPECT_EQ(r.SetThreads(Rasterizer::kMaxThreads + 5), 2);
    EXPECT_EQ(r.Threads(), Rasterizer::kMaxThreads);
    EXPECT_EQ(r.Pixels()[0], 0xFF102030u) << "changing the thread count draws what was recorded";
    EXPECT_EQ(r.Pixels()[6 * 40 + 6], 0xFFFFFFFFu);
    EXPECT_EQ(r.PixelsDrawn(), 100u);
    // More threads than rows: the extra ones have no band.
    ASSERT_TRUE(r.Resize(40, 3));
    r.FillRect(0, 0, 40, 3, 0xFF00FF00, RasterBlend::kOpaque);
    r.Flush();
    EXPECT_EQ(r.Pixels()[2 * 40 + 39], 0xFF00FF00u);
    EXPECT_EQ(r.SetThreads(0), Rasterizer::kMaxThreads);
    EXPECT_EQ(r.Threads(), 1);
}

} // namespace

namespace {

TEST(Rasterizer, SharedCornersDrawWhatSeparateTrianglesDraw)
{
    // A fan of triangles, one corner behind the eye (so clipped), one
    // triple naming a vertex that does not exist (skipped); Gouraud or flat,
    // opaque or blended, on the whole surface or a band of rows that some
    // triangles miss, with every kernel width.
    std::vector<RasterVertex> v(7);
    for (int i = 0; i < 6; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / 6.0f, w = 1.0f + 0.3f * static_cast<float>(i);
        v[i].x = 0.8f * std::cos(a) * w;
        v[i].y = 0.8f * std::sin(a) * w;
        v[i].z = 0.4f * w;
        v[i].w = w;
        v[i].r = static_cast<float>(40 * i);
        v[i].g = 255.0f - static_cast<float>(30 * i);
    }
    v[6].z = 0.2f; // the centre
    v[6].w = 1.0f;
    v[3].z = -0.5f; // behind the eye
    v[3].w = -0.2f;
    const std::vector<uint32_t> indices = {6, 0, 1, 6, 1, 2, 6, 2, 3, 6, 3, 4, 6, 4, 5, 6, 5, 0, 6, 0, 99};
    const int previous = Rasterizer::SetKernelWidth(1);
    for (int width : {1, 8, 16}) {
        if (width > Rasterizer::WidestKernel())
            continue;
        Rasterizer::SetKernelWidth(width);
        for (bool flat : {false, true})
            for (RasterBlend blend : {RasterBlend::kOpaque, RasterBlend::kAlpha})
                for (int band : {0, 1}) {
                    std::vector<RasterVertex> corners = v;
                    if (flat)
                        for (RasterVertex& c : corners) {
                            c.r = 200;
                            c.g = 90;
                            c.b = 40;
                            c.a = 160;
                        }
                    RasterState s = Flat(blend, true);
                    Rasterizer shared(64, 48), separate(64, 48);
                    for (Rasterizer* r : {&shared, &separate}) {
                        r->Clear(true, 0xFF000000, true);
                        if (band)
                            r->SetClipRect(0, 30, 64, 5);
                    }
                    shared.DrawTriangles(corners.data(), corners.size(), indices.data(), indices.size(), s);
                    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                        if (indices[t + 2] >= corners.size())
                            continue;
                        separate.DrawTriangle(corners[indices[t]], corners[indices[t + 1]], corners[indices[t + 2]], s);
                    }
                    const std::string what = std::to_string(width) + " pixels, flat " + std::to_string(flat) +
                                             ", blend " + std::to_string(static_cast<int>(blend)) + ", band " +
                                             std::to_string(band);
                    EXPECT_GT(shared.PixelsDrawn(), band ? 100u : 500u) << what;
                    EXPECT_EQ(shared.PixelsDrawn(), separate.PixelsDrawn()) << what;
                    int differs = 0;
                    for (int i = 0; i < 64 * 48; ++i)
                        differs +=
                            shared.Pixels()[i] != separate.Pixels()[i] || shared.Depth()[i] != separate.Depth()[i];
                    EXPECT_EQ(differs, 0) << what;
                }
    }
    Rasterizer::SetKernelWidth(previous);
}

} // namespace

namespace {

// Corners written into CornerSpace's room (with indices the caller keeps)
// draw what the same corners passed from the caller's own array draw, with
// one thread and with two (where the room lies in the recording), several
// calls a frame; room taken back by another call before use is still read
// safely.
TEST(Rasterizer, CornerSpaceDrawsWhatTheCallersOwnCornersDraw)
{
    const std::vector<uint32_t> indices = {0, 1, 2, 2, 1, 3, 0, 3, 7};
    auto corners = [](int call, RasterVertex* out) {
        const float shift = 0.3f * static_cast<float>(call);
        const float xy[4][2] = {{-0.9f, -0.8f}, {0.7f, -0.9f}, {-0.8f, 0.6f}, {0.9f, 0.9f}};
        for (int k = 0; k < 4; ++k) {
            out[k] = RasterVertex{};
            out[k].x = xy[k][0] - shift;
            out[k].y = xy[k][1] + shift * 0.5f;
            out[k].z = 0.2f + 0.1f * static_cast<float>(k + call);
            out[k].r = static_cast<float>(60 * k);
            out[k].g = static_cast<float>(200 - 40 * call);
        }
    };
    for (int threads : {1, 2}) {
        Rasterizer own(48, 40), room(48, 40);
        for (Rasterizer* r : {&own, &room}) {
            r->SetThreads(threads);
            r->Clear(true, 0xFF000000, true);
        }
        RasterState s = Flat(RasterBlend::kAlpha, true);
        for (int call = 0; call < 3; ++call) {
            RasterVertex mine[4];
            corners(call, mine);
            own.DrawTriangles(mine, 4, indices.data(), indices.size(), s);
            RasterVertex* space = room.CornerSpace(4);
            ASSERT_NE(space, nullptr);
            corners(call, space);
            room.DrawTriangles(space, 4, indices.data(), indices.size(), s, true);
        }
        own.Flush();
        room.Flush();
        EXPECT_GT(room.PixelsDrawn(), 1000u) << threads << " threads";
        EXPECT_EQ(room.PixelsDrawn(), own.PixelsDrawn()) << threads << " threads";
        int differs = 0;
        for (int i = 0; i < 48 * 40; ++i)
            differs += room.Pixels()[i] != own.Pixels()[i] || room.Depth()[i] != own.Depth()[i];
        EXPECT_EQ(differs, 0) << threads << " threads";

        // Room taken back by DrawTriangle before the call: whatever the
        // corners then hold, nothing is read outside the recording.
        RasterVertex* stale = room.CornerSpace(4);
        corners(0, stale);
        room.DrawTriangle(stale[0], stale[1], stale[2], s);
        room.DrawTriangles(stale, 4, indices.data(), indices.size(), s);
        room.Flush();
    }
}

} // namespace
