// The rasteriser's kernels: what every build shares. Rasterizer.cpp draws
// with them one pixel at a time on every processor; RasterKernelsAvx2.h
// (eight pixels at a time) and RasterKernelsAvx512.h (sixteen) build on them,
// each compiled by its own file with its own instruction set. All compute
// every value with the same arithmetic in the same order, so they draw the
// same pictures.
//
// The drawing functions are templates over a kernel family (Kernels_Scalar
// below, Kernels_Avx2, Kernels_Avx512): the family draws runs of pixels, fills
// triangles and draws triangle lists the fastest way its processor allows,
// and the shared code around it (set-up, spans, sprites, the pickers that
// make a KernelSet) stays the same. The functions have internal linkage, so
// each file keeps its own copies.
#pragma once

#include "drivers/gfxdrv/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

#define RK_INLINE __attribute__((always_inline)) inline

namespace rasterkernel {

enum class TexMode {
    kUntextured,
    kNearest,
    kBilinear
};
// Depth tested and written, tested only, written only, or neither.
enum class DepthMode {
    kOff,
    kTestWrite,
    kTest,
    kWrite
};

// Sampling window: texels outside [x0, x1] x [y0, y1] are clamped to its edge.
struct Sampler {
    const uint32_t* pixels = nullptr;
    int pitch = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Columns and rows this far outside the window may be read unclamped:
    // they repeat its edge (a bordered texture).
    int reach = 0;
    // False when no texel is wholly transparent: then groups are not checked
    // for being so.
    bool anyTransparent = true;
    // True when every texel the drawing reads is known to lie within the
    // window's reach: then runs are not checked for leaving it.
    bool withinReach = false;
};

// What stays the same over a triangle or a sprite.
struct SpanContext {
    uint32_t* color = nullptr;
    float* depth = nullptr;
    int pitch = 0;
    Sampler sampler;
    uint32_t alphaReference = 0;
    // Constant colour of flat triangles and sprites: lanes 0..256 for
    // modulating, 0..255 as the source of untextured ones.
    __m128i flatScale = _mm_setzero_si128();
    __m128i flatSource = _mm_setzero_si128();
    bool flatWhite = false; // modulating would change nothing
};

// A run of n pixels along a row whose texture coordinates are linear:
// pixel i has depth z0 + i * dz and coordinates (u + i * du, v + i * dv).
// Both kernels compute every value by these formulas, so they agree exactly.
struct Run {
    uint32_t* dst = nullptr;
    float* zbuf = nullptr;
    int n = 0;
    float z0 = 0, dz = 0;
    int32_t u = 0, v = 0, du = 0, dv = 0;
};

// Attribute order: z, 1/w, u, v, r, g, b, a (u..a divided by w when the
// triangle is drawn with perspective).

// A triangle ready for filling: corners sorted top to bottom, attribute
// planes (values at the top corner and their steps per pixel).
struct TriangleEdges {
    float xt, yt, xm, ym;
    float slopeLong, slopeTop, slopeBottom; // x per row of t->b, t->m, m->b
    bool longLeft;
    int rowFirst, rowLast, colFirst, colLast;
};

struct TriangleSetup : TriangleEdges {
    __m128 a03, a47, dx03, dx47, dy03, dy47;
    int32_t du, dv; // texture steps per pixel (16.16) without perspective
};

// What the fill of a small untextured triangle reads: the edges and bounds,
// and the planes (value at the top corner, steps per pixel in x and y) of z
// and the colour channels r, g, b, a.
struct SmallSetup : TriangleEdges {
    float base[5], dx[5], dy[5];
};

// A sprite's rows y0..y1-1 and columns x0..x1-1 (clipped), its top left
// corner (x, y) and its texel coordinates: u0 + (column - x + 0.5) * du.
struct SpriteSetup {
    int x = 0, y = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    float u0 = 0, v0 = 0, du = 0, dv = 0;
};

using FillFn = uint64_t (*)(const SpanContext&, const TriangleSetup&);

// The untextured triangles of one indexed drawing call, their corners
// projected; `unclipped` tells which corners lie inside every clipping
// plane. clip is the clip rectangle (x0, y0, x1, y1, half-open).
struct TriangleList {
    const Rasterizer::ScreenVertex* vertices = nullptr;
    const uint32_t* unclipped = nullptr;
    size_t vertexCount = 0;
    const uint32_t* indices = nullptr;
    size_t indexCount = 0;
    int cull = 0;
    int clip[4] = {};
};
// Draws the list's triangles from index position `first` on, adding the
// pixels drawn to `drawn`. Returns where it stopped: at the first triangle
// with a corner outside a clipping plane (which the caller clips), or
// indexCount.
using ListFn = size_t (*)(const SpanContext&, const TriangleList&, size_t first, uint64_t& drawn);
using SpriteFn = uint64_t (*)(const SpanContext&, const SpriteSetup&);

// One build's kernels: the function for a triangle's, a sprite's or an
// untextured triangle list's state.
struct KernelSet {
    FillFn (*fill)(TexMode texMode, RasterBlend blend, DepthMode depthMode, bool perspective, bool gouraud);
    SpriteFn (*sprite)(bool bilinear, RasterBlend blend);
    ListFn (*list)(RasterBlend blend, DepthMode depthMode);
};
// The AVX2 build's kernels (RasterizerAvx2.cpp) and the AVX-512 build's
// (RasterizerAvx512.cpp). Only call them where the processor has those
// instructions.
const KernelSet& KernelSet_Avx2();
const KernelSet& KernelSet_Avx512();

namespace {

constexpr bool Tests(DepthMode d)
{
    return d == DepthMode::kTestWrite || d == DepthMode::kTest;
}
constexpr bool Writes(DepthMode d)
{
    return d == DepthMode::kTestWrite || d == DepthMode::kWrite;
}

// ---- pixel arithmetic -------------------------------------------------------

// Channel scale 0..256 from 0..255 so that 255 multiplies by exactly one.
RK_INLINE uint32_t Scale256(uint32_t c)
{
    return c + (c >> 7);
}

RK_INLINE uint32_t Lerp(uint32_t p, uint32_t q, uint32_t f)
{ // f in 0..256
    uint32_t nf = 256 - f;
    uint32_t rb = (((p & 0xFF00FF) * nf + (q & 0xFF00FF) * f) >> 8) & 0xFF00FF;
    uint32_t ag = (((p >> 8) & 0xFF00FF) * nf + ((q >> 8) & 0xFF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

// Returns whether the pixel was written.
template <RasterBlend Blend>
RK_INLINE bool BlendPixel(uint32_t* dst, uint32_t src, uint32_t alphaReference)
{
    uint32_t a = src >> 24;
    if constexpr (Blend == RasterBlend::kOpaque) {
        if (a <= alphaReference)
            return false;
        *dst = src | 0xFF000000u;
        return true;
    } else if constexpr (Blend == RasterBlend::kAlphaTest) {
        if (a < 128)
            return false;
        *dst = src | 0xFF000000u;
        return true;
    } else if constexpr (Blend == RasterBlend::kAlpha) {
        if (a == 0)
            return false;
        uint32_t f = Scale256(a);
        *dst = Lerp(*dst, src, f) | 0xFF000000u;
        return true;
    } else {
        if (a == 0)
            return false;
        uint32_t f = Scale256(a);
        uint32_t d = *dst;
        uint32_t r = ((d >> 16) & 0xFF) + (((src >> 16) & 0xFF) * f >> 8);
        uint32_t g = ((d >> 8) & 0xFF) + (((src >> 8) & 0xFF) * f >> 8);
        uint32_t b = (d & 0xFF) + ((src & 0xFF) * f >> 8);
        r = r > 255 ? 255 : r;
        g = g > 255 ? 255 : g;
        b = b > 255 ? 255 : b;
        *dst = 0xFF000000u | (r << 16) | (g << 8) | b;
        return true;
    }
}

// ---- texture sampling -------------------------------------------------------
// Pixels travel as four 16-bit lanes (blue, green, red, alpha) in SSE2
// registers; texture coordinates are 16.16 fixed point in texels.

RK_INLINE int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Smallest integer >= t, for pixel bounds; t is clamped far outside any
// surface first so that the conversion is always defined (NaN gives the low
// bound).
constexpr float kBoundLimit = 1.0e7f;
RK_INLINE __m128i CeilPixel4(__m128 t)
{
    // maxps returns its second operand when the first is NaN.
    const __m128 c = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(-kBoundLimit)), _mm_set1_ps(kBoundLimit));
    const __m128i i = _mm_cvttps_epi32(c);
    return _mm_sub_epi32(i, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(i), c)));
}
RK_INLINE int CeilPixel(float t)
{
    return _mm_cvtsi128_si32(CeilPixel4(_mm_set_ss(t)));
}

// Truncation toward minus infinity for the magnitudes a texture coordinate has.
RK_INLINE int FloorToInt(float f)
{
    int i = static_cast<int>(f);
    return i - (static_cast<float>(i) > f);
}

// Texel coordinates are kept within this range so that 16.16 values, and the
// difference of two of them, never overflow.
constexpr float kCoordinateLimit = 16000.0f;
RK_INLINE int32_t ToFixed(float f)
{
    if (!(f > -kCoordinateLimit))
        f = -kCoordinateLimit; // also catches NaN
    if (f > kCoordinateLimit)
        f = kCoordinateLimit;
    return static_cast<int32_t>(f * 65536.0f);
}
RK_INLINE float ClampCoordinate(float f)
{
    constexpr float kLimit = kCoordinateLimit / 2;
    if (!(f > -kLimit))
        return -kLimit;
    return f > kLimit ? kLimit : f;
}

// Bilinear weights: six bits of the texel fraction, so that 64 - weight
// fits a signed byte for the eight-pixel kernel's byte multiplies.
constexpr int kWeightBits = 6;
// Textures this wide or high are drawn one pixel at a time.
constexpr int kWideTextureLimit = 32768;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kWeightMask = kWeightOne - 1;
constexpr int kWeightShift = 16 - kWeightBits;

RK_INLINE __m128i Unpack(uint32_t p)
{
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), _mm_setzero_si128());
}
RK_INLINE uint32_t Pack(__m128i v)
{
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}

template <TexMode Tex, bool Clamp>
RK_INLINE __m128i Fetch(const Sampler& s, int32_t u, int32_t v)
{
    if constexpr (Tex == TexMode::kNearest) {
        int x = u >> 16, y = v >> 16;
        if constexpr (Clamp) {
            x = ClampInt(x, s.x0, s.x1);
            y = ClampInt(y, s.y0, s.y1);
        }
        return Unpack(s.pixels[y * s.pitch + x]);
    } else {
        int32_t fu = u - 0x8000, fv = v - 0x8000;
        int xa = fu >> 16, ya = fv >> 16, xb = xa + 1, yb = ya + 1;
        int fx = (fu >> kWeightShift) & kWeightMask, fy = (fv >> kWeightShift) & kWeightMask;
        if constexpr (Clamp) {
            xa = ClampInt(xa, s.x0, s.x1);
            xb = ClampInt(xb, s.x0, s.x1);
            ya = ClampInt(ya, s.y0, s.y1);
            yb = ClampInt(yb, s.y0, s.y1);
        }
        const uint32_t* ra = s.pixels + ya * s.pitch;
        const uint32_t* rb = s.pixels + yb * s.pitch;
        // Four transparent texels blend to nothing in every mode.
        if (((ra[xa] | ra[xb] | rb[xa] | rb[xb]) >> 24) == 0)
            return _mm_setzero_si128();
        // Along the row first: (left * (64 - fx) + right * fx) >> 6, then
        // down the column: top + ((bottom - top) * fy) >> 6.
        const __m128i wl = _mm_set1_epi16(static_cast<short>(kWeightOne - fx)),
                      wr = _mm_set1_epi16(static_cast<short>(fx));
        __m128i top = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(Unpack(ra[xa]), wl), _mm_mullo_epi16(Unpack(ra[xb]), wr)), kWeightBits);
        __m128i bottom = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(Unpack(rb[xa]), wl), _mm_mullo_epi16(Unpack(rb[xb]), wr)), kWeightBits);
        return _mm_add_epi16(
            top, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(bottom, top), _mm_set1_epi16(static_cast<short>(fy))),
                                kWeightBits));
    }
}

// Whether every coordinate between a and b (16.16) samples inside the window
// without clamping.
template <TexMode Tex>
RK_INLINE bool InsideWindow(int32_t a, int32_t b, int lo, int hi)
{
    int32_t mn = a < b ? a : b, mx = a < b ? b : a;
    if constexpr (Tex == TexMode::kNearest)
        return (mn >> 16) >= lo && (mx >> 16) <= hi;
    return ((mn - 0x8000) >> 16) >= lo && ((mx - 0x8000) >> 16) + 1 <= hi;
}

// Whether every texel the run reads lies within the sampling window or its
// reach (so needs no clamping): the coordinates are linear, so their
// extremes lie at the run's ends.
template <TexMode Tex>
RK_INLINE bool WithinReach(const Sampler& s, const Run& r)
{
    if (s.withinReach)
        return true;
    const int32_t lastU = r.u + (r.n - 1) * r.du, lastV = r.v + (r.n - 1) * r.dv;
    return InsideWindow<Tex>(r.u, lastU, s.x0 - s.reach, s.x1 + s.reach) &&
           InsideWindow<Tex>(r.v, lastV, s.y0 - s.reach, s.y1 + s.reach);
}

// texel x colour, colour lanes scaled 0..256.
RK_INLINE __m128i ModulateLanes(__m128i texel, __m128i colour)
{
    return _mm_srli_epi16(_mm_mullo_epi16(texel, colour), 8);
}

// Returns whether the pixel was written (and so whether depth may be).
template <RasterBlend Blend>
RK_INLINE bool BlendLanes(uint32_t* dst, __m128i src, uint32_t alphaReference)
{
    uint32_t a = static_cast<uint32_t>(_mm_extract_epi16(src, 3));
    if constexpr (Blend == RasterBlend::kOpaque) {
        if (a <= alphaReference)
            return false;
        *dst = Pack(src) | 0xFF000000u;
        return true;
    } else if constexpr (Blend == RasterBlend::kAlphaTest) {
        if (a < 128)
            return false;
        *dst = Pack(src) | 0xFF000000u;
        return true;
    } else if constexpr (Blend == RasterBlend::kAlpha) {
        if (a == 0)
            return false;
        short f = static_cast<short>(Scale256(a));
        __m128i d = Unpack(*dst);
        __m128i mixed = _mm_add_epi16(_mm_mullo_epi16(src, _mm_set1_epi16(f)),
                                      _mm_mullo_epi16(d, _mm_set1_epi16(static_cast<short>(256 - f))));
        *dst = Pack(_mm_srli_epi16(mixed, 8)) | 0xFF000000u;
        return true;
    } else {
        if (a == 0)
            return false;
        short f = static_cast<short>(Scale256(a));
        __m128i added = _mm_adds_epu16(Unpack(*dst), _mm_srli_epi16(_mm_mullo_epi16(src, _mm_set1_epi16(f)), 8));
        *dst = Pack(added) | 0xFF000000u;
        return true;
    }
}

// ---- runs of pixels ---------------------------------------------------------

RK_INLINE uint32_t ColorChannel(float c)
{
    int i = static_cast<int>(c + 0.5f);
    return static_cast<uint32_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Colour lanes (b, g, r, a) of four floats, rounded and clamped to 0..255.
RK_INLINE __m128i ColourLanes(__m128 c)
{
    __m128i i = _mm_cvttps_epi32(_mm_add_ps(c, _mm_set1_ps(0.5f)));
    i = _mm_packs_epi32(i, i);
    return _mm_min_epi16(_mm_max_epi16(i, _mm_setzero_si128()), _mm_set1_epi16(255));
}

// The colour of a flat triangle: the source of an untextured one, the tint of
// a textured one.
RK_INLINE void SetFlatColour(SpanContext& c, float red, float green, float blue, float alpha)
{
    const uint32_t r = ColorChannel(red), g = ColorChannel(green), b = ColorChannel(blue), a = ColorChannel(alpha);
    c.flatSource = _mm_setr_epi16(static_cast<short>(b), static_cast<short>(g), static_cast<short>(r),
                                  static_cast<short>(a), 0, 0, 0, 0);
    c.flatWhite = (r & g & b & a) == 255;
    c.flatScale = _mm_setr_epi16(static_cast<short>(Scale256(b)), static_cast<short>(Scale256(g)),
                                 static_cast<short>(Scale256(r)), static_cast<short>(Scale256(a)), 0, 0, 0, 0);
}

// Bilinear mixes of two pixels at once, pixel 0 in lanes 0..3 and pixel 1 in
// lanes 4..7, each lane computed as Fetch computes it; false when all eight
// texels are transparent (a mix of four transparent texels is transparent,
// so it draws nothing either way). Without Clamp every texel read lies
// within the window or its reach: each pixel's two columns are neighbours in
// memory, read with one load per row.
template <bool Clamp>
RK_INLINE bool FetchBilinearPair(const Sampler& s, int32_t u0, int32_t v0, int32_t u1, int32_t v1, __m128i& out)
{
    const int32_t fu0 = u0 - 0x8000, fv0 = v0 - 0x8000, fu1 = u1 - 0x8000, fv1 = v1 - 0x8000;
    const __m128i zero = _mm_setzero_si128();
    // The four corners (top left, top right, bottom left, bottom right),
    // each as the two pixels' texels in 32-bit lanes 0 and 1.
    __m128i top, bottom; // left texels in lanes 0, 1, right texels in 2, 3
    if constexpr (Clamp) {
        uint32_t texel[2][4];
        const int32_t us[2] = {fu0, fu1}, vs[2] = {fv0, fv1};
        for (int k = 0; k < 2; ++k) {
            int xa = us[k] >> 16, ya = vs[k] >> 16, xb = xa + 1, yb = ya + 1;
            xa = ClampInt(xa, s.x0, s.x1);
            xb = ClampInt(xb, s.x0, s.x1);
            ya = ClampInt(ya, s.y0, s.y1);
            yb = ClampInt(yb, s.y0, s.y1);
            const uint32_t* ra = s.pixels + ya * s.pitch;
            const uint32_t* rb = s.pixels + yb * s.pitch;
            texel[k][0] = ra[xa];
            texel[k][1] = ra[xb];
            texel[k][2] = rb[xa];
            texel[k][3] = rb[xb];
        }
        auto lanes = [&](int left, int right) {
            return _mm_setr_epi32(static_cast<int>(texel[0][left]), static_cast<int>(texel[1][left]),
                                  static_cast<int>(texel[0][right]), static_cast<int>(texel[1][right]));
        };
        top = lanes(0, 1);
        bottom = lanes(2, 3);
    } else {
        const ptrdiff_t pitch = s.pitch;
        const uint32_t* p0 = s.pixels + (fv0 >> 16) * pitch + (fu0 >> 16);
        const uint32_t* p1 = s.pixels + (fv1 >> 16) * pitch + (fu1 >> 16);
        auto pair = [](const uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
        top = _mm_unpacklo_epi32(pair(p0), pair(p1));
        bottom = _mm_unpacklo_epi32(pair(p0 + pitch), pair(p1 + pitch));
    }
    if (s.anyTransparent) {
        const __m128i alpha = _mm_and_si128(_mm_or_si128(top, bottom), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF)
            return false;
    }
    // Weights (fx0, fx1, fy0, fy1) in 16-bit lanes, spread to each pixel's
    // four lanes.
    const __m128i w =
        _mm_and_si128(_mm_srai_epi32(_mm_setr_epi32(fu0, fu1, fv0, fv1), kWeightShift), _mm_set1_epi32(kWeightMask));
    const __m128i w16 = _mm_packs_epi32(w, w);
    const __m128i wr = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w16, 0x00), 0x55);
    const __m128i wy = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w16, 0xAA), 0xFF);
    const __m128i wl = _mm_sub_epi16(_mm_set1_epi16(kWeightOne), wr);
    // Along the row first: (left * (64 - fx) + right * fx) >> 6, then down
    // the column: top + ((bottom - top) * fy) >> 6.
    const __m128i upper = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), wl),
                                                       _mm_mullo_epi16(_mm_unpackhi_epi8(top, zero), wr)),
                                         kWeightBits);
    const __m128i lower = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), wl),
                                                       _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, zero), wr)),
                                         kWeightBits);
    out = _mm_add_epi16(upper, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(lower, upper), wy), kWeightBits));
    return true;
}

// What the pixel stores cannot alias: the run kernels' own copy of what
// they read of a context.
RK_INLINE SpanContext KernelContext(const SpanContext& context)
{
    SpanContext c;
    c.sampler = context.sampler;
    c.alphaReference = context.alphaReference;
    c.flatScale = context.flatScale;
    c.flatSource = context.flatSource;
    c.flatWhite = context.flatWhite;
    return c;
}

// Two neighbouring pixels (lanes 0..3 and 4..7) drawn as BlendLanes draws
// each; `pass` holds which may be (bit 0 the first, bit 1 the second).
// Returns which were written.
template <RasterBlend Blend>
RK_INLINE int BlendPair(uint32_t* dst, __m128i src, int pass, uint32_t alphaReference)
{
    const uint32_t a0 = static_cast<uint32_t>(_mm_extract_epi16(src, 3)),
                   a1 = static_cast<uint32_t>(_mm_extract_epi16(src, 7));
    int write;
    if constexpr (Blend == RasterBlend::kOpaque)
        write = (a0 > alphaReference) | ((a1 > alphaReference) << 1);
    else if constexpr (Blend == RasterBlend::kAlphaTest)
        write = (a0 >= 128) | ((a1 >= 128) << 1);
    else
        write = (a0 != 0) | ((a1 != 0) << 1);
    write &= pass;
    if (write == 0)
        return 0;
    __m128i lanes = src;
    if constexpr (Blend == RasterBlend::kAlpha || Blend == RasterBlend::kAdditive) {
        const __m128i d =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), _mm_setzero_si128());
        __m128i f = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
        f = _mm_add_epi16(f, _mm_srli_epi16(f, 7));
        if constexpr (Blend == RasterBlend::kAlpha)
            lanes = _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(src, f), _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), f))), 8);
        else
            lanes = _mm_adds_epu16(d, _mm_srli_epi16(_mm_mullo_epi16(src, f), 8));
    }
    const __m128i out = _mm_or_si128(_mm_packus_epi16(lanes, lanes), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    if (write == 3) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), out);
    } else if (write == 1) {
        dst[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
    } else {
        dst[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(out, 4)));
    }
    return write;
}

// Pixels first..n-1 of a run, one at a time (flat bilinear ones two at a
// time). Gouraud colour (lanes b, g, r, a) at pixel i is colour + i * dcolour.
template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Gouraud, bool Clamp>
RK_INLINE uint64_t RunPixels(const SpanContext& context, const Run& run, int first, __m128 colour, __m128 dcolour)
{
    // Local copies: the pixel stores could otherwise alias every field and
    // force it to be read again for each pixel.
    const Run r = run;
    const SpanContext c = KernelContext(context);
    uint64_t drawn = 0;
    int i = first;
    if constexpr (Tex == TexMode::kBilinear && !Gouraud) {
        const __m128i scale = _mm_unpacklo_epi64(c.flatScale, c.flatScale);
        for (; i + 1 < r.n; i += 2) {
            const float z0 = r.z0 + static_cast<float>(i) * r.dz, z1 = r.z0 + static_cast<float>(i + 1) * r.dz;
            bool pass0 = true, pass1 = true;
            if constexpr (Tests(Depth)) {
                pass0 = z0 <= r.zbuf[i];
                pass1 = z1 <= r.zbuf[i + 1];
                if (!pass0 && !pass1)
                    continue;
            }
            __m128i pair;
            if (!FetchBilinearPair<Clamp>(c.sampler, r.u + i * r.du, r.v + i * r.dv, r.u + (i + 1) * r.du,
                                          r.v + (i + 1) * r.dv, pair))
                continue;
            if (!c.flatWhite)
                pair = ModulateLanes(pair, scale);
            const int written = BlendPair<Blend>(r.dst + i, pair, int(pass0) | (int(pass1) << 1), c.alphaReference);
            drawn += static_cast<uint64_t>((written & 1) + (written >> 1));
            if constexpr (Writes(Depth)) {
                if (written & 1)
                    r.zbuf[i] = z0;
                if (written & 2)
                    r.zbuf[i + 1] = z1;
            }
        }
    }
    for (; i < r.n; ++i) {
        const float z = r.z0 + static_cast<float>(i) * r.dz;
        if constexpr (Tests(Depth)) {
            if (!(z <= r.zbuf[i]))
                continue;
        }
        __m128i src;
        if constexpr (Tex != TexMode::kUntextured) {
            __m128i texel = Fetch<Tex, Clamp>(c.sampler, r.u + i * r.du, r.v + i * r.dv);
            if constexpr (Gouraud) {
                __m128i lanes =
                    ColourLanes(_mm_add_ps(colour, _mm_mul_ps(_mm_set1_ps(static_cast<float>(i)), dcolour)));
                src = ModulateLanes(texel, _mm_add_epi16(lanes, _mm_srli_epi16(lanes, 7)));
            } else {
                src = c.flatWhite ? texel : ModulateLanes(texel, c.flatScale);
            }
        } else if constexpr (Gouraud) {
            src = ColourLanes(_mm_add_ps(colour, _mm_mul_ps(_mm_set1_ps(static_cast<float>(i)), dcolour)));
        } else {
            src = c.flatSource;
        }
        if (BlendLanes<Blend>(r.dst + i, src, c.alphaReference)) {
            ++drawn;
            if constexpr (Writes(Depth))
                r.zbuf[i] = z;
        }
    }
    return drawn;
}

// A run, one pixel at a time, clamping texture coordinates only where the
// run leaves the sampling window's reach.
template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Gouraud>
RK_INLINE uint64_t Run_Scalar(const SpanContext& c, const Run& r, __m128 colour, __m128 dcolour)
{
    if constexpr (Tex != TexMode::kUntextured) {
        if (!WithinReach<Tex>(c.sampler, r))
            return RunPixels<Tex, Blend, Depth, Gouraud, true>(c, r, 0, colour, dcolour);
    }
    return RunPixels<Tex, Blend, Depth, Gouraud, false>(c, r, 0, colour, dcolour);
}

// ---- triangles --------------------------------------------------------------

// With perspective, exact texture coordinates and colours are computed every
// this many pixels and interpolated linearly in between.
constexpr int kSegmentShift = 5;
constexpr int kSegment = 1 << kSegmentShift;

RK_INLINE float Lane(__m128 v, int i)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[i];
}

// Sets a triangle up for filling: false when it covers no pixel centre
// within the clip rectangle (x0, y0, x1, y1, half-open), has no area or is
// culled (1 drops clockwise triangles, 2 counter-clockwise ones). With
// perspective the attributes after z and 1/w are divided by w first.
RK_INLINE bool SetupTriangle(const Rasterizer::ScreenVertex& v0, const Rasterizer::ScreenVertex& v1,
                             const Rasterizer::ScreenVertex& v2, int cull, const int clip[4], bool perspective,
                             TriangleSetup& s)
{
    const float area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
    if (area == 0 || !std::isfinite(area))
        return false;
    // On a y-down screen a positive area is a clockwise turn.
    if (cull == 1 && area > 0)
        return false;
    if (cull == 2 && area < 0)
        return false;

    // Sort the corners top to bottom.
    const Rasterizer::ScreenVertex* t = &v0;
    const Rasterizer::ScreenVertex* m = &v1;
    const Rasterizer::ScreenVertex* b = &v2;
    auto order = [](const Rasterizer::ScreenVertex*& upper, const Rasterizer::ScreenVertex*& lower) {
        const bool swap = lower->y < upper->y;
        const Rasterizer::ScreenVertex* first = swap ? lower : upper;
        lower = swap ? upper : lower;
        upper = first;
    };
    order(t, m);
    order(m, b);
    order(t, m);

    // Rows and columns whose pixel centres the bounding box holds, four
    // CeilPixel at once.
    {
        const float minX = std::min({t->x, m->x, b->x}), maxX = std::max({t->x, m->x, b->x});
        alignas(16) int bound[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(bound),
                        CeilPixel4(_mm_sub_ps(_mm_setr_ps(t->y, b->y, minX, maxX), _mm_set1_ps(0.5f))));
        s.rowFirst = std::max(clip[1], bound[0]);
        s.rowLast = std::min(clip[3] - 1, bound[1] - 1);
        s.colFirst = std::max(clip[0], bound[2]);
        s.colLast = std::min(clip[2] - 1, bound[3] - 1);
        if (s.rowFirst > s.rowLast || s.colFirst > s.colLast)
            return false;
    }
    s.xt = t->x;
    s.yt = t->y;
    s.xm = m->x;
    s.ym = m->y;
    const float dyLong = b->y - t->y, dyTop = m->y - t->y, dyBottom = b->y - m->y;
    const float x10 = m->x - t->x, y10 = dyTop, x20 = b->x - t->x, y20 = dyLong;
    const float planeArea = x10 * y20 - x20 * y10;
    if (planeArea == 0 || !std::isfinite(planeArea))
        return false;
    // The three edge slopes and the area's reciprocal in one division.
    {
        const __m128 dy = _mm_setr_ps(dyLong, dyTop, dyBottom, planeArea);
        const __m128 ok = _mm_cmpgt_ps(dy, _mm_setzero_ps());
        const __m128 quotient = _mm_div_ps(_mm_setr_ps(b->x - t->x, m->x - t->x, b->x - m->x, 1.0f),
                                           _mm_or_ps(_mm_and_ps(ok, dy), _mm_andnot_ps(ok, _mm_set1_ps(1.0f))));
        alignas(16) float q[4];
        _mm_store_ps(q, _mm_and_ps(ok, quotient));
        s.slopeLong = q[0];
        s.slopeTop = q[1];
        s.slopeBottom = q[2];
    }
    // The middle corner lies right of the long edge: the long edge is left.
    s.longLeft = (m->x - t->x) * dyLong - dyTop * (b->x - t->x) > 0;

    // Attribute planes.
    __m128 a03[3], a47[3];
    const Rasterizer::ScreenVertex* p[3] = {t, m, b};
    for (int i = 0; i < 3; ++i) {
        a03[i] = _mm_load_ps(p[i]->attr);
        a47[i] = _mm_load_ps(p[i]->attr + 4);
        if (perspective) {
            __m128 iw = _mm_set1_ps(p[i]->attr[1]);
            a03[i] = _mm_mul_ps(a03[i], _mm_setr_ps(1.0f, 1.0f, p[i]->attr[1], p[i]->attr[1]));
            a47[i] = _mm_mul_ps(a47[i], iw);
        }
    }
    const __m128 inv = _mm_set1_ps(1.0f / planeArea);
    const __m128 vy20 = _mm_set1_ps(y20), vy10 = _mm_set1_ps(y10), vx10 = _mm_set1_ps(x10), vx20 = _mm_set1_ps(x20);
    {
        __m128 d1 = _mm_sub_ps(a03[1], a03[0]), d2 = _mm_sub_ps(a03[2], a03[0]);
        s.dx03 = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d1, vy20), _mm_mul_ps(d2, vy10)), inv);
        s.dy03 = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d2, vx10), _mm_mul_ps(d1, vx20)), inv);
        d1 = _mm_sub_ps(a47[1], a47[0]);
        d2 = _mm_sub_ps(a47[2], a47[0]);
        s.dx47 = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d1, vy20), _mm_mul_ps(d2, vy10)), inv);
        s.dy47 = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d2, vx10), _mm_mul_ps(d1, vx20)), inv);
    }
    s.a03 = a03[0];
    s.a47 = a47[0];
    s.du = ToFixed(Lane(s.dx03, 2));
    s.dv = ToFixed(Lane(s.dx03, 3));

    return true;
}

// Texture coordinates of a run from its first and last pixel's (texels).
RK_INLINE void CoordinateRun(float ua, float va, float ue, float ve, int n, Run& r)
{
    r.u = ToFixed(ua);
    r.v = ToFixed(va);
    r.du = r.dv = 0;
    if (n > 1) {
        // Both ends lie within +-kCoordinateLimit, so the difference fits.
        r.du = (ToFixed(ue) - r.u) / (n - 1);
        r.dv = (ToFixed(ve) - r.v) / (n - 1);
    }
}

// One row x0..x1 with attributes a03 = (z, 1/w, u, v), a47 = (r, g, b, a)
// at pixel x0.
template <class Isa, TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective, bool Gouraud>
RK_INLINE uint64_t Span(const SpanContext& c, const TriangleSetup& s, int y, int x0, int x1, __m128 a03, __m128 a47)
{
    Run r;
    r.dst = c.color + static_cast<size_t>(y) * c.pitch + x0;
    r.zbuf = c.depth + static_cast<size_t>(y) * c.pitch + x0;
    r.dz = Lane(s.dx03, 0);
    const int count = x1 - x0 + 1;
    const __m128 colourStep = _mm_shuffle_ps(s.dx47, s.dx47, _MM_SHUFFLE(3, 0, 1, 2)); // b, g, r, a
    if constexpr (!Perspective) {
        r.n = count;
        r.z0 = Lane(a03, 0);
        if constexpr (Tex != TexMode::kUntextured) {
            const float ua = Lane(a03, 2), va = Lane(a03, 3);
            r.u = ToFixed(ua);
            r.v = ToFixed(va);
            r.du = s.du;
            r.dv = s.dv;
            // Steep steps on a long row could leave 16.16; then the ends are
            // computed and the steps derived from them.
            const int64_t last = count - 1, limit = static_cast<int64_t>(kCoordinateLimit) << 16;
            const int64_t uEnd = r.u + last * r.du, vEnd = r.v + last * r.dv;
            if (uEnd > limit || uEnd < -limit || vEnd > limit || vEnd < -limit) {
                const float reach = static_cast<float>(last);
                CoordinateRun(ua, va, ua + Lane(s.dx03, 2) * reach, va + Lane(s.dx03, 3) * reach, count, r);
            }
        }
        return Isa::template DrawRun<Tex, Blend, Depth, Gouraud>(
            c, r, _mm_shuffle_ps(a47, a47, _MM_SHUFFLE(3, 0, 1, 2)), colourStep);
    } else {
        // Perspective: exact values every kSegment pixels, linear between.
        // A full segment ends where the next begins (a power of two apart,
        // so the steps are shifts); the last one ends at the span's last
        // pixel, which keeps every reciprocal inside the triangle.
        uint64_t drawn = 0;
        __m128 colourW = _mm_shuffle_ps(a47, a47, _MM_SHUFFLE(3, 0, 1, 2)); // divided by w
        float z = Lane(a03, 0), iw = Lane(a03, 1), ua = Lane(a03, 2), va = Lane(a03, 3);
        const float diw = Lane(s.dx03, 1), dua = Lane(s.dx03, 2), dva = Lane(s.dx03, 3);
        float w = 1.0f / iw;
        int32_t u = ToFixed(ua * w), v = ToFixed(va * w);
        __m128 colour = _mm_mul_ps(colourW, _mm_set1_ps(w));
        for (int done = 0; done < count;) {
            const int remaining = count - done;
            const bool full = remaining > kSegment;
            const int n = full ? kSegment : remaining;
            const float reach = static_cast<float>(full ? kSegment : n - 1);
            const float iwEnd = iw + diw * reach, uaEnd = ua + dua * reach, vaEnd = va + dva * reach;
            const float wEnd = 1.0f / iwEnd;
            const int32_t uEnd = ToFixed(uaEnd * wEnd), vEnd = ToFixed(vaEnd * wEnd);
            Run seg;
            seg.dst = r.dst + done;
            seg.zbuf = r.zbuf + done;
            seg.n = n;
            seg.z0 = z;
            seg.dz = r.dz;
            seg.u = u;
            seg.v = v;
            if (full) {
                seg.du = (uEnd - u) >> kSegmentShift;
                seg.dv = (vEnd - v) >> kSegmentShift;
            } else if (n > 1) {
                seg.du = (uEnd - u) / (n - 1);
                seg.dv = (vEnd - v) / (n - 1);
            }
            __m128 dcolour = _mm_setzero_ps(), colourEnd = colour;
            if constexpr (Gouraud) {
                const __m128 colourWEnd = _mm_add_ps(colourW, _mm_mul_ps(colourStep, _mm_set1_ps(reach)));
                colourEnd = _mm_mul_ps(colourWEnd, _mm_set1_ps(wEnd));
                if (reach > 0)
                    dcolour = _mm_mul_ps(_mm_sub_ps(colourEnd, colour), _mm_set1_ps(1.0f / reach));
                colourW = colourWEnd;
            }
            drawn += Isa::template DrawRun<Tex, Blend, Depth, Gouraud>(c, seg, colour, dcolour);
            z += r.dz * static_cast<float>(n);
            iw = iwEnd;
            ua = uaEnd;
            va = vaEnd;
            u = uEnd;
            v = vEnd;
            colour = colourEnd;
            done += n;
        }
        return drawn;
    }
}

// A triangle row by row, each row's bounds and attributes computed on its own.
template <class Isa, TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective, bool Gouraud>
RK_INLINE uint64_t FillRows(const SpanContext& c, const TriangleSetup& s)
{
    uint64_t drawn = 0;
    for (int y = s.rowFirst; y <= s.rowLast; ++y) {
        const float yc = static_cast<float>(y) + 0.5f;
        const float dy = yc - s.yt;
        const float onLong = s.xt + dy * s.slopeLong;
        const float onShort = yc < s.ym ? s.xt + dy * s.slopeTop : s.xm + (yc - s.ym) * s.slopeBottom;
        const float left = s.longLeft ? onLong : onShort, right = s.longLeft ? onShort : onLong;
        // Left edges own the pixel centres on them, right edges do not.
        const int x0 = std::max(s.colFirst, CeilPixel(left - 0.5f));
        const int x1 = std::min(s.colLast, CeilPixel(right - 0.5f) - 1);
        if (x0 > x1)
            continue;
        const __m128 fx = _mm_set1_ps(static_cast<float>(x0) + 0.5f - s.xt), fy = _mm_set1_ps(dy);
        __m128 a03 = _mm_add_ps(s.a03, _mm_add_ps(_mm_mul_ps(s.dx03, fx), _mm_mul_ps(s.dy03, fy)));
        __m128 a47 = s.a47;
        if constexpr (Gouraud)
            a47 = _mm_add_ps(s.a47, _mm_add_ps(_mm_mul_ps(s.dx47, fx), _mm_mul_ps(s.dy47, fy)));
        drawn += Span<Isa, Tex, Blend, Depth, Perspective, Gouraud>(c, s, y, x0, x1, a03, a47);
    }
    return drawn;
}

// Four rows from y0 on: their first and last columns (first > last where a
// row holds no pixel centre), the first pixel centre's offset from the top
// corner, and the rows' offsets from it. Every lane computes what FillRows
// does for its row, with SSE2.
struct RowBlock_Scalar {
    __m128i first, last;
    __m128 fx, dy;
};

RK_INLINE RowBlock_Scalar RowBounds_Scalar(const TriangleSetup& s, int y0)
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 yc = _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(y0), _mm_setr_epi32(0, 1, 2, 3))), half);
    const __m128 dy = _mm_sub_ps(yc, _mm_set1_ps(s.yt));
    const __m128 onLong = _mm_add_ps(_mm_set1_ps(s.xt), _mm_mul_ps(dy, _mm_set1_ps(s.slopeLong)));
    const __m128 onTop = _mm_add_ps(_mm_set1_ps(s.xt), _mm_mul_ps(dy, _mm_set1_ps(s.slopeTop)));
    const __m128 onBottom =
        _mm_add_ps(_mm_set1_ps(s.xm), _mm_mul_ps(_mm_sub_ps(yc, _mm_set1_ps(s.ym)), _mm_set1_ps(s.slopeBottom)));
    const __m128 upper = _mm_cmplt_ps(yc, _mm_set1_ps(s.ym));
    const __m128 onShort = _mm_or_ps(_mm_and_ps(upper, onTop), _mm_andnot_ps(upper, onBottom));
    const __m128 left = s.longLeft ? onLong : onShort, right = s.longLeft ? onShort : onLong;
    const __m128i colFirst = _mm_set1_epi32(s.colFirst), colLast = _mm_set1_epi32(s.colLast);
    const __m128i from = CeilPixel4(_mm_sub_ps(left, half));
    const __m128i to = _mm_sub_epi32(CeilPixel4(_mm_sub_ps(right, half)), _mm_set1_epi32(1));
    const __m128i fromInside = _mm_cmpgt_epi32(from, colFirst), toInside = _mm_cmpgt_epi32(colLast, to);
    RowBlock_Scalar b;
    b.first = _mm_or_si128(_mm_and_si128(fromInside, from), _mm_andnot_si128(fromInside, colFirst));
    b.last = _mm_or_si128(_mm_and_si128(toInside, to), _mm_andnot_si128(toInside, colLast));
    b.fx = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(b.first), half), _mm_set1_ps(s.xt));
    b.dy = dy;
    return b;
}

// An attribute at the rows' first pixels: a + (dxa * fx + dya * dy).
RK_INLINE __m128 RowStarts_Scalar(float a, float dxa, float dya, const RowBlock_Scalar& b)
{
    return _mm_add_ps(_mm_set1_ps(a),
                      _mm_add_ps(_mm_mul_ps(_mm_set1_ps(dxa), b.fx), _mm_mul_ps(_mm_set1_ps(dya), b.dy)));
}

// An untextured triangle without perspective as FillRows fills it, the rows'
// bounds and starting values computed four rows at a time.
template <class Isa, RasterBlend Blend, DepthMode Depth, bool Gouraud>
uint64_t FillUntexturedRows_Scalar(const SpanContext& c, const TriangleSetup& setup)
{
    const TriangleSetup s = setup; // not aliased by the pixel stores
    alignas(16) float base47[4], dx47[4], dy47[4];
    _mm_store_ps(base47, s.a47);
    _mm_store_ps(dx47, s.dx47);
    _mm_store_ps(dy47, s.dy47);
    const float baseZ = Lane(s.a03, 0), dxZ = Lane(s.dx03, 0), dyZ = Lane(s.dy03, 0);
    alignas(16) int first[4], last[4];
    alignas(16) float start[5][4];
    uint64_t drawn = 0;
    for (int y0 = s.rowFirst; y0 <= s.rowLast; y0 += 4) {
        const RowBlock_Scalar block = RowBounds_Scalar(s, y0);
        _mm_store_si128(reinterpret_cast<__m128i*>(first), block.first);
        _mm_store_si128(reinterpret_cast<__m128i*>(last), block.last);
        _mm_store_ps(start[0], RowStarts_Scalar(baseZ, dxZ, dyZ, block));
        if constexpr (Gouraud) {
            for (int k = 0; k < 4; ++k)
                _mm_store_ps(start[1 + k], RowStarts_Scalar(base47[k], dx47[k], dy47[k], block));
        }
        const int rows = std::min(4, s.rowLast - y0 + 1);
        for (int k = 0; k < rows; ++k) {
            if (first[k] > last[k])
                continue;
            const __m128 a03 = _mm_set_ss(start[0][k]);
            const __m128 a47 = Gouraud ? _mm_setr_ps(start[1][k], start[2][k], start[3][k], start[4][k]) : s.a47;
            drawn += Span<Isa, TexMode::kUntextured, Blend, Depth, false, Gouraud>(c, s, y0 + k, first[k], last[k], a03,
                                                                                   a47);
        }
    }
    return drawn;
}

// A triangle the way the kernel family fills it fastest.
template <class Isa, TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective, bool Gouraud>
uint64_t FillTriangle(const SpanContext& c, const TriangleSetup& s)
{
    return Isa::template FillTriangle<Tex, Blend, Depth, Perspective, Gouraud>(c, s);
}

template <class Isa, TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective>
FillFn PickGouraud(bool g)
{
    return g ? &FillTriangle<Isa, Tex, Blend, Depth, Perspective, true>
             : &FillTriangle<Isa, Tex, Blend, Depth, Perspective, false>;
}
template <class Isa, TexMode Tex, RasterBlend Blend, DepthMode Depth>
FillFn PickPerspective(bool p, bool g)
{
    if constexpr (Tex != TexMode::kUntextured) {
        if (p)
            return PickGouraud<Isa, Tex, Blend, Depth, true>(g);
    }
    return PickGouraud<Isa, Tex, Blend, Depth, false>(g);
}
template <class Isa, TexMode Tex, RasterBlend Blend>
FillFn PickDepth(DepthMode d, bool p, bool g)
{
    switch (d) {
    case DepthMode::kTestWrite:
        return PickPerspective<Isa, Tex, Blend, DepthMode::kTestWrite>(p, g);
    case DepthMode::kTest:
        return PickPerspective<Isa, Tex, Blend, DepthMode::kTest>(p, g);
    case DepthMode::kWrite:
        return PickPerspective<Isa, Tex, Blend, DepthMode::kWrite>(p, g);
    default:
        return PickPerspective<Isa, Tex, Blend, DepthMode::kOff>(p, g);
    }
}
template <class Isa, TexMode Tex>
FillFn PickBlend(RasterBlend b, DepthMode d, bool p, bool g)
{
    switch (b) {
    case RasterBlend::kAlphaTest:
        return PickDepth<Isa, Tex, RasterBlend::kAlphaTest>(d, p, g);
    case RasterBlend::kAlpha:
        return PickDepth<Isa, Tex, RasterBlend::kAlpha>(d, p, g);
    case RasterBlend::kAdditive:
        return PickDepth<Isa, Tex, RasterBlend::kAdditive>(d, p, g);
    default:
        return PickDepth<Isa, Tex, RasterBlend::kOpaque>(d, p, g);
    }
}
// The fill function for a texture mode, blend, depth mode, perspective and
// Gouraud choice.
template <class Isa>
FillFn PickFill(TexMode t, RasterBlend b, DepthMode d, bool p, bool g)
{
    switch (t) {
    case TexMode::kNearest:
        return PickBlend<Isa, TexMode::kNearest>(b, d, p, g);
    case TexMode::kBilinear:
        return PickBlend<Isa, TexMode::kBilinear>(b, d, p, g);
    default:
        return PickBlend<Isa, TexMode::kUntextured>(b, d, p, g);
    }
}

// ---- triangle lists ---------------------------------------------------------

template <class Isa, RasterBlend Blend, DepthMode Depth>
size_t DrawEach(const SpanContext& context, const TriangleList& list, size_t t, uint64_t& drawn)
{
    SpanContext c = context;
    for (; t + 2 < list.indexCount; t += 3) {
        const uint32_t i0 = list.indices[t], i1 = list.indices[t + 1], i2 = list.indices[t + 2];
        if (i0 >= list.vertexCount || i1 >= list.vertexCount || i2 >= list.vertexCount)
            continue;
        if (!list.unclipped[i0] || !list.unclipped[i1] || !list.unclipped[i2])
            return t;
        const Rasterizer::ScreenVertex &a = list.vertices[i0], &b = list.vertices[i1], &d = list.vertices[i2];
        TriangleSetup s;
        if (!SetupTriangle(a, b, d, list.cull, list.clip, false, s))
            continue;
        const __m128 colour = _mm_load_ps(a.attr + 4);
        const bool flat = _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(colour, _mm_load_ps(b.attr + 4)),
                                                     _mm_cmpeq_ps(colour, _mm_load_ps(d.attr + 4)))) == 0xF;
        if (flat) {
            SetFlatColour(c, a.attr[4], a.attr[5], a.attr[6], a.attr[7]);
            drawn += FillTriangle<Isa, TexMode::kUntextured, Blend, Depth, false, false>(c, s);
        } else {
            drawn += FillTriangle<Isa, TexMode::kUntextured, Blend, Depth, false, true>(c, s);
        }
    }
    return list.indexCount;
}

// Draws the list's triangles the way the kernel family draws them fastest.
template <class Isa, RasterBlend Blend, DepthMode Depth>
size_t DrawList(const SpanContext& context, const TriangleList& list, size_t t, uint64_t& drawn)
{
    return Isa::template DrawList<Blend, Depth>(context, list, t, drawn);
}

template <class Isa, RasterBlend Blend>
ListFn PickListDepth(DepthMode d)
{
    switch (d) {
    case DepthMode::kTestWrite:
        return &DrawList<Isa, Blend, DepthMode::kTestWrite>;
    case DepthMode::kTest:
        return &DrawList<Isa, Blend, DepthMode::kTest>;
    case DepthMode::kWrite:
        return &DrawList<Isa, Blend, DepthMode::kWrite>;
    default:
        return &DrawList<Isa, Blend, DepthMode::kOff>;
    }
}
// The list function for a blend and depth mode.
template <class Isa>
ListFn PickList(RasterBlend b, DepthMode d)
{
    switch (b) {
    case RasterBlend::kAlphaTest:
        return PickListDepth<Isa, RasterBlend::kAlphaTest>(d);
    case RasterBlend::kAlpha:
        return PickListDepth<Isa, RasterBlend::kAlpha>(d);
    case RasterBlend::kAdditive:
        return PickListDepth<Isa, RasterBlend::kAdditive>(d);
    default:
        return PickListDepth<Isa, RasterBlend::kOpaque>(d);
    }
}

// ---- sprites ----------------------------------------------------------------

template <class Isa, TexMode Tex, RasterBlend Blend>
uint64_t SpriteRows(const SpanContext& c, const SpriteSetup& s)
{
    Run r;
    r.n = s.x1 - s.x0;
    r.u = ToFixed(s.u0 + (static_cast<float>(s.x0 - s.x) + 0.5f) * s.du);
    r.du = ToFixed(s.du);
    const __m128 none = _mm_setzero_ps();
    uint64_t drawn = 0;
    for (int y = s.y0; y < s.y1; ++y) {
        r.v = ToFixed(s.v0 + (static_cast<float>(y - s.y) + 0.5f) * s.dv);
        r.dst = c.color + static_cast<size_t>(y) * c.pitch + s.x0;
        drawn += Isa::template DrawRun<Tex, Blend, DepthMode::kOff, false>(c, r, none, none);
    }
    return drawn;
}

template <class Isa, TexMode Tex>
SpriteFn PickSpriteBlend(RasterBlend b)
{
    switch (b) {
    case RasterBlend::kAlphaTest:
        return &SpriteRows<Isa, Tex, RasterBlend::kAlphaTest>;
    case RasterBlend::kAlpha:
        return &SpriteRows<Isa, Tex, RasterBlend::kAlpha>;
    case RasterBlend::kAdditive:
        return &SpriteRows<Isa, Tex, RasterBlend::kAdditive>;
    default:
        return &SpriteRows<Isa, Tex, RasterBlend::kOpaque>;
    }
}
template <class Isa>
SpriteFn PickSprite(bool bilinear, RasterBlend b)
{
    return bilinear ? PickSpriteBlend<Isa, TexMode::kBilinear>(b) : PickSpriteBlend<Isa, TexMode::kNearest>(b);
}

// ---- the one-pixel kernels -------------------------------------------------

// Every run one pixel at a time, every triangle row by row (the bounds and
// starts of untextured ones four rows at a time), every list triangle by
// triangle.
struct Kernels_Scalar {
    template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Gouraud>
    static RK_INLINE uint64_t DrawRun(const SpanContext& c, const Run& r, __m128 colour, __m128 dcolour)
    {
        return Run_Scalar<Tex, Blend, Depth, Gouraud>(c, r, colour, dcolour);
    }
    template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective, bool Gouraud>
    static RK_INLINE uint64_t FillTriangle(const SpanContext& c, const TriangleSetup& s)
    {
        if constexpr (Tex == TexMode::kUntextured && !Perspective)
            return FillUntexturedRows_Scalar<Kernels_Scalar, Blend, Depth, Gouraud>(c, s);
        return FillRows<Kernels_Scalar, Tex, Blend, Depth, Perspective, Gouraud>(c, s);
    }
    template <RasterBlend Blend, DepthMode Depth>
    static RK_INLINE size_t DrawList(const SpanContext& c, const TriangleList& list, size_t t, uint64_t& drawn)
    {
        return DrawEach<Kernels_Scalar, Blend, Depth>(c, list, t, drawn);
    }
};

// The kernels of one family as a table.
template <class Isa>
constexpr KernelSet MakeKernelSet()
{
    return KernelSet{&PickFill<Isa>, &PickSprite<Isa>, &PickList<Isa>};
}

} // namespace
} // namespace rasterkernel
