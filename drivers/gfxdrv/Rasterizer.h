// The software rasteriser behind the renderer plug-in: a 32-bit ARGB back
// buffer with a float depth buffer, triangles in clip space (clipped against
// the near and far planes), screen-space sprites and rectangles.
//
// Conventions: pixel (x, y) covers [x, x+1) x [y, y+1) and is sampled at its
// centre; clip space is x, y in [-w, w] (y up), z in [0, w]; depth passes when
// it is less than or equal to the stored depth. Colours are 0xAARRGGBB.
// Everything is deterministic: the same calls give the same pixels, whether
// the one-pixel kernels or the eight- and sixteen-pixel ones (on processors
// with AVX2 or AVX-512) draw them, and whether one thread draws the frame or
// several (each its own band of rows).
#pragma once

#include "drivers/rendercore/RasterBlend.h"

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <memory>
#include <vector>

// A texture as the rasteriser samples it: A8R8G8B8, rows top down, no padding.
struct RasterTexture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Aids for drawing faster; the pixels drawn are the same without them.
    // Prepare makes them (again, after the pixels change): the picture with
    // its edge texels repeated one texel around it, (width + 2) x
    // (height + 2), which spares clamping at the edges; and whether any texel
    // is wholly transparent (when none is, nothing looks for them).
    std::vector<uint32_t> bordered;
    bool anyTransparent = true;
    void Prepare();
};

struct RasterState {
    const RasterTexture* texture = nullptr;
    RasterBlend blend = RasterBlend::kOpaque;
    bool depthTest = true;
    bool depthWrite = true;
    bool bilinearMagnify = false;
    bool bilinearMinify = false;
    // 0 draws both sides, 1 drops triangles wound clockwise on screen,
    // 2 drops those wound counter-clockwise.
    int cull = 0;
    uint8_t alphaReference = 0;
};

// Corner of a triangle in clip space. Colour channels are 0..255; u and v are
// normalised texture coordinates (0..1 spans the texture).
struct RasterVertex {
    float x = 0, y = 0, z = 0, w = 1;
    float r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

// An axis-aligned textured rectangle in screen pixels. The texel rectangle
// (u0, v0)-(u1, v1) is given in texels and stretched over the target
// rectangle; u0 > u1 or v0 > v1 mirrors.
struct RasterSprite {
    int x = 0, y = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    uint32_t tint = 0xFFFFFFFF;
};

class Rasterizer {
public:
    Rasterizer();
    Rasterizer(int width, int height);
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // Reallocates both buffers (black, depth 1) and resets the clip rectangle;
    // calls not yet flushed are dropped.
    bool Resize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The buffers hold what was drawn up to the last Flush (with one thread,
    // every call).
    uint32_t* Pixels() { return m_color.data(); }
    const uint32_t* Pixels() const { return m_color.data(); }
    const float* Depth() const { return m_depth.data(); }

    // How many threads draw: with one (the default) every call draws at
    // once; with more, or on a frame larger than the cache holds, the
    // drawing calls are recorded and Flush draws them band by band, each
    // band of rows written by one thread alone, so the pixels are those one
    // thread drawing at once gives. A large frame's bands are sized for the
    // cache (colour and depth stay in it while every call is drawn on
    // them), and the threads take the next band left until none is; a
    // smaller frame has a band a thread, which follow where the last flush
    // spent its processor time. Clamped to 1..kMaxThreads; pending calls
    // are flushed first. Returns the previous count.
    static constexpr int kMaxThreads = 8;
    int SetThreads(int count);
    int Threads() const { return m_threads; }
    // Draws the recorded calls (nothing with one thread).
    void Flush();
    // The first row of each band of the next flush, and the height; the
    // processor time each thread took in the last flush.
    const std::vector<int>& BandRows() const { return m_bandRows; }
    const std::vector<double>& BandSeconds() const { return m_bandSeconds; }

    // The clip rectangle limits every drawing call but Clear; it is clamped to
    // the surface.
    void SetClipRect(int x, int y, int width, int height);
    void GetClipRect(int out[4]) const;

    void Clear(bool color, uint32_t argb, bool depth, float z = 1.0f);

    void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterState& state);
    // Triangles sharing corners: every index triple names three of the
    // vertexCount vertices (triples with an index out of range are skipped).
    // Each vertex is projected once; the pixels are those DrawTriangle gives.
    // With `indicesKept` the caller keeps the indices unchanged until the
    // next Flush, so that a recording frame keeps their address instead of
    // a copy.
    void DrawTriangles(const RasterVertex* vertices, size_t vertexCount, const uint32_t* indices, size_t indexCount,
                       const RasterState& state, bool indicesKept = false);
    // Room for the corners of the DrawTriangles call that follows: the
    // caller writes `count` corners here and passes this as `vertices`. With
    // several threads the room lies in the recording itself, so that call
    // need not copy them. Any other drawing call, Flush or Resize before it
    // takes the room back.
    RasterVertex* CornerSpace(size_t count);
    void FillRect(int x, int y, int width, int height, uint32_t argb, RasterBlend blend, uint8_t alphaReference = 0);
    // Depth is neither tested nor written. Filtering follows the state's
    // magnify/minify choice by the sprite's scale.
    void DrawSprite(const RasterSprite& sprite, const RasterState& state);

    // Fragments that passed every test since the last reset (for tests).
    uint64_t PixelsDrawn() const { return m_pixelsDrawn; }
    void ResetCounters() { m_pixelsDrawn = 0; }

    // How many pixels the kernels draw at a time: 1, 8 (with AVX2) or 16
    // (with AVX-512: textured runs, small untextured triangles and the setup
    // of indexed ones); the widest the processor has by default.
    // Asking for more than it has gives the widest it has. Returns the
    // previous width.
    static int SetKernelWidth(int pixels);
    // The bytes of colour and depth a band of a large frame keeps (a frame
    // of more than four times this is drawn in bands; 0: the default, 2
    // MiB); for tests and measuring. Returns the previous value.
    static int SetTileBytes(int bytes);
    static int WidestKernel();

    // A corner after projection: pixel position and the attributes z/w, 1/w,
    // u and v in texels, r, g, b, a (not yet divided by w).
    struct alignas(16) ScreenVertex {
        float x = 0, y = 0;
        float pad[2] = {};
        float attr[8] = {};
    };

private:
    // A drawing call recorded for Flush, with the clip rectangle it had.
    enum class CommandKind : uint8_t {
        kClear,
        kTriangle,
        kTriangles,
        kRect,
        kSprite
    };
    struct Command {
        CommandKind kind = CommandKind::kClear;
        int clip[4] = {};
        RasterState state;
        size_t vertexFirst = 0, vertexCount = 0, indexFirst = 0, indexCount = 0;
        const uint32_t* keptIndices = nullptr; // the caller's, instead of recorded ones
        RasterSprite sprite;
        int rect[4] = {};
        uint32_t argb = 0;
        RasterBlend blend = RasterBlend::kOpaque;
        uint8_t alphaReference = 0;
        bool clearColor = false, clearDepth = false;
        float z = 1.0f;
    };
    struct Crew;

    bool Recording() const { return m_threads > 1 || TileRows(m_width, m_height) < m_height; }
    Command& Record(CommandKind kind);
    // Room for `count` more recorded corners, after the m_recordedCount
    // already there.
    RasterVertex* Room(size_t count);
    // Draws the calls on the band rasteriser of rows [y0, y1) sharing this
    // one's buffers.
    void Replay(const Rasterizer& owner, int y0, int y1);
    // Draws band `band` of a flush on its band rasteriser and times it.
    void DrawTiles(int worker);
    // The rows of a band that keeps its colour and depth in the cache.
    static int TileRows(int width, int height);
    void ClearNow(bool color, uint32_t argb, bool depth, float z);
    void DrawTriangleNow(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterState& state);
    void DrawTrianglesNow(const RasterVertex* vertices, size_t vertexCount, const uint32_t* indices, size_t indexCount,
                          const RasterState& state);
    void FillRectNow(int x, int y, int width, int height, uint32_t argb, RasterBlend blend, uint8_t alphaReference);
    void DrawSpriteNow(const RasterSprite& sprite, const RasterState& state);
    void Project(const RasterVertex& v, float textureWidth, float textureHeight, ScreenVertex* out) const;
    void RasterizeTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                           const RasterState& state, bool perspective, const RasterVertex* flatColor);

    int m_width = 0;
    int m_height = 0;
    int m_clipX0 = 0, m_clipY0 = 0, m_clipX1 = 0, m_clipY1 = 0; // half-open
    std::vector<uint32_t> m_color;
    std::vector<float> m_depth;
    // Where the drawing goes: this rasteriser's buffers, or its owner's for
    // a band rasteriser, which clears rows [m_rowFirst, m_rowEnd) only.
    uint32_t* m_colorTarget = nullptr;
    float* m_depthTarget = nullptr;
    int m_rowFirst = 0, m_rowEnd = 0;
    // Several threads: the recorded calls, their corners and indices, the
    // band rasterisers, the threads, and each band's first row (with the
    // height last) and time in the last flush.
    int m_threads = 1;
    std::vector<Command> m_commands;
    // Corners recorded: the first m_recordedCount of m_recordedVertices,
    // which keeps its length from flush to flush (Room lengthens it).
    std::vector<RasterVertex> m_recordedVertices;
    size_t m_recordedCount = 0;
    std::vector<RasterVertex> m_cornerSpace; // CornerSpace's room with one thread
    std::vector<uint32_t> m_recordedIndices;
    std::vector<std::unique_ptr<Rasterizer>> m_bands;
    std::unique_ptr<Crew> m_crew;
    std::vector<int> m_bandRows;
    std::vector<double> m_bandSeconds;
    std::vector<double> m_tileSeconds; // each band's time in the last flush
    std::atomic<int> m_nextTile{0};
    std::vector<ScreenVertex> m_projected; // DrawTriangles' scratch
    std::vector<uint32_t> m_unclipped;     // 1 where a corner needs no clipping
    uint64_t m_pixelsDrawn = 0;
};
