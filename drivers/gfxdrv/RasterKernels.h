// The rasteriser's pixel kernels. This header is compiled three times: by
// Rasterizer.cpp for every processor, by RasterizerWide.cpp with AVX2, where
// runs are drawn eight pixels at a time, and by RasterizerWide16.cpp with
// AVX-512, where textured runs are drawn sixteen pixels at a time, small
// untextured triangles several rows per sixteen-pixel group and indexed
// triangles set up sixteen at once. All compute every value with the same
// arithmetic in the same order, so they draw the same pictures. The functions have internal linkage, so each file keeps its own
// copies.
#pragma once

#include "drivers/gfxdrv/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

#define RK_INLINE __attribute__((always_inline)) inline

namespace rasterkernel {

enum TexMode { kNoTexture = 0, kNearest = 1, kBilinear = 2 };
enum DepthMode { kDepthOff = 0, kDepthTestWrite = 1, kDepthTest = 2, kDepthWrite = 3 };

// Sampling window: texels outside [x0, x1] x [y0, y1] are clamped to its edge.
struct Sampler {
    const uint32_t* pixels = nullptr;
    int pitch = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Columns this far outside the window may be read unclamped: they repeat
    // its edge (a bordered texture).
    int reach = 0;
    // False when no texel is wholly transparent: then groups are not checked
    // for being so.
    bool anyTransparent = true;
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
    bool flatWhite = false;  // modulating would change nothing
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
    float slopeLong, slopeTop, slopeBottom;  // x per row of t->b, t->m, m->b
    bool longLeft;
    int rowFirst, rowLast, colFirst, colLast;
};

struct TriangleSetup : TriangleEdges {
    __m128 a03, a47, dx03, dx47, dy03, dy47;
    int32_t du, dv;  // texture steps per pixel (16.16) without perspective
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
    FillFn (*fill)(int texMode, RasterBlend blend, int depthMode, bool perspective, bool gouraud);
    SpriteFn (*sprite)(bool bilinear, RasterBlend blend);
    ListFn (*list)(RasterBlend blend, int depthMode);
};
// The AVX2 build's kernels (RasterizerWide.cpp) and the AVX-512 build's
// (RasterizerWide16.cpp); null where that file was built without them.
const KernelSet* WideKernels();
const KernelSet* WideKernels16();

namespace {

constexpr bool Tests(int d) { return d == kDepthTestWrite || d == kDepthTest; }
constexpr bool Writes(int d) { return d == kDepthTestWrite || d == kDepthWrite; }

// ---- pixel arithmetic -------------------------------------------------------

// Channel scale 0..256 from 0..255 so that 255 multiplies by exactly one.
RK_INLINE uint32_t Scale256(uint32_t c) { return c + (c >> 7); }

RK_INLINE uint32_t Lerp(uint32_t p, uint32_t q, uint32_t f) {  // f in 0..256
    uint32_t nf = 256 - f;
    uint32_t rb = (((p & 0xFF00FF) * nf + (q & 0xFF00FF) * f) >> 8) & 0xFF00FF;
    uint32_t ag = (((p >> 8) & 0xFF00FF) * nf + ((q >> 8) & 0xFF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

// Returns whether the pixel was written.
template <RasterBlend B>
RK_INLINE bool BlendPixel(uint32_t* dst, uint32_t src, uint32_t alphaReference) {
    uint32_t a = src >> 24;
    if constexpr (B == RasterBlend::Opaque) {
        if (a <= alphaReference) return false;
        *dst = src | 0xFF000000u;
        return true;
    } else if constexpr (B == RasterBlend::AlphaTest) {
        if (a < 128) return false;
        *dst = src | 0xFF000000u;
        return true;
    } else if constexpr (B == RasterBlend::Alpha) {
        if (a == 0) return false;
        uint32_t f = Scale256(a);
        *dst = Lerp(*dst, src, f) | 0xFF000000u;
        return true;
    } else {
        if (a == 0) return false;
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



RK_INLINE int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Smallest integer >= t, for pixel bounds; t is clamped far outside any
// surface first so that the conversion is always defined (NaN gives the low
// bound).
constexpr float kBoundLimit = 1.0e7f;
RK_INLINE __m128i CeilPixel4(__m128 t) {
    // maxps returns its second operand when the first is NaN.
    const __m128 c = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(-kBoundLimit)), _mm_set1_ps(kBoundLimit));
    const __m128i i = _mm_cvttps_epi32(c);
    return _mm_sub_epi32(i, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(i), c)));
}
RK_INLINE int CeilPixel(float t) { return _mm_cvtsi128_si32(CeilPixel4(_mm_set_ss(t))); }

// Truncation toward minus infinity for the magnitudes a texture coordinate has.
RK_INLINE int FloorToInt(float f) {
    int i = static_cast<int>(f);
    return i - (static_cast<float>(i) > f);
}

// Texel coordinates are kept within this range so that 16.16 values, and the
// difference of two of them, never overflow.
constexpr float kCoordinateLimit = 16000.0f;
RK_INLINE int32_t ToFixed(float f) {
    if (!(f > -kCoordinateLimit)) f = -kCoordinateLimit;  // also catches NaN
    if (f > kCoordinateLimit) f = kCoordinateLimit;
    return static_cast<int32_t>(f * 65536.0f);
}
RK_INLINE float ClampCoordinate(float f) {
    constexpr float kLimit = kCoordinateLimit / 2;
    if (!(f > -kLimit)) return -kLimit;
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

RK_INLINE __m128i Unpack(uint32_t p) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), _mm_setzero_si128()); }
RK_INLINE uint32_t Pack(__m128i v) { return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v))); }

template <int T, bool Clamp>
RK_INLINE __m128i Fetch(const Sampler& s, int32_t u, int32_t v) {
    if constexpr (T == kNearest) {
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
        if (((ra[xa] | ra[xb] | rb[xa] | rb[xb]) >> 24) == 0) return _mm_setzero_si128();
        // Along the row first: (left * (64 - fx) + right * fx) >> 6, then
        // down the column: top + ((bottom - top) * fy) >> 6.
        const __m128i wl = _mm_set1_epi16(static_cast<short>(kWeightOne - fx)), wr = _mm_set1_epi16(static_cast<short>(fx));
        __m128i top = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(Unpack(ra[xa]), wl), _mm_mullo_epi16(Unpack(ra[xb]), wr)),
                                     kWeightBits);
        __m128i bottom = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(Unpack(rb[xa]), wl), _mm_mullo_epi16(Unpack(rb[xb]), wr)), kWeightBits);
        return _mm_add_epi16(
            top, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(bottom, top), _mm_set1_epi16(static_cast<short>(fy))),
                                kWeightBits));
    }
}

// Whether every coordinate between a and b (16.16) samples inside the window
// without clamping.
template <int T>
RK_INLINE bool InsideWindow(int32_t a, int32_t b, int lo, int hi) {
    int32_t mn = a < b ? a : b, mx = a < b ? b : a;
    if constexpr (T == kNearest) return (mn >> 16) >= lo && (mx >> 16) <= hi;
    return ((mn - 0x8000) >> 16) >= lo && ((mx - 0x8000) >> 16) + 1 <= hi;
}

// texel x colour, colour lanes scaled 0..256.
RK_INLINE __m128i ModulateLanes(__m128i texel, __m128i colour) { return _mm_srli_epi16(_mm_mullo_epi16(texel, colour), 8); }

// Returns whether the pixel was written (and so whether depth may be).
template <RasterBlend B>
RK_INLINE bool BlendLanes(uint32_t* dst, __m128i src, uint32_t alphaReference) {
    uint32_t a = static_cast<uint32_t>(_mm_extract_epi16(src, 3));
    if constexpr (B == RasterBlend::Opaque) {
        if (a <= alphaReference) return false;
        *dst = Pack(src) | 0xFF000000u;
        return true;
    } else if constexpr (B == RasterBlend::AlphaTest) {
        if (a < 128) return false;
        *dst = Pack(src) | 0xFF000000u;
        return true;
    } else if constexpr (B == RasterBlend::Alpha) {
        if (a == 0) return false;
        short f = static_cast<short>(Scale256(a));
        __m128i d = Unpack(*dst);
        __m128i mixed = _mm_add_epi16(_mm_mullo_epi16(src, _mm_set1_epi16(f)),
                                      _mm_mullo_epi16(d, _mm_set1_epi16(static_cast<short>(256 - f))));
        *dst = Pack(_mm_srli_epi16(mixed, 8)) | 0xFF000000u;
        return true;
    } else {
        if (a == 0) return false;
        short f = static_cast<short>(Scale256(a));
        __m128i added = _mm_adds_epu16(Unpack(*dst), _mm_srli_epi16(_mm_mullo_epi16(src, _mm_set1_epi16(f)), 8));
        *dst = Pack(added) | 0xFF000000u;
        return true;
    }
}

// ---- runs of pixels ---------------------------------------------------------




RK_INLINE uint32_t ColorChannel(float c) {
    int i = static_cast<int>(c + 0.5f);
    return static_cast<uint32_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Colour lanes (b, g, r, a) of four floats, rounded and clamped to 0..255.
RK_INLINE __m128i ColourLanes(__m128 c) {
    __m128i i = _mm_cvttps_epi32(_mm_add_ps(c, _mm_set1_ps(0.5f)));
    i = _mm_packs_epi32(i, i);
    return _mm_min_epi16(_mm_max_epi16(i, _mm_setzero_si128()), _mm_set1_epi16(255));
}

// The colour of a flat triangle: the source of an untextured one, the tint of
// a textured one.
RK_INLINE void SetFlatColour(SpanContext& c, float red, float green, float blue, float alpha) {
    const uint32_t r = ColorChannel(red), g = ColorChannel(green), b = ColorChannel(blue), a = ColorChannel(alpha);
    c.flatSource = _mm_setr_epi16(static_cast<short>(b), static_cast<short>(g), static_cast<short>(r),
                                  static_cast<short>(a), 0, 0, 0, 0);
    c.flatWhite = (r & g & b & a) == 255;
    c.flatScale = _mm_setr_epi16(static_cast<short>(Scale256(b)), static_cast<short>(Scale256(g)),
                                 static_cast<short>(Scale256(r)), static_cast<short>(Scale256(a)), 0, 0, 0, 0);
}

// Pixels first..n-1 of a run, one at a time. Gouraud colour (lanes b, g, r,
// a) at pixel i is colour + i * dcolour.
template <int T, RasterBlend B, int D, bool G, bool Clamp>
RK_INLINE uint64_t RunPixels(const SpanContext& c, const Run& r, int first, __m128 colour, __m128 dcolour) {
    uint64_t drawn = 0;
    for (int i = first; i < r.n; ++i) {
        const float z = r.z0 + static_cast<float>(i) * r.dz;
        if constexpr (Tests(D)) {
            if (!(z <= r.zbuf[i])) continue;
        }
        __m128i src;
        if constexpr (T != kNoTexture) {
            __m128i texel = Fetch<T, Clamp>(c.sampler, r.u + i * r.du, r.v + i * r.dv);
            if constexpr (G) {
                __m128i lanes = ColourLanes(_mm_add_ps(colour, _mm_mul_ps(_mm_set1_ps(static_cast<float>(i)), dcolour)));
                src = ModulateLanes(texel, _mm_add_epi16(lanes, _mm_srli_epi16(lanes, 7)));
            } else {
                src = c.flatWhite ? texel : ModulateLanes(texel, c.flatScale);
            }
        } else if constexpr (G) {
            src = ColourLanes(_mm_add_ps(colour, _mm_mul_ps(_mm_set1_ps(static_cast<float>(i)), dcolour)));
        } else {
            src = c.flatSource;
        }
        if (BlendLanes<B>(r.dst + i, src, c.alphaReference)) {
            ++drawn;
            if constexpr (Writes(D)) r.zbuf[i] = z;
        }
    }
    return drawn;
}

// A run, one pixel at a time, clamping texture coordinates only where the
// run leaves the sampling window.
template <int T, RasterBlend B, int D, bool G>
RK_INLINE uint64_t NarrowRun(const SpanContext& c, const Run& r, __m128 colour, __m128 dcolour) {
    if constexpr (T != kNoTexture) {
        int32_t lastU = r.u + (r.n - 1) * r.du, lastV = r.v + (r.n - 1) * r.dv;
        if (!InsideWindow<T>(r.u, lastU, c.sampler.x0, c.sampler.x1) ||
            !InsideWindow<T>(r.v, lastV, c.sampler.y0, c.sampler.y1))
            return RunPixels<T, B, D, G, true>(c, r, 0, colour, dcolour);
    }
    return RunPixels<T, B, D, G, false>(c, r, 0, colour, dcolour);
}

#ifdef __AVX2__

// Four 16-bit lanes per pixel, eight pixels in two registers: `lo` holds
// pixels 0, 1, 4, 5 and `hi` pixels 2, 3, 6, 7 (the order unpacking and
// packing within 128-bit halves gives).
struct Wide16 {
    __m256i lo, hi;
};

RK_INLINE Wide16 Widen(__m256i p) {
    __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(p, zero), _mm256_unpackhi_epi8(p, zero)};
}

// A per-pixel 32-bit value (0..32767) spread over that pixel's four lanes.
RK_INLINE Wide16 Spread(__m256i w) {
    __m256i both = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    return {_mm256_unpacklo_epi32(both, both), _mm256_unpackhi_epi32(both, both)};
}

// Eight texels (or bilinear mixes) for the coordinates u, v; false when all
// of them are transparent, so nothing would be drawn. The texture's width and
// height are below kWideTextureLimit.
template <int T>
RK_INLINE bool FetchWide(const Sampler& s, __m256i u, __m256i v, Wide16& out) {
    const __m256i x0 = _mm256_set1_epi32(s.x0), x1 = _mm256_set1_epi32(s.x1);
    const __m256i y0 = _mm256_set1_epi32(s.y0), y1 = _mm256_set1_epi32(s.y1);
    const __m256i pitch = _mm256_set1_epi32(s.pitch);
    const int* base = reinterpret_cast<const int*>(s.pixels);
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    if constexpr (T == kNearest) {
        __m256i x = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(u, 16), x0), x1);
        __m256i y = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 16), y0), y1);
        __m256i t = _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_madd_epi16(y, pitch), x), 4);
        if (s.anyTransparent && _mm256_testz_si256(t, alphaMask)) return false;
        out = Widen(t);
        return true;
    } else {
        const __m256i half = _mm256_set1_epi32(0x8000), one = _mm256_set1_epi32(1);
        const __m256i weightMask = _mm256_set1_epi32(kWeightMask);
        __m256i fu = _mm256_sub_epi32(u, half), fv = _mm256_sub_epi32(v, half);
        __m256i xa = _mm256_srai_epi32(fu, 16), ya = _mm256_srai_epi32(fv, 16);
        __m256i xb = _mm256_add_epi32(xa, one), yb = _mm256_add_epi32(ya, one);
        ya = _mm256_min_epi32(_mm256_max_epi32(ya, y0), y1);
        yb = _mm256_min_epi32(_mm256_max_epi32(yb, y0), y1);
        // Row offsets by 16-bit multiplies: rows and pitch stay below 32768.
        __m256i ra = _mm256_madd_epi16(ya, pitch), rb = _mm256_madd_epi16(yb, pitch);
        // Texel pairs (left, right) of pixels 0, 1, 4, 5 (A) and 2, 3, 6, 7
        // (B), each pixel's two texels in one 64-bit element.
        __m256i topA, topB, botA, botB;
        const __m256i reach = _mm256_set1_epi32(s.reach);
        __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_sub_epi32(x0, reach), xa),
                                          _mm256_cmpgt_epi32(xb, _mm256_add_epi32(x1, reach)));
        if (_mm256_testz_si256(outside, outside)) {
            // Both columns inside the window: neighbours in memory, one
            // 64-bit load per row and pixel.
            const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
            __m256i ia = _mm256_permutevar8x32_epi32(_mm256_add_epi32(ra, xa), order);
            __m256i ib = _mm256_permutevar8x32_epi32(_mm256_add_epi32(rb, xa), order);
            const long long* pairs = reinterpret_cast<const long long*>(base);
            topA = _mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(ia), 4);
            topB = _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(ia, 1), 4);
            botA = _mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(ib), 4);
            botB = _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(ib, 1), 4);
        } else {
            xa = _mm256_min_epi32(_mm256_max_epi32(xa, x0), x1);
            xb = _mm256_min_epi32(_mm256_max_epi32(xb, x0), x1);
            __m256i t00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(ra, xa), 4);
            __m256i t01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(ra, xb), 4);
            __m256i t10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rb, xa), 4);
            __m256i t11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rb, xb), 4);
            topA = _mm256_unpacklo_epi32(t00, t01);
            topB = _mm256_unpackhi_epi32(t00, t01);
            botA = _mm256_unpacklo_epi32(t10, t11);
            botB = _mm256_unpackhi_epi32(t10, t11);
        }
        if (s.anyTransparent &&
            _mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(topA, topB), _mm256_or_si256(botA, botB)), alphaMask))
            return false;
        // Interleave each pair's channels (b b g g r r a a) and weigh them
        // with (64 - fx, fx) bytes: one multiply-add per channel.
        const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2,
                                                    6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
        __m256i wx = _mm256_and_si256(_mm256_srai_epi32(fu, kWeightShift), weightMask);
        __m256i wy = _mm256_and_si256(_mm256_srai_epi32(fv, kWeightShift), weightMask);
        __m256i pairWeight = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(kWeightOne), wx), _mm256_slli_epi32(wx, 8));
        pairWeight = _mm256_or_si256(pairWeight, _mm256_slli_epi32(pairWeight, 16));
        const __m256i wA = _mm256_unpacklo_epi32(pairWeight, pairWeight), wB = _mm256_unpackhi_epi32(pairWeight, pairWeight);
        __m256i hTopA = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(topA, interleave), wA), kWeightBits);
        __m256i hTopB = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(topB, interleave), wB), kWeightBits);
        __m256i hBotA = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(botA, interleave), wA), kWeightBits);
        __m256i hBotB = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(botB, interleave), wB), kWeightBits);
        Wide16 fy = Spread(wy);
        out.lo = _mm256_add_epi16(hTopA, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(hBotA, hTopA), fy.lo), kWeightBits));
        out.hi = _mm256_add_epi16(hTopB, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(hBotB, hTopB), fy.hi), kWeightBits));
        return true;
    }
}

// Alpha of each pixel (lane 3) copied to its four lanes, scaled 0..256.
RK_INLINE __m256i AlphaFactor(__m256i lanes) {
    __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lanes, 0xFF), 0xFF);
    return _mm256_add_epi16(a, _mm256_srli_epi16(a, 7));
}

// Colour channel values c + i * dc of the eight pixels, rounded (not yet
// clamped).
RK_INLINE __m256i ChannelWide(__m256 c, __m256 dc, __m256 index) {
    __m256 value = _mm256_add_ps(c, _mm256_mul_ps(index, dc));
    return _mm256_cvttps_epi32(_mm256_add_ps(value, _mm256_set1_ps(0.5f)));
}

// Eight pixels from their channels, each clamped to 0..255 as ColourLanes
// does (saturating to 16 bits first changes nothing there).
RK_INLINE __m256i PixelsFromChannels(__m256i b, __m256i g, __m256i r, __m256i a) {
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, a));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                           13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(bytes, order);
}

// A run eight pixels at a time, the last group masked. Gouraud colour only
// without a texture.
template <int T, RasterBlend B, int D, bool G>
RK_INLINE uint64_t RunWide(const SpanContext& context, const Run& run, __m128 colour, __m128 dcolour) {
    // Local copies: the pixel stores could otherwise alias every field and
    // force it to be read again for each group.
    const Run r = run;
    SpanContext c;
    c.sampler = context.sampler;
    c.alphaReference = context.alphaReference;
    c.flatScale = context.flatScale;
    c.flatSource = context.flatSource;
    c.flatWhite = context.flatWhite;
    static_assert(!G || T == kNoTexture, "textured Gouraud runs are drawn one pixel at a time");
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 laneF = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i laneDu = _mm256_setzero_si256(), laneDv = _mm256_setzero_si256();
    if constexpr (T != kNoTexture) {
        laneDu = _mm256_mullo_epi32(lane, _mm256_set1_epi32(r.du));
        laneDv = _mm256_mullo_epi32(lane, _mm256_set1_epi32(r.dv));
    }
    const __m256i scale = _mm256_broadcastq_epi64(c.flatScale);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(256);
    __m256i threshold;
    if constexpr (B == RasterBlend::Opaque) threshold = _mm256_set1_epi32(static_cast<int>(c.alphaReference));
    else if constexpr (B == RasterBlend::AlphaTest) threshold = _mm256_set1_epi32(127);
    else threshold = zero;
    __m256i flat = zero;
    if constexpr (T == kNoTexture && !G) flat = _mm256_set1_epi32(static_cast<int>(Pack(c.flatSource)));
    // Gouraud channels b, g, r, a: start and step, each in all eight lanes.
    __m256 c0[4], dc[4];
    if constexpr (G) {
        c0[0] = _mm256_broadcastss_ps(colour);
        c0[1] = _mm256_broadcastss_ps(_mm_shuffle_ps(colour, colour, 0x55));
        c0[2] = _mm256_broadcastss_ps(_mm_shuffle_ps(colour, colour, 0xAA));
        c0[3] = _mm256_broadcastss_ps(_mm_shuffle_ps(colour, colour, 0xFF));
        dc[0] = _mm256_broadcastss_ps(dcolour);
        dc[1] = _mm256_broadcastss_ps(_mm_shuffle_ps(dcolour, dcolour, 0x55));
        dc[2] = _mm256_broadcastss_ps(_mm_shuffle_ps(dcolour, dcolour, 0xAA));
        dc[3] = _mm256_broadcastss_ps(_mm_shuffle_ps(dcolour, dcolour, 0xFF));
    }
    uint64_t count = 0;
    for (int g = 0; g < r.n; g += 8) {
        const int left = r.n - g;
        const bool whole = left >= 8;
        const __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lane);
        const __m256 index = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(g)), laneF);
        __m256 z = _mm256_setzero_ps(), oldZ = _mm256_setzero_ps();
        __m256i pass = inRun;
        if constexpr (D != kDepthOff) z = _mm256_add_ps(_mm256_set1_ps(r.z0), _mm256_mul_ps(index, _mm256_set1_ps(r.dz)));
        if constexpr (D != kDepthOff) oldZ = whole ? _mm256_loadu_ps(r.zbuf + g) : _mm256_maskload_ps(r.zbuf + g, inRun);
        if constexpr (Tests(D)) {
            pass = _mm256_and_si256(pass, _mm256_castps_si256(_mm256_cmp_ps(z, oldZ, _CMP_LE_OQ)));
            // Untextured groups cost less than a mispredicted skip.
            if constexpr (T != kNoTexture) {
                if (_mm256_testz_si256(pass, pass)) continue;
            }
        }
        Wide16 src{zero, zero};
        __m256i packed;
        if constexpr (T != kNoTexture) {
            // Lanes past the run's end take its last pixel's coordinates, so
            // that they never push the group off the texel-pair path.
            const __m256i uLast = _mm256_set1_epi32(r.u + (r.n - 1) * r.du);
            const __m256i vLast = _mm256_set1_epi32(r.v + (r.n - 1) * r.dv);
            __m256i u = _mm256_blendv_epi8(uLast, _mm256_add_epi32(_mm256_set1_epi32(r.u + g * r.du), laneDu), inRun);
            __m256i v = _mm256_blendv_epi8(vLast, _mm256_add_epi32(_mm256_set1_epi32(r.v + g * r.dv), laneDv), inRun);
            if (!FetchWide<T>(c.sampler, u, v, src)) continue;
            if (!c.flatWhite) {
                src.lo = _mm256_srli_epi16(_mm256_mullo_epi16(src.lo, scale), 8);
                src.hi = _mm256_srli_epi16(_mm256_mullo_epi16(src.hi, scale), 8);
            }
            packed = _mm256_packus_epi16(src.lo, src.hi);
        } else if constexpr (G) {
            packed = PixelsFromChannels(ChannelWide(c0[0], dc[0], index), ChannelWide(c0[1], dc[1], index),
                                        ChannelWide(c0[2], dc[2], index), ChannelWide(c0[3], dc[3], index));
            if constexpr (B == RasterBlend::Alpha || B == RasterBlend::Additive) src = Widen(packed);
        } else {
            packed = flat;
            if constexpr (B == RasterBlend::Alpha || B == RasterBlend::Additive) src = Widen(packed);
        }
        __m256i write = _mm256_and_si256(pass, _mm256_cmpgt_epi32(_mm256_srli_epi32(packed, 24), threshold));
        if constexpr (T != kNoTexture) {
            if (_mm256_testz_si256(write, write)) continue;
        }
        __m256i* dst = reinterpret_cast<__m256i*>(r.dst + g);
        __m256i result;
        if constexpr (B == RasterBlend::Opaque || B == RasterBlend::AlphaTest) {
            result = _mm256_or_si256(packed, opaque);
        } else {
            __m256i old = whole ? _mm256_loadu_si256(dst) : _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), inRun);
            Wide16 d = Widen(old);
            __m256i fLo = AlphaFactor(src.lo), fHi = AlphaFactor(src.hi);
            __m256i lo, hi;
            if constexpr (B == RasterBlend::Alpha) {
                lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(src.lo, fLo),
                                                        _mm256_mullo_epi16(d.lo, _mm256_sub_epi16(full, fLo))),
                                       8);
                hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(src.hi, fHi),
                                                        _mm256_mullo_epi16(d.hi, _mm256_sub_epi16(full, fHi))),
                                       8);
            } else {
                lo = _mm256_adds_epu16(d.lo, _mm256_srli_epi16(_mm256_mullo_epi16(src.lo, fLo), 8));
                hi = _mm256_adds_epu16(d.hi, _mm256_srli_epi16(_mm256_mullo_epi16(src.hi, fHi), 8));
            }
            result = _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque);
        }
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), write, result);
        if constexpr (Writes(D)) _mm256_maskstore_ps(r.zbuf + g, write, z);
        count += static_cast<uint64_t>(__builtin_popcount(_mm256_movemask_ps(_mm256_castsi256_ps(write))));
    }
    return count;
}

#endif

#ifdef __AVX512BW__

// The sixteen-pixel kernel for textured runs with a flat colour: the eight-
// pixel kernel's arithmetic on 512-bit registers. `lo` holds pixels 0, 1,
// 4, 5, 8, 9, 12, 13 and `hi` the others, two per 128-bit quarter.
struct Wide16x2 {
    __m512i lo, hi;
};

RK_INLINE Wide16x2 Widen16(__m512i p) {
    const __m512i zero = _mm512_setzero_si512();
    return {_mm512_unpacklo_epi8(p, zero), _mm512_unpackhi_epi8(p, zero)};
}

template <int T>
RK_INLINE bool FetchWide16(const Sampler& s, __m512i u, __m512i v, Wide16x2& out) {
    const __m512i x0 = _mm512_set1_epi32(s.x0), x1 = _mm512_set1_epi32(s.x1);
    const __m512i y0 = _mm512_set1_epi32(s.y0), y1 = _mm512_set1_epi32(s.y1);
    const __m512i pitch = _mm512_set1_epi32(s.pitch);
    const __m512i alphaMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const void* base = s.pixels;
    if constexpr (T == kNearest) {
        __m512i x = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(u, 16), x0), x1);
        __m512i y = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(v, 16), y0), y1);
        __m512i t = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_madd_epi16(y, pitch), x), base, 4);
        if (s.anyTransparent && _mm512_test_epi32_mask(t, alphaMask) == 0) return false;
        out = Widen16(t);
        return true;
    } else {
        const __m512i half = _mm512_set1_epi32(0x8000), one = _mm512_set1_epi32(1);
        const __m512i weightMask = _mm512_set1_epi32(kWeightMask);
        __m512i fu = _mm512_sub_epi32(u, half), fv = _mm512_sub_epi32(v, half);
        __m512i xa = _mm512_srai_epi32(fu, 16), ya = _mm512_srai_epi32(fv, 16);
        __m512i xb = _mm512_add_epi32(xa, one), yb = _mm512_add_epi32(ya, one);
        ya = _mm512_min_epi32(_mm512_max_epi32(ya, y0), y1);
        yb = _mm512_min_epi32(_mm512_max_epi32(yb, y0), y1);
        __m512i ra = _mm512_madd_epi16(ya, pitch), rb = _mm512_madd_epi16(yb, pitch);
        __m512i topA, topB, botA, botB;
        const __m512i reach = _mm512_set1_epi32(s.reach);
        if ((_mm512_cmpgt_epi32_mask(_mm512_sub_epi32(x0, reach), xa) |
             _mm512_cmpgt_epi32_mask(xb, _mm512_add_epi32(x1, reach))) == 0) {
            const __m512i order = _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
            __m512i ia = _mm512_permutexvar_epi32(order, _mm512_add_epi32(ra, xa));
            __m512i ib = _mm512_permutexvar_epi32(order, _mm512_add_epi32(rb, xa));
            topA = _mm512_i32gather_epi64(_mm512_castsi512_si256(ia), base, 4);
            topB = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(ia, 1), base, 4);
            botA = _mm512_i32gather_epi64(_mm512_castsi512_si256(ib), base, 4);
            botB = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(ib, 1), base, 4);
        } else {
            xa = _mm512_min_epi32(_mm512_max_epi32(xa, x0), x1);
            xb = _mm512_min_epi32(_mm512_max_epi32(xb, x0), x1);
            __m512i t00 = _mm512_i32gather_epi32(_mm512_add_epi32(ra, xa), base, 4);
            __m512i t01 = _mm512_i32gather_epi32(_mm512_add_epi32(ra, xb), base, 4);
            __m512i t10 = _mm512_i32gather_epi32(_mm512_add_epi32(rb, xa), base, 4);
            __m512i t11 = _mm512_i32gather_epi32(_mm512_add_epi32(rb, xb), base, 4);
            topA = _mm512_unpacklo_epi32(t00, t01);
            topB = _mm512_unpackhi_epi32(t00, t01);
            botA = _mm512_unpacklo_epi32(t10, t11);
            botB = _mm512_unpackhi_epi32(t10, t11);
        }
        if (s.anyTransparent &&
            _mm512_test_epi32_mask(_mm512_or_si512(_mm512_or_si512(topA, topB), _mm512_or_si512(botA, botB)), alphaMask) == 0)
            return false;
        const __m512i interleave = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15));
        __m512i wx = _mm512_and_si512(_mm512_srai_epi32(fu, kWeightShift), weightMask);
        __m512i wy = _mm512_and_si512(_mm512_srai_epi32(fv, kWeightShift), weightMask);
        __m512i pairWeight = _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(kWeightOne), wx), _mm512_slli_epi32(wx, 8));
        pairWeight = _mm512_or_si512(pairWeight, _mm512_slli_epi32(pairWeight, 16));
        const __m512i wA = _mm512_unpacklo_epi32(pairWeight, pairWeight), wB = _mm512_unpackhi_epi32(pairWeight, pairWeight);
        __m512i hTopA = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(topA, interleave), wA), kWeightBits);
        __m512i hTopB = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(topB, interleave), wB), kWeightBits);
        __m512i hBotA = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(botA, interleave), wA), kWeightBits);
        __m512i hBotB = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(botB, interleave), wB), kWeightBits);
        const __m512i fy = _mm512_or_si512(wy, _mm512_slli_epi32(wy, 16));
        const __m512i fyLo = _mm512_unpacklo_epi32(fy, fy), fyHi = _mm512_unpackhi_epi32(fy, fy);
        out.lo = _mm512_add_epi16(hTopA, _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(hBotA, hTopA), fyLo), kWeightBits));
        out.hi = _mm512_add_epi16(hTopB, _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(hBotB, hTopB), fyHi), kWeightBits));
        return true;
    }
}


template <int T, RasterBlend B, int D>
RK_INLINE uint64_t RunWide16Steps(const SpanContext& c, const Run& r, __m512i laneDu, __m512i laneDv) {
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512 laneF = _mm512_cvtepi32_ps(lane);
    const __m512i scale = _mm512_broadcastq_epi64(c.flatScale);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i full = _mm512_set1_epi16(256);
    __m512i threshold;
    if constexpr (B == RasterBlend::Opaque) threshold = _mm512_set1_epi32(static_cast<int>(c.alphaReference));
    else if constexpr (B == RasterBlend::AlphaTest) threshold = _mm512_set1_epi32(127);
    else threshold = _mm512_setzero_si512();
    uint64_t count = 0;
    for (int g = 0; g < r.n; g += 16) {
        const int left = r.n - g;
        const __mmask16 inRun = left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
        __m512 z = _mm512_setzero_ps();
        __mmask16 pass = inRun;
        if constexpr (D != kDepthOff) {
            const __m512 index = _mm512_add_ps(_mm512_set1_ps(static_cast<float>(g)), laneF);
            z = _mm512_add_ps(_mm512_set1_ps(r.z0), _mm512_mul_ps(index, _mm512_set1_ps(r.dz)));
        }
        if constexpr (Tests(D)) {
            const __m512 oldZ = _mm512_maskz_loadu_ps(inRun, r.zbuf + g);
            pass = _mm512_mask_cmp_ps_mask(inRun, z, oldZ, _CMP_LE_OQ);
            if (pass == 0) continue;
        }
        // Lanes past the run's end take its last pixel's coordinates, so that
        // they never push the group off the texel-pair path.
        const __m512i uLast = _mm512_set1_epi32(r.u + (r.n - 1) * r.du), vLast = _mm512_set1_epi32(r.v + (r.n - 1) * r.dv);
        __m512i u = _mm512_mask_blend_epi32(inRun, uLast, _mm512_add_epi32(_mm512_set1_epi32(r.u + g * r.du), laneDu));
        __m512i v = _mm512_mask_blend_epi32(inRun, vLast, _mm512_add_epi32(_mm512_set1_epi32(r.v + g * r.dv), laneDv));
        Wide16x2 src;
        if (!FetchWide16<T>(c.sampler, u, v, src)) continue;
        if (!c.flatWhite) {
            src.lo = _mm512_srli_epi16(_mm512_mullo_epi16(src.lo, scale), 8);
            src.hi = _mm512_srli_epi16(_mm512_mullo_epi16(src.hi, scale), 8);
        }
        const __m512i packed = _mm512_packus_epi16(src.lo, src.hi);
        const __mmask16 write = _mm512_mask_cmpgt_epi32_mask(pass, _mm512_srli_epi32(packed, 24), threshold);
        if (write == 0) continue;
        uint32_t* dst = r.dst + g;
        __m512i result;
        if constexpr (B == RasterBlend::Opaque || B == RasterBlend::AlphaTest) {
            result = _mm512_or_si512(packed, opaque);
        } else {
            const Wide16x2 d = Widen16(_mm512_maskz_loadu_epi32(inRun, dst));
            // Alpha scaled 0..256 per pixel, then copied to the pixel's four
            // 16-bit lanes in the lo and hi halves' order.
            const __m512i alpha = _mm512_srli_epi32(packed, 24);
            const __m512i factor = _mm512_add_epi32(alpha, _mm512_srli_epi32(alpha, 7));
            const __m512i fLo = _mm512_shuffle_epi8(
                factor, _mm512_set4_epi32(0x05040504, 0x05040504, 0x01000100, 0x01000100));
            const __m512i fHi = _mm512_shuffle_epi8(
                factor, _mm512_set4_epi32(0x0D0C0D0C, 0x0D0C0D0C, 0x09080908, 0x09080908));
            __m512i lo, hi;
            if constexpr (B == RasterBlend::Alpha) {
                lo = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(src.lo, fLo),
                                                        _mm512_mullo_epi16(d.lo, _mm512_sub_epi16(full, fLo))),
                                       8);
                hi = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(src.hi, fHi),
                                                        _mm512_mullo_epi16(d.hi, _mm512_sub_epi16(full, fHi))),
                                       8);
            } else {
                lo = _mm512_adds_epu16(d.lo, _mm512_srli_epi16(_mm512_mullo_epi16(src.lo, fLo), 8));
                hi = _mm512_adds_epu16(d.hi, _mm512_srli_epi16(_mm512_mullo_epi16(src.hi, fHi), 8));
            }
            result = _mm512_or_si512(_mm512_packus_epi16(lo, hi), opaque);
        }
        _mm512_mask_storeu_epi32(dst, write, result);
        if constexpr (Writes(D)) _mm512_mask_storeu_ps(r.zbuf + g, write, z);
        count += static_cast<uint64_t>(__builtin_popcount(write));
    }
    return count;
}

// What the pixel stores cannot alias: the run kernels' own copy of a context.
RK_INLINE SpanContext KernelContext(const SpanContext& context) {
    SpanContext c;
    c.sampler = context.sampler;
    c.alphaReference = context.alphaReference;
    c.flatScale = context.flatScale;
    c.flatWhite = context.flatWhite;
    return c;
}

// Texture steps of the sixteen lanes: lane i * step.
RK_INLINE __m512i LaneSteps16(int32_t step) {
    return _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), _mm512_set1_epi32(step));
}

template <int T, RasterBlend B, int D>
RK_INLINE uint64_t RunWide16(const SpanContext& context, const Run& run) {
    // Local copies: the pixel stores could otherwise alias every field and
    // force it to be read again for each group.
    const Run r = run;
    const SpanContext c = KernelContext(context);
    return RunWide16Steps<T, B, D>(c, r, LaneSteps16(r.du), LaneSteps16(r.dv));
}

#endif

// A run, eight pixels at a time where W allows (textured Gouraud runs are
// always drawn one pixel at a time).
template <int T, RasterBlend B, int D, bool G, bool W>
RK_INLINE uint64_t AnyRun(const SpanContext& c, const Run& r, __m128 colour, __m128 dcolour) {
#ifdef __AVX512BW__
    if constexpr (W && T != kNoTexture && !G) return RunWide16<T, B, D>(c, r);
#endif
#ifdef __AVX2__
    if constexpr (W && (T == kNoTexture || !G)) return RunWide<T, B, D, G>(c, r, colour, dcolour);
#endif
    return NarrowRun<T, B, D, G>(c, r, colour, dcolour);
}

// ---- triangles --------------------------------------------------------------

// With perspective, exact texture coordinates and colours are computed every
// this many pixels and interpolated linearly in between.
constexpr int kSegmentShift = 5;
constexpr int kSegment = 1 << kSegmentShift;

RK_INLINE float Lane(__m128 v, int i) {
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
                             TriangleSetup& s) {
    const float area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
    if (area == 0 || !std::isfinite(area)) return false;
    // On a y-down screen a positive area is a clockwise turn.
    if (cull == 1 && area > 0) return false;
    if (cull == 2 && area < 0) return false;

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
        if (s.rowFirst > s.rowLast || s.colFirst > s.colLast) return false;
    }
    s.xt = t->x;
    s.yt = t->y;
    s.xm = m->x;
    s.ym = m->y;
    const float dyLong = b->y - t->y, dyTop = m->y - t->y, dyBottom = b->y - m->y;
    const float x10 = m->x - t->x, y10 = dyTop, x20 = b->x - t->x, y20 = dyLong;
    const float planeArea = x10 * y20 - x20 * y10;
    if (planeArea == 0 || !std::isfinite(planeArea)) return false;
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
RK_INLINE void CoordinateRun(float ua, float va, float ue, float ve, int n, Run& r) {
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
template <int T, RasterBlend B, int D, bool P, bool G, bool W>
RK_INLINE uint64_t Span(const SpanContext& c, const TriangleSetup& s, int y, int x0, int x1, __m128 a03, __m128 a47) {
    Run r;
    r.dst = c.color + static_cast<size_t>(y) * c.pitch + x0;
    r.zbuf = c.depth + static_cast<size_t>(y) * c.pitch + x0;
    r.dz = Lane(s.dx03, 0);
    const int count = x1 - x0 + 1;
    const __m128 colourStep = _mm_shuffle_ps(s.dx47, s.dx47, _MM_SHUFFLE(3, 0, 1, 2));  // b, g, r, a
    if constexpr (!P) {
        r.n = count;
        r.z0 = Lane(a03, 0);
        if constexpr (T != kNoTexture) {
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
        return AnyRun<T, B, D, G, W>(c, r, _mm_shuffle_ps(a47, a47, _MM_SHUFFLE(3, 0, 1, 2)), colourStep);
    } else {
        // Perspective: exact values every kSegment pixels, linear between.
        // A full segment ends where the next begins (a power of two apart,
        // so the steps are shifts); the last one ends at the span's last
        // pixel, which keeps every reciprocal inside the triangle.
        uint64_t drawn = 0;
        __m128 colourW = _mm_shuffle_ps(a47, a47, _MM_SHUFFLE(3, 0, 1, 2));  // divided by w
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
            if constexpr (G) {
                const __m128 colourWEnd = _mm_add_ps(colourW, _mm_mul_ps(colourStep, _mm_set1_ps(reach)));
                colourEnd = _mm_mul_ps(colourWEnd, _mm_set1_ps(wEnd));
                if (reach > 0) dcolour = _mm_mul_ps(_mm_sub_ps(colourEnd, colour), _mm_set1_ps(1.0f / reach));
                colourW = colourWEnd;
            }
            drawn += AnyRun<T, B, D, G, W>(c, seg, colour, dcolour);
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

#ifdef __AVX2__
// CeilPixel of eight values.
RK_INLINE __m256i CeilPixelWide(__m256 t) {
    const __m256 c = _mm256_min_ps(_mm256_max_ps(t, _mm256_set1_ps(-kBoundLimit)), _mm256_set1_ps(kBoundLimit));
    const __m256i i = _mm256_cvttps_epi32(c);
    const __m256i below = _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), c, _CMP_LT_OQ));
    return _mm256_sub_epi32(i, below);
}

// ToFixed of eight values.
RK_INLINE __m256i ToFixed8(__m256 f) {
    // maxps returns its second operand when the first is NaN.
    f = _mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(-kCoordinateLimit)), _mm256_set1_ps(kCoordinateLimit));
    return _mm256_cvttps_epi32(_mm256_mul_ps(f, _mm256_set1_ps(65536.0f)));
}

// Eight rows from y0 on: their first and last columns (first > last where a
// row holds no pixel centre), and the first pixel centre's offset from the
// top corner. Every lane computes what FillTriangle does for its row.
struct RowBlock {
    __m256i first, last;
    __m256 fx, dy;
};

template <class Setup>
RK_INLINE RowBlock RowBounds8(const Setup& s, int y0) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 yc = _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(y0), lane)), half);
    const __m256 dy = _mm256_sub_ps(yc, _mm256_set1_ps(s.yt));
    const __m256 onLong = _mm256_add_ps(_mm256_set1_ps(s.xt), _mm256_mul_ps(dy, _mm256_set1_ps(s.slopeLong)));
    const __m256 onTop = _mm256_add_ps(_mm256_set1_ps(s.xt), _mm256_mul_ps(dy, _mm256_set1_ps(s.slopeTop)));
    const __m256 onBottom = _mm256_add_ps(
        _mm256_set1_ps(s.xm), _mm256_mul_ps(_mm256_sub_ps(yc, _mm256_set1_ps(s.ym)), _mm256_set1_ps(s.slopeBottom)));
    const __m256 onShort = _mm256_blendv_ps(onBottom, onTop, _mm256_cmp_ps(yc, _mm256_set1_ps(s.ym), _CMP_LT_OQ));
    const __m256 left = s.longLeft ? onLong : onShort, right = s.longLeft ? onShort : onLong;
    RowBlock b;
    b.first = _mm256_max_epi32(_mm256_set1_epi32(s.colFirst), CeilPixelWide(_mm256_sub_ps(left, half)));
    b.last = _mm256_min_epi32(_mm256_set1_epi32(s.colLast),
                              _mm256_sub_epi32(CeilPixelWide(_mm256_sub_ps(right, half)), _mm256_set1_epi32(1)));
    b.fx = _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(b.first), half), _mm256_set1_ps(s.xt));
    b.dy = dy;
    return b;
}

// An attribute at the rows' first pixels: a + dxa * fx + dya * dy.
RK_INLINE __m256 RowStarts(float a, float dxa, float dya, const RowBlock& b) {
    return _mm256_add_ps(_mm256_set1_ps(a),
                         _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(dxa), b.fx), _mm256_mul_ps(_mm256_set1_ps(dya), b.dy)));
}

// FillTriangle with the rows' bounds and starting attributes computed eight
// rows at a time, lane by lane with the one-row formulas.
template <int T, RasterBlend B, int D, bool P, bool G, bool W>
uint64_t FillTriangleRows8(const SpanContext& c, const TriangleSetup& setup) {
    const TriangleSetup s = setup;  // not aliased by the pixel stores
    constexpr bool kCoordinates = T != kNoTexture;
#ifdef __AVX512BW__
    constexpr bool kSegmentRows = P && !G && W && T != kNoTexture;
    constexpr bool kAffineRows = !P && !G && W && T != kNoTexture;
    // The run kernel's context, and the lane steps of rows without
    // perspective, once per triangle.
    SpanContext kernel;
    __m512i laneDu = _mm512_setzero_si512(), laneDv = _mm512_setzero_si512();
    if constexpr (kSegmentRows || kAffineRows) kernel = KernelContext(c);
    if constexpr (kAffineRows) {
        laneDu = LaneSteps16(s.du);
        laneDv = LaneSteps16(s.dv);
    }
#endif
    alignas(16) float base03[4], base47[4], dx03[4], dx47[4], dy03[4], dy47[4];
    _mm_store_ps(base03, s.a03);
    _mm_store_ps(base47, s.a47);
    _mm_store_ps(dx03, s.dx03);
    _mm_store_ps(dx47, s.dx47);
    _mm_store_ps(dy03, s.dy03);
    _mm_store_ps(dy47, s.dy47);
    alignas(32) int first[8], last[8];
    alignas(32) float start[8][8];
    uint64_t drawn = 0;
    for (int y0 = s.rowFirst; y0 <= s.rowLast; y0 += 8) {
        const RowBlock block = RowBounds8(s, y0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(first), block.first);
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), block.last);
        _mm256_store_ps(start[0], RowStarts(base03[0], dx03[0], dy03[0], block));
        if constexpr (P) _mm256_store_ps(start[1], RowStarts(base03[1], dx03[1], dy03[1], block));
        if constexpr (kCoordinates) {
            _mm256_store_ps(start[2], RowStarts(base03[2], dx03[2], dy03[2], block));
            _mm256_store_ps(start[3], RowStarts(base03[3], dx03[3], dy03[3], block));
        }
        if constexpr (G) {
            for (int k = 0; k < 4; ++k) _mm256_store_ps(start[4 + k], RowStarts(base47[k], dx47[k], dy47[k], block));
        }
#ifdef __AVX512BW__
        // Rows of at most two perspective segments: the coordinates and
        // steps of each segment eight rows at a time, lane by lane as Span
        // computes them.
        alignas(32) int32_t runU[8], runV[8], runDu[8], runDv[8];
        alignas(32) int32_t nextU[8], nextV[8], nextDu[8], nextDv[8];
        if constexpr (kSegmentRows) {
            const __m256i count = _mm256_add_epi32(_mm256_sub_epi32(block.last, block.first), _mm256_set1_epi32(1));
            const __m256i segment = _mm256_set1_epi32(kSegment), unit = _mm256_set1_epi32(1);
            const __m256 one = _mm256_set1_ps(1.0f);
            const __m256 diw = _mm256_set1_ps(dx03[1]), dua = _mm256_set1_ps(dx03[2]), dva = _mm256_set1_ps(dx03[3]);
            const __m256 iw = _mm256_load_ps(start[1]), ua = _mm256_load_ps(start[2]), va = _mm256_load_ps(start[3]);
            const __m256 w = _mm256_div_ps(one, iw);
            const __m256i u = ToFixed8(_mm256_mul_ps(ua, w)), v = ToFixed8(_mm256_mul_ps(va, w));
            // Integer division truncating toward zero, exact in double for
            // these magnitudes; no step where a segment has one pixel.
            auto divide = [&](__m256i difference, __m256i steps) {
                const __m512d divisor = _mm512_cvtepi32_pd(_mm256_max_epi32(steps, unit));
                const __mmask8 stepping = static_cast<__mmask8>(_mm256_movemask_ps(
                    _mm256_castsi256_ps(_mm256_cmpgt_epi32(steps, _mm256_setzero_si256()))));
                return _mm512_maskz_cvttpd_epi32(stepping, _mm512_div_pd(_mm512_cvtepi32_pd(difference), divisor));
            };
            // The first segment is a full one where the row is longer.
            const __m256i full = _mm256_cmpgt_epi32(count, segment);
            const __m256i steps = _mm256_blendv_epi8(_mm256_sub_epi32(count, unit), segment, full);
            const __m256 reach = _mm256_cvtepi32_ps(steps);
            const __m256 iwEnd = _mm256_add_ps(iw, _mm256_mul_ps(diw, reach));
            const __m256 uaEnd = _mm256_add_ps(ua, _mm256_mul_ps(dua, reach)), vaEnd = _mm256_add_ps(va, _mm256_mul_ps(dva, reach));
            const __m256 wEnd = _mm256_div_ps(one, iwEnd);
            const __m256i uEnd = ToFixed8(_mm256_mul_ps(uaEnd, wEnd)), vEnd = ToFixed8(_mm256_mul_ps(vaEnd, wEnd));
            const __m256i du = _mm256_blendv_epi8(divide(_mm256_sub_epi32(uEnd, u), steps),
                                                  _mm256_srai_epi32(_mm256_sub_epi32(uEnd, u), kSegmentShift), full);
            const __m256i dv = _mm256_blendv_epi8(divide(_mm256_sub_epi32(vEnd, v), steps),
                                                  _mm256_srai_epi32(_mm256_sub_epi32(vEnd, v), kSegmentShift), full);
            _mm256_store_si256(reinterpret_cast<__m256i*>(runU), u);
            _mm256_store_si256(reinterpret_cast<__m256i*>(runV), v);
            _mm256_store_si256(reinterpret_cast<__m256i*>(runDu), du);
            _mm256_store_si256(reinterpret_cast<__m256i*>(runDv), dv);
            // The second segment of rows of up to two, from the first's end.
            const __m256i steps2 = _mm256_sub_epi32(count, _mm256_add_epi32(segment, unit));
            const __m256 reach2 = _mm256_cvtepi32_ps(steps2);
            const __m256 wEnd2 = _mm256_div_ps(one, _mm256_add_ps(iwEnd, _mm256_mul_ps(diw, reach2)));
            const __m256i uEnd2 = ToFixed8(_mm256_mul_ps(_mm256_add_ps(uaEnd, _mm256_mul_ps(dua, reach2)), wEnd2));
            const __m256i vEnd2 = ToFixed8(_mm256_mul_ps(_mm256_add_ps(vaEnd, _mm256_mul_ps(dva, reach2)), wEnd2));
            _mm256_store_si256(reinterpret_cast<__m256i*>(nextU), uEnd);
            _mm256_store_si256(reinterpret_cast<__m256i*>(nextV), vEnd);
            _mm256_store_si256(reinterpret_cast<__m256i*>(nextDu), divide(_mm256_sub_epi32(uEnd2, uEnd), steps2));
            _mm256_store_si256(reinterpret_cast<__m256i*>(nextDv), divide(_mm256_sub_epi32(vEnd2, vEnd), steps2));
        }
        // Rows without perspective: their first pixel's coordinates.
        if constexpr (kAffineRows) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(runU), ToFixed8(_mm256_load_ps(start[2])));
            _mm256_store_si256(reinterpret_cast<__m256i*>(runV), ToFixed8(_mm256_load_ps(start[3])));
        }
#endif
        const int rows = std::min(8, s.rowLast - y0 + 1);
        for (int k = 0; k < rows; ++k) {
            if (first[k] > last[k]) continue;
#ifdef __AVX512BW__
            // The row as one run with the coordinates computed above.
            auto rowRun = [&](int32_t du, int32_t dv) {
                Run r;
                const size_t at = static_cast<size_t>(y0 + k) * c.pitch + first[k];
                r.dst = c.color + at;
                r.zbuf = c.depth + at;
                r.n = last[k] - first[k] + 1;
                r.z0 = start[0][k];
                r.dz = dx03[0];
                r.u = runU[k];
                r.v = runV[k];
                r.du = du;
                r.dv = dv;
                return r;
            };
            (void)rowRun;
            if constexpr (kSegmentRows) {
                const int n = last[k] - first[k] + 1;
                if (n <= 2 * kSegment) {
                    Run r = rowRun(runDu[k], runDv[k]);
                    if (n > kSegment) {
                        r.n = kSegment;
                        drawn += RunWide16Steps<T, B, D>(kernel, r, LaneSteps16(r.du), LaneSteps16(r.dv));
                        r.dst += kSegment;
                        r.zbuf += kSegment;
                        r.n = n - kSegment;
                        r.z0 += r.dz * static_cast<float>(kSegment);
                        r.u = nextU[k];
                        r.v = nextV[k];
                        r.du = nextDu[k];
                        r.dv = nextDv[k];
                    }
                    drawn += RunWide16Steps<T, B, D>(kernel, r, LaneSteps16(r.du), LaneSteps16(r.dv));
                    continue;
                }
            }
            if constexpr (kAffineRows) {
                // Span's steps, where the row's last coordinates stay within
                // 16.16 (else Span derives the steps from the row's ends).
                const int64_t steps = last[k] - first[k], limit = static_cast<int64_t>(kCoordinateLimit) << 16;
                const int64_t uEnd = runU[k] + steps * s.du, vEnd = runV[k] + steps * s.dv;
                if (uEnd <= limit && uEnd >= -limit && vEnd <= limit && vEnd >= -limit) {
                    drawn += RunWide16Steps<T, B, D>(kernel, rowRun(s.du, s.dv), laneDu, laneDv);
                    continue;
                }
            }
#endif
            const __m128 a03 = _mm_setr_ps(start[0][k], P ? start[1][k] : 0.0f, kCoordinates ? start[2][k] : 0.0f,
                                           kCoordinates ? start[3][k] : 0.0f);
            const __m128 a47 = G ? _mm_setr_ps(start[4][k], start[5][k], start[6][k], start[7][k]) : s.a47;
            drawn += Span<T, B, D, P, G, W>(c, s, y0 + k, first[k], last[k], a03, a47);
        }
    }
    return drawn;
}
#endif

#ifdef __AVX512BW__
RK_INLINE SmallSetup Small(const TriangleSetup& t) {
    SmallSetup s;
    static_cast<TriangleEdges&>(s) = t;
    alignas(16) float a[4];
    _mm_store_ps(a, t.a47);
    s.base[0] = Lane(t.a03, 0);
    for (int i = 0; i < 4; ++i) s.base[1 + i] = a[i];
    _mm_store_ps(a, t.dx47);
    s.dx[0] = Lane(t.dx03, 0);
    for (int i = 0; i < 4; ++i) s.dx[1 + i] = a[i];
    _mm_store_ps(a, t.dy47);
    s.dy[0] = Lane(t.dy03, 0);
    for (int i = 0; i < 4; ++i) s.dy[1 + i] = a[i];
    return s;
}

// Small untextured opaque triangles, several rows per sixteen-pixel group:
// lane i covers column colFirst + i % C of row i / C, so a group holds 16 / C
// rows of at most C pixels. Each pixel gets what the row kernels give it: its
// row's start value plus its distance from the row's first pixel times the
// step, with the same operations.
template <RasterBlend B, int D, bool G, int C>
uint64_t FillSmallTriangle(const SpanContext& c, const SmallSetup& setup) {
    static_assert(C == 4 || C == 8 || C == 16, "a row takes a quarter, half or all of a group");
    static_assert(B == RasterBlend::Opaque || B == RasterBlend::AlphaTest, "blending groups load the target");
    const SmallSetup& s = setup;
    constexpr int R = 16 / C;
    constexpr unsigned kRowLanes = (1u << C) - 1;
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i laneRow = _mm512_srli_epi32(lane, C == 4 ? 2 : (C == 8 ? 3 : 4));
    const __m512i laneColumn = _mm512_add_epi32(_mm512_and_si512(lane, _mm512_set1_epi32(C - 1)), _mm512_set1_epi32(s.colFirst));
    const __m512 dz = _mm512_set1_ps(s.dx[0]);
    // Channels in pixel order b, g, r, a: planes 3, 2, 1, 4.
    constexpr int kChannel[4] = {3, 2, 1, 4};
    __m512 step[4];
    for (int k = 0; k < 4; ++k) step[k] = _mm512_set1_ps(s.dx[kChannel[k]]);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i threshold = _mm512_set1_epi32(B == RasterBlend::Opaque ? static_cast<int>(c.alphaReference) : 127);
    const __m512i flat = _mm512_set1_epi32(static_cast<int>(Pack(c.flatSource)));
    // Bytes b0..b3 g0..g3 r0..r3 a0..a3 of each quarter to four pixels.
    const __m512i order = _mm512_set4_epi32(0x0F0B0703, 0x0E0A0602, 0x0D090501, 0x0C080400);
    // Read once: the pixel stores could alias them.
    const size_t pitch = static_cast<size_t>(c.pitch);
    const int colFirst = s.colFirst, rowLast = s.rowLast;
    uint32_t* const colour = c.color;
    float* const depth = c.depth;
    const auto rowAddress = [&](auto* buffer, int y, int i) {
        // Lane i * C of this address is the row's first column; the lanes of
        // other rows are masked off and never touched.
        const uintptr_t at = reinterpret_cast<uintptr_t>(buffer + static_cast<size_t>(y) * pitch + colFirst);
        return reinterpret_cast<decltype(buffer)>(at - static_cast<uintptr_t>(i) * C * sizeof(*buffer));
    };
    uint64_t drawn = 0;
    for (int y0 = s.rowFirst; y0 <= rowLast; y0 += 8) {
        const RowBlock block = RowBounds8(s, y0);
        const int rows = std::min(8, rowLast - y0 + 1);
        const __m512i first = _mm512_zextsi256_si512(block.first), last = _mm512_zextsi256_si512(block.last);
        const __m512 z8 = _mm512_zextps256_ps512(RowStarts(s.base[0], s.dx[0], s.dy[0], block));
        __m512 colour8[4];
        if constexpr (G) {
            for (int k = 0; k < 4; ++k)
                colour8[k] = _mm512_zextps256_ps512(
                    RowStarts(s.base[kChannel[k]], s.dx[kChannel[k]], s.dy[kChannel[k]], block));
        }
        for (int k0 = 0; k0 < rows; k0 += R) {
            const __m512i row = _mm512_add_epi32(laneRow, _mm512_set1_epi32(k0));
            const __m512i from = _mm512_permutexvar_epi32(row, first), to = _mm512_permutexvar_epi32(row, last);
            const __mmask16 inside = _mm512_cmpge_epi32_mask(laneColumn, from) & _mm512_cmple_epi32_mask(laneColumn, to) &
                                     _mm512_cmplt_epi32_mask(row, _mm512_set1_epi32(rows));
            const __m512 index = _mm512_cvtepi32_ps(_mm512_sub_epi32(laneColumn, from));
            const int y = y0 + k0;
            __m512 z = _mm512_setzero_ps();
            __mmask16 pass = inside;
            if constexpr (D != kDepthOff) z = _mm512_add_ps(_mm512_permutexvar_ps(row, z8), _mm512_mul_ps(index, dz));
            if constexpr (Tests(D)) {
                __m512 oldZ = _mm512_setzero_ps();
                for (int i = 0; i < R; ++i)
                    oldZ = _mm512_mask_loadu_ps(oldZ, static_cast<__mmask16>(inside & (kRowLanes << (i * C))),
                                                rowAddress(depth, y + i, i));
                pass = _mm512_mask_cmp_ps_mask(inside, z, oldZ, _CMP_LE_OQ);
            }
            __m512i packed = flat;
            if constexpr (G) {
                __m512i channel[4];
                for (int k = 0; k < 4; ++k) {
                    const __m512 value = _mm512_add_ps(_mm512_permutexvar_ps(row, colour8[k]), _mm512_mul_ps(index, step[k]));
                    channel[k] = _mm512_cvttps_epi32(_mm512_add_ps(value, _mm512_set1_ps(0.5f)));
                }
                const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(channel[0], channel[1]),
                                                          _mm512_packs_epi32(channel[2], channel[3]));
                packed = _mm512_shuffle_epi8(bytes, order);
            }
            const __mmask16 write = _mm512_mask_cmpgt_epi32_mask(pass, _mm512_srli_epi32(packed, 24), threshold);
            const __m512i result = _mm512_or_si512(packed, opaque);
            for (int i = 0; i < R; ++i) {
                const __mmask16 mine = static_cast<__mmask16>(write & (kRowLanes << (i * C)));
                _mm512_mask_storeu_epi32(rowAddress(colour, y + i, i), mine, result);
                if constexpr (Writes(D)) _mm512_mask_storeu_ps(rowAddress(depth, y + i, i), mine, z);
            }
            drawn += static_cast<uint64_t>(__builtin_popcount(write));
        }
    }
    return drawn;
}
#endif

template <int T, RasterBlend B, int D, bool P, bool G, bool W>
uint64_t FillTriangle(const SpanContext& c, const TriangleSetup& s) {
#ifdef __AVX512BW__
    if constexpr (W && T == kNoTexture && !P && (B == RasterBlend::Opaque || B == RasterBlend::AlphaTest)) {
        const int columns = s.colLast - s.colFirst + 1;
        if (columns <= 16) {
            const SmallSetup small = Small(s);
            if (columns <= 4) return FillSmallTriangle<B, D, G, 4>(c, small);
            if (columns <= 8) return FillSmallTriangle<B, D, G, 8>(c, small);
            return FillSmallTriangle<B, D, G, 16>(c, small);
        }
    }
#endif
#ifdef __AVX2__
    if constexpr (W) return FillTriangleRows8<T, B, D, P, G, W>(c, s);
#endif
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
        if (x0 > x1) continue;
        const __m128 fx = _mm_set1_ps(static_cast<float>(x0) + 0.5f - s.xt), fy = _mm_set1_ps(dy);
        __m128 a03 = _mm_add_ps(s.a03, _mm_add_ps(_mm_mul_ps(s.dx03, fx), _mm_mul_ps(s.dy03, fy)));
        __m128 a47 = s.a47;
        if constexpr (G) a47 = _mm_add_ps(s.a47, _mm_add_ps(_mm_mul_ps(s.dx47, fx), _mm_mul_ps(s.dy47, fy)));
        drawn += Span<T, B, D, P, G, W>(c, s, y, x0, x1, a03, a47);
    }
    return drawn;
}

template <bool W, int T, RasterBlend B, int D, bool P>
FillFn PickGouraud(bool g) {
    return g ? &FillTriangle<T, B, D, P, true, W> : &FillTriangle<T, B, D, P, false, W>;
}
template <bool W, int T, RasterBlend B, int D>
FillFn PickPerspective(bool p, bool g) {
    if constexpr (T != kNoTexture) {
        if (p) return PickGouraud<W, T, B, D, true>(g);
    }
    return PickGouraud<W, T, B, D, false>(g);
}
template <bool W, int T, RasterBlend B>
FillFn PickDepth(int d, bool p, bool g) {
    switch (d) {
    case kDepthTestWrite: return PickPerspective<W, T, B, kDepthTestWrite>(p, g);
    case kDepthTest: return PickPerspective<W, T, B, kDepthTest>(p, g);
    case kDepthWrite: return PickPerspective<W, T, B, kDepthWrite>(p, g);
    default: return PickPerspective<W, T, B, kDepthOff>(p, g);
    }
}
template <bool W, int T>
FillFn PickBlend(RasterBlend b, int d, bool p, bool g) {
    switch (b) {
    case RasterBlend::AlphaTest: return PickDepth<W, T, RasterBlend::AlphaTest>(d, p, g);
    case RasterBlend::Alpha: return PickDepth<W, T, RasterBlend::Alpha>(d, p, g);
    case RasterBlend::Additive: return PickDepth<W, T, RasterBlend::Additive>(d, p, g);
    default: return PickDepth<W, T, RasterBlend::Opaque>(d, p, g);
    }
}
// The fill function for a texture mode, blend, depth mode, perspective and
// Gouraud choice.
template <bool W>
FillFn PickFill(int t, RasterBlend b, int d, bool p, bool g) {
    switch (t) {
    case kNearest: return PickBlend<W, kNearest>(b, d, p, g);
    case kBilinear: return PickBlend<W, kBilinear>(b, d, p, g);
    default: return PickBlend<W, kNoTexture>(b, d, p, g);
    }
}

// ---- triangle lists ---------------------------------------------------------

template <RasterBlend B, int D, bool W>
size_t DrawEach(const SpanContext& context, const TriangleList& list, size_t t, uint64_t& drawn) {
    SpanContext c = context;
    for (; t + 2 < list.indexCount; t += 3) {
        const uint32_t i0 = list.indices[t], i1 = list.indices[t + 1], i2 = list.indices[t + 2];
        if (i0 >= list.vertexCount || i1 >= list.vertexCount || i2 >= list.vertexCount) continue;
        if (!list.unclipped[i0] || !list.unclipped[i1] || !list.unclipped[i2]) return t;
        const Rasterizer::ScreenVertex &a = list.vertices[i0], &b = list.vertices[i1], &d = list.vertices[i2];
        TriangleSetup s;
        if (!SetupTriangle(a, b, d, list.cull, list.clip, false, s)) continue;
        const __m128 colour = _mm_load_ps(a.attr + 4);
        const bool flat = _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(colour, _mm_load_ps(b.attr + 4)),
                                                     _mm_cmpeq_ps(colour, _mm_load_ps(d.attr + 4)))) == 0xF;
        if (flat) {
            SetFlatColour(c, a.attr[4], a.attr[5], a.attr[6], a.attr[7]);
            drawn += FillTriangle<kNoTexture, B, D, false, false, W>(c, s);
        } else {
            drawn += FillTriangle<kNoTexture, B, D, false, true, W>(c, s);
        }
    }
    return list.indexCount;
}

#ifdef __AVX512BW__
// Sixteen triangles of a list, set up lane by lane with SetupTriangle's
// arithmetic for what an untextured fill reads: the edges and bounds, and
// the planes of z and the colour.
struct SetupBatch {
    alignas(64) float xt[16], yt[16], xm[16], ym[16], slopeLong[16], slopeTop[16], slopeBottom[16];
    alignas(64) int32_t rowFirst[16], rowLast[16], colFirst[16], colLast[16];
    alignas(64) float base[5][16], dx[5][16], dy[5][16];  // z, r, g, b, a
    __mmask16 valid = 0, longLeft = 0, flat = 0;
};

// A list corner's position, z and colour in sixteen lanes.
struct Corners16 {
    __m512 x, y, z, r, g, b, a;
};

RK_INLINE Corners16 GatherCorners(const float* vertices, __m512i index, __mmask16 lanes) {
    constexpr int kFloats = sizeof(Rasterizer::ScreenVertex) / sizeof(float);
    static_assert(sizeof(Rasterizer::ScreenVertex) == kFloats * sizeof(float), "corners are whole floats");
    const __m512i at = _mm512_mullo_epi32(index, _mm512_set1_epi32(kFloats));
    auto field = [&](int offset) {
        return _mm512_mask_i32gather_ps(_mm512_setzero_ps(), lanes, _mm512_add_epi32(at, _mm512_set1_epi32(offset)),
                                        vertices, 4);
    };
    constexpr int kAttr = offsetof(Rasterizer::ScreenVertex, attr) / sizeof(float);
    return {field(0), field(1), field(kAttr), field(kAttr + 4), field(kAttr + 5), field(kAttr + 6), field(kAttr + 7)};
}

RK_INLINE __m512i CeilPixel16(__m512 t) {
    const __m512 c = _mm512_min_ps(_mm512_max_ps(t, _mm512_set1_ps(-kBoundLimit)), _mm512_set1_ps(kBoundLimit));
    const __m512i i = _mm512_cvttps_epi32(c);
    return _mm512_mask_sub_epi32(i, _mm512_cmp_ps_mask(_mm512_cvtepi32_ps(i), c, _CMP_LT_OQ), i, _mm512_set1_epi32(-1));
}

RK_INLINE __mmask16 Finite16(__m512 v) {
    return _mm512_cmp_ps_mask(_mm512_abs_ps(v), _mm512_set1_ps(INFINITY), _CMP_LT_OQ);
}

RK_INLINE void SetupSixteen(const TriangleList& list, __m512i i0, __m512i i1, __m512i i2, __mmask16 lanes,
                            SetupBatch& out) {
    const float* vertices = reinterpret_cast<const float*>(list.vertices);
    Corners16 t = GatherCorners(vertices, i0, lanes), m = GatherCorners(vertices, i1, lanes),
              b = GatherCorners(vertices, i2, lanes);
    const __m512 zero = _mm512_setzero_ps();
    const __m512 area = _mm512_sub_ps(_mm512_mul_ps(_mm512_sub_ps(m.x, t.x), _mm512_sub_ps(b.y, t.y)),
                                      _mm512_mul_ps(_mm512_sub_ps(b.x, t.x), _mm512_sub_ps(m.y, t.y)));
    __mmask16 valid = lanes & Finite16(area) & _mm512_cmp_ps_mask(area, zero, _CMP_NEQ_OQ);
    if (list.cull == 1) valid &= _mm512_cmp_ps_mask(area, zero, _CMP_LT_OQ);
    if (list.cull == 2) valid &= _mm512_cmp_ps_mask(area, zero, _CMP_GT_OQ);
    // The first corner's colour, for flat triangles.
    out.flat = _mm512_cmp_ps_mask(t.r, m.r, _CMP_EQ_OQ) & _mm512_cmp_ps_mask(t.r, b.r, _CMP_EQ_OQ) &
               _mm512_cmp_ps_mask(t.g, m.g, _CMP_EQ_OQ) & _mm512_cmp_ps_mask(t.g, b.g, _CMP_EQ_OQ) &
               _mm512_cmp_ps_mask(t.b, m.b, _CMP_EQ_OQ) & _mm512_cmp_ps_mask(t.b, b.b, _CMP_EQ_OQ) &
               _mm512_cmp_ps_mask(t.a, m.a, _CMP_EQ_OQ) & _mm512_cmp_ps_mask(t.a, b.a, _CMP_EQ_OQ);
    // Sort the corners top to bottom.
    auto order = [](Corners16& upper, Corners16& lower) {
        const __mmask16 swap = _mm512_cmp_ps_mask(lower.y, upper.y, _CMP_LT_OQ);
        __m512* u = &upper.x;
        __m512* l = &lower.x;
        for (int f = 0; f < 7; ++f) {
            const __m512 first = _mm512_mask_blend_ps(swap, u[f], l[f]);
            l[f] = _mm512_mask_blend_ps(swap, l[f], u[f]);
            u[f] = first;
        }
    };
    static_assert(sizeof(Corners16) == 7 * sizeof(__m512), "the corner's fields are swapped as an array");
    order(t, m);
    order(m, b);
    order(t, m);
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512 minX = _mm512_min_ps(_mm512_min_ps(t.x, m.x), b.x), maxX = _mm512_max_ps(_mm512_max_ps(t.x, m.x), b.x);
    const __m512i rowFirst = _mm512_max_epi32(_mm512_set1_epi32(list.clip[1]), CeilPixel16(_mm512_sub_ps(t.y, half)));
    const __m512i rowLast = _mm512_min_epi32(_mm512_set1_epi32(list.clip[3] - 1),
                                             _mm512_sub_epi32(CeilPixel16(_mm512_sub_ps(b.y, half)), _mm512_set1_epi32(1)));
    const __m512i colFirst = _mm512_max_epi32(_mm512_set1_epi32(list.clip[0]), CeilPixel16(_mm512_sub_ps(minX, half)));
    const __m512i colLast = _mm512_min_epi32(_mm512_set1_epi32(list.clip[2] - 1),
                                             _mm512_sub_epi32(CeilPixel16(_mm512_sub_ps(maxX, half)), _mm512_set1_epi32(1)));
    valid &= _mm512_cmple_epi32_mask(rowFirst, rowLast) & _mm512_cmple_epi32_mask(colFirst, colLast);
    const __m512 dyLong = _mm512_sub_ps(b.y, t.y), dyTop = _mm512_sub_ps(m.y, t.y), dyBottom = _mm512_sub_ps(b.y, m.y);
    const __m512 x10 = _mm512_sub_ps(m.x, t.x), y10 = dyTop, x20 = _mm512_sub_ps(b.x, t.x), y20 = dyLong;
    const __m512 planeArea = _mm512_sub_ps(_mm512_mul_ps(x10, y20), _mm512_mul_ps(x20, y10));
    valid &= Finite16(planeArea) & _mm512_cmp_ps_mask(planeArea, zero, _CMP_NEQ_OQ);
    out.valid = valid;
    _mm512_store_ps(out.slopeLong, _mm512_maskz_div_ps(_mm512_cmp_ps_mask(dyLong, zero, _CMP_GT_OQ), _mm512_sub_ps(b.x, t.x), dyLong));
    _mm512_store_ps(out.slopeTop, _mm512_maskz_div_ps(_mm512_cmp_ps_mask(dyTop, zero, _CMP_GT_OQ), _mm512_sub_ps(m.x, t.x), dyTop));
    _mm512_store_ps(out.slopeBottom,
                    _mm512_maskz_div_ps(_mm512_cmp_ps_mask(dyBottom, zero, _CMP_GT_OQ), _mm512_sub_ps(b.x, m.x), dyBottom));
    out.longLeft = _mm512_cmp_ps_mask(_mm512_sub_ps(_mm512_mul_ps(_mm512_sub_ps(m.x, t.x), dyLong),
                                                    _mm512_mul_ps(dyTop, _mm512_sub_ps(b.x, t.x))),
                                      zero, _CMP_GT_OQ);
    _mm512_store_ps(out.xt, t.x);
    _mm512_store_ps(out.yt, t.y);
    _mm512_store_ps(out.xm, m.x);
    _mm512_store_ps(out.ym, m.y);
    _mm512_store_si512(out.rowFirst, rowFirst);
    _mm512_store_si512(out.rowLast, rowLast);
    _mm512_store_si512(out.colFirst, colFirst);
    _mm512_store_si512(out.colLast, colLast);
    const __m512 inv = _mm512_div_ps(_mm512_set1_ps(1.0f), planeArea);
    const __m512* top = &t.z;
    const __m512* middle = &m.z;
    const __m512* bottom = &b.z;
    for (int f = 0; f < 5; ++f) {
        const __m512 d1 = _mm512_sub_ps(middle[f], top[f]), d2 = _mm512_sub_ps(bottom[f], top[f]);
        _mm512_store_ps(out.base[f], top[f]);
        _mm512_store_ps(out.dx[f], _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(d1, y20), _mm512_mul_ps(d2, y10)), inv));
        _mm512_store_ps(out.dy[f], _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(d2, x10), _mm512_mul_ps(d1, x20)), inv));
    }
}

// Lane k's edges and bounds.
RK_INLINE void LaneEdges(const SetupBatch& batch, int k, TriangleEdges& s) {
    s.xt = batch.xt[k];
    s.yt = batch.yt[k];
    s.xm = batch.xm[k];
    s.ym = batch.ym[k];
    s.slopeLong = batch.slopeLong[k];
    s.slopeTop = batch.slopeTop[k];
    s.slopeBottom = batch.slopeBottom[k];
    s.longLeft = (batch.longLeft >> k) & 1;
    s.rowFirst = batch.rowFirst[k];
    s.rowLast = batch.rowLast[k];
    s.colFirst = batch.colFirst[k];
    s.colLast = batch.colLast[k];
}

// Lane k of a batch as FillTriangle takes it (z and colour planes only).
RK_INLINE void LaneSetup(const SetupBatch& batch, int k, TriangleSetup& s) {
    LaneEdges(batch, k, s);
    s.a03 = _mm_set_ss(batch.base[0][k]);
    s.dx03 = _mm_set_ss(batch.dx[0][k]);
    s.dy03 = _mm_set_ss(batch.dy[0][k]);
    s.a47 = _mm_setr_ps(batch.base[1][k], batch.base[2][k], batch.base[3][k], batch.base[4][k]);
    s.dx47 = _mm_setr_ps(batch.dx[1][k], batch.dx[2][k], batch.dx[3][k], batch.dx[4][k]);
    s.dy47 = _mm_setr_ps(batch.dy[1][k], batch.dy[2][k], batch.dy[3][k], batch.dy[4][k]);
    s.du = s.dv = 0;
}

// Lane k of a batch as the small-triangle fill takes it.
RK_INLINE void LaneSmall(const SetupBatch& batch, int k, SmallSetup& s) {
    LaneEdges(batch, k, s);
    for (int i = 0; i < 5; ++i) {
        s.base[i] = batch.base[i][k];
        s.dx[i] = batch.dx[i][k];
        s.dy[i] = batch.dy[i][k];
    }
}

template <RasterBlend B, int D>
size_t DrawBatched(const SpanContext& context, const TriangleList& list, size_t t, uint64_t& drawn) {
    // Corner offsets must stay within 32 bits for the gathers.
    if (list.vertexCount > (1u << 24)) return DrawEach<B, D, true>(context, list, t, drawn);
    SpanContext c = context;
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i step = _mm512_mullo_epi32(lane, _mm512_set1_epi32(3));
    const __m512i one = _mm512_set1_epi32(1), count = _mm512_set1_epi32(static_cast<int>(list.vertexCount));
    const __m512i zero = _mm512_setzero_si512();
    constexpr bool kSmall = B == RasterBlend::Opaque || B == RasterBlend::AlphaTest;
    SetupBatch batch;
    TriangleSetup s;
    SmallSetup small;
    while (t + 2 < list.indexCount) {
        const size_t left = (list.indexCount - t) / 3;
        const __mmask16 present = left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
        const int* at = reinterpret_cast<const int*>(list.indices + t);
        const __m512i i0 = _mm512_mask_i32gather_epi32(zero, present, step, at, 4);
        const __m512i i1 = _mm512_mask_i32gather_epi32(zero, present, _mm512_add_epi32(step, one), at, 4);
        const __m512i i2 = _mm512_mask_i32gather_epi32(zero, present, _mm512_add_epi32(step, _mm512_add_epi32(one, one)), at, 4);
        const __mmask16 inRange = present & _mm512_cmplt_epu32_mask(i0, count) & _mm512_cmplt_epu32_mask(i1, count) &
                                  _mm512_cmplt_epu32_mask(i2, count);
        const int* unclipped = reinterpret_cast<const int*>(list.unclipped);
        const __mmask16 clipped =
            _mm512_mask_testn_epi32_mask(inRange, _mm512_mask_i32gather_epi32(zero, inRange, i0, unclipped, 4), one) |
            _mm512_mask_testn_epi32_mask(inRange, _mm512_mask_i32gather_epi32(zero, inRange, i1, unclipped, 4), one) |
            _mm512_mask_testn_epi32_mask(inRange, _mm512_mask_i32gather_epi32(zero, inRange, i2, unclipped, 4), one);
        // Triangles before the first that needs clipping are drawn here.
        const int stop = clipped ? __builtin_ctz(clipped) : 16;
        const __mmask16 before = stop == 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << stop) - 1);
        SetupSixteen(list, i0, i1, i2, inRange & before, batch);
        for (unsigned lanes = batch.valid; lanes; lanes &= lanes - 1) {
            const int k = __builtin_ctz(lanes);
            const bool flat = (batch.flat >> k) & 1;
            if (flat) SetFlatColour(c, batch.base[1][k], batch.base[2][k], batch.base[3][k], batch.base[4][k]);
            const int columns = batch.colLast[k] - batch.colFirst[k] + 1;
            if constexpr (kSmall) {
              if (columns <= 16) {
                LaneSmall(batch, k, small);
                if (flat) {
                    drawn += columns <= 4   ? FillSmallTriangle<B, D, false, 4>(c, small)
                             : columns <= 8 ? FillSmallTriangle<B, D, false, 8>(c, small)
                                            : FillSmallTriangle<B, D, false, 16>(c, small);
                } else {
                    drawn += columns <= 4   ? FillSmallTriangle<B, D, true, 4>(c, small)
                             : columns <= 8 ? FillSmallTriangle<B, D, true, 8>(c, small)
                                            : FillSmallTriangle<B, D, true, 16>(c, small);
                }
                continue;
              }
            }
            LaneSetup(batch, k, s);
            drawn += flat ? FillTriangle<kNoTexture, B, D, false, false, true>(c, s)
                          : FillTriangle<kNoTexture, B, D, false, true, true>(c, s);
        }
        if (stop < 16) return t + 3 * static_cast<size_t>(stop);
        t += 48;
    }
    return list.indexCount;
}
#endif

template <RasterBlend B, int D, bool W>
size_t DrawList(const SpanContext& context, const TriangleList& list, size_t t, uint64_t& drawn) {
#ifdef __AVX512BW__
    if constexpr (W) return DrawBatched<B, D>(context, list, t, drawn);
#endif
    return DrawEach<B, D, W>(context, list, t, drawn);
}

template <bool W, RasterBlend B>
ListFn PickListDepth(int d) {
    switch (d) {
    case kDepthTestWrite: return &DrawList<B, kDepthTestWrite, W>;
    case kDepthTest: return &DrawList<B, kDepthTest, W>;
    case kDepthWrite: return &DrawList<B, kDepthWrite, W>;
    default: return &DrawList<B, kDepthOff, W>;
    }
}
// The list function for a blend and depth mode.
template <bool W>
ListFn PickList(RasterBlend b, int d) {
    switch (b) {
    case RasterBlend::AlphaTest: return PickListDepth<W, RasterBlend::AlphaTest>(d);
    case RasterBlend::Alpha: return PickListDepth<W, RasterBlend::Alpha>(d);
    case RasterBlend::Additive: return PickListDepth<W, RasterBlend::Additive>(d);
    default: return PickListDepth<W, RasterBlend::Opaque>(d);
    }
}

// ---- sprites ----------------------------------------------------------------

template <int T, RasterBlend B, bool W>
uint64_t SpriteRows(const SpanContext& c, const SpriteSetup& s) {
    Run r;
    r.n = s.x1 - s.x0;
    r.u = ToFixed(s.u0 + (static_cast<float>(s.x0 - s.x) + 0.5f) * s.du);
    r.du = ToFixed(s.du);
    const __m128 none = _mm_setzero_ps();
    uint64_t drawn = 0;
    for (int y = s.y0; y < s.y1; ++y) {
        r.v = ToFixed(s.v0 + (static_cast<float>(y - s.y) + 0.5f) * s.dv);
        r.dst = c.color + static_cast<size_t>(y) * c.pitch + s.x0;
        drawn += AnyRun<T, B, kDepthOff, false, W>(c, r, none, none);
    }
    return drawn;
}

template <bool W, int T>
SpriteFn PickSpriteBlend(RasterBlend b) {
    switch (b) {
    case RasterBlend::AlphaTest: return &SpriteRows<T, RasterBlend::AlphaTest, W>;
    case RasterBlend::Alpha: return &SpriteRows<T, RasterBlend::Alpha, W>;
    case RasterBlend::Additive: return &SpriteRows<T, RasterBlend::Additive, W>;
    default: return &SpriteRows<T, RasterBlend::Opaque, W>;
    }
}
template <bool W>
SpriteFn PickSprite(bool bilinear, RasterBlend b) {
    return bilinear ? PickSpriteBlend<W, kBilinear>(b) : PickSpriteBlend<W, kNearest>(b);
}

}  // namespace
}  // namespace rasterkernel
