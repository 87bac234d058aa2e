// The rasteriser's eight-pixel kernels, for processors with AVX2: runs of
// pixels eight at a time, triangles with their rows' bounds and starting
// values computed eight rows at a time, small untextured opaque triangles
// one or two rows per eight-pixel group. RasterizerAvx2.cpp compiles them
// with -mavx2, and RasterKernelsAvx512.h builds on them.
#pragma once

#ifndef __AVX2__
#error "the eight-pixel kernels are compiled with AVX2 (-mavx2)"
#endif

#include "drivers/gfxdrv/RasterKernels.h"

#include <immintrin.h>

namespace rasterkernel {
namespace {

// Four 16-bit lanes per pixel, eight pixels in two registers: `lo` holds
// pixels 0, 1, 4, 5 and `hi` pixels 2, 3, 6, 7 (the order unpacking and
// packing within 128-bit halves gives).
struct Channels16_Avx2 {
    __m256i lo, hi;
};

RK_INLINE Channels16_Avx2 Widen_Avx2(__m256i p)
{
    __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(p, zero), _mm256_unpackhi_epi8(p, zero)};
}

// A per-pixel 32-bit value (0..32767) spread over that pixel's four lanes.
RK_INLINE Channels16_Avx2 Spread_Avx2(__m256i w)
{
    __m256i both = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    return {_mm256_unpacklo_epi32(both, both), _mm256_unpackhi_epi32(both, both)};
}

// Eight texels (or bilinear mixes) for the coordinates u, v; false when all
// of them are transparent, so nothing would be drawn. The texture's width and
// height are below kWideTextureLimit. Without Clamp every texel read lies
// within the window or its reach (the caller has checked).
template <TexMode Tex, bool Clamp = true>
RK_INLINE bool Fetch_Avx2(const Sampler& s, __m256i u, __m256i v, Channels16_Avx2& out)
{
    const __m256i x0 = _mm256_set1_epi32(s.x0), x1 = _mm256_set1_epi32(s.x1);
    const __m256i y0 = _mm256_set1_epi32(s.y0), y1 = _mm256_set1_epi32(s.y1);
    const __m256i pitch = _mm256_set1_epi32(s.pitch);
    const int* base = reinterpret_cast<const int*>(s.pixels);
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    if constexpr (Tex == TexMode::kNearest) {
        __m256i x = _mm256_srai_epi32(u, 16), y = _mm256_srai_epi32(v, 16);
        if constexpr (Clamp) {
            x = _mm256_min_epi32(_mm256_max_epi32(x, x0), x1);
            y = _mm256_min_epi32(_mm256_max_epi32(y, y0), y1);
        }
        // Plain loads: cheaper than a gather where those are microcoded.
        alignas(32) int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(_mm256_madd_epi16(y, pitch), x));
        const auto four = [base](const int32_t* i) {
            __m128i q = _mm_cvtsi32_si128(base[i[0]]);
            q = _mm_insert_epi32(q, base[i[1]], 1);
            q = _mm_insert_epi32(q, base[i[2]], 2);
            return _mm_insert_epi32(q, base[i[3]], 3);
        };
        const __m256i t = _mm256_inserti128_si256(_mm256_castsi128_si256(four(at)), four(at + 4), 1);
        if (s.anyTransparent && _mm256_testz_si256(t, alphaMask))
            return false;
        out = Widen_Avx2(t);
        return true;
    } else {
        const __m256i half = _mm256_set1_epi32(0x8000), one = _mm256_set1_epi32(1);
        const __m256i weightMask = _mm256_set1_epi32(kWeightMask);
        __m256i fu = _mm256_sub_epi32(u, half), fv = _mm256_sub_epi32(v, half);
        __m256i xa = _mm256_srai_epi32(fu, 16), ya = _mm256_srai_epi32(fv, 16);
        __m256i xb = _mm256_add_epi32(xa, one), yb = _mm256_add_epi32(ya, one);
        if constexpr (Clamp) {
            ya = _mm256_min_epi32(_mm256_max_epi32(ya, y0), y1);
            yb = _mm256_min_epi32(_mm256_max_epi32(yb, y0), y1);
        }
        // Row offsets by 16-bit multiplies: rows and pitch stay below 32768.
        __m256i ra = _mm256_madd_epi16(ya, pitch), rb = _mm256_madd_epi16(yb, pitch);
        // Texel pairs (left, right) of pixels 0, 1, 4, 5 (A) and 2, 3, 6, 7
        // (Blend), each pixel's two texels in one 64-bit element.
        __m256i topA, topB, botA, botB;
        bool pairs = true;
        if constexpr (Clamp) {
            const __m256i reach = _mm256_set1_epi32(s.reach);
            const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_sub_epi32(x0, reach), xa),
                                                    _mm256_cmpgt_epi32(xb, _mm256_add_epi32(x1, reach)));
            pairs = _mm256_testz_si256(outside, outside);
        }
        if (pairs) {
            // Both columns inside the window: neighbours in memory, one
            // 64-bit load per row and pixel.
            alignas(32) int32_t ia[8], ib[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(ia), _mm256_add_epi32(ra, xa));
            if constexpr (Clamp)
                _mm256_store_si256(reinterpret_cast<__m256i*>(ib), _mm256_add_epi32(rb, xa));
            // Unclamped, the lower row is the next one: the same offsets,
            // one pitch on.
            const int* const below = Clamp ? base : base + s.pitch;
            const int32_t* const lower = Clamp ? ib : ia;
            const auto two = [](const int* from, const int32_t* at, int a, int b) {
                const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + at[a]));
                return _mm_castpd_si128(
                    _mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(from + at[b])));
            };
            const auto four = [&](const int* from, const int32_t* at, int a) {
                return _mm256_inserti128_si256(_mm256_castsi128_si256(two(from, at, a, a + 1)),
                                               two(from, at, a + 4, a + 5), 1);
            };
            topA = four(base, ia, 0);
            topB = four(base, ia, 2);
            botA = four(below, lower, 0);
            botB = four(below, lower, 2);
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
        __m256i pairWeight =
            _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(kWeightOne), wx), _mm256_slli_epi32(wx, 8));
        pairWeight = _mm256_or_si256(pairWeight, _mm256_slli_epi32(pairWeight, 16));
        const __m256i wA = _mm256_unpacklo_epi32(pairWeight, pairWeight),
                      wB = _mm256_unpackhi_epi32(pairWeight, pairWeight);
        __m256i hTopA = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(topA, interleave), wA), kWeightBits);
        __m256i hTopB = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(topB, interleave), wB), kWeightBits);
        __m256i hBotA = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(botA, interleave), wA), kWeightBits);
        __m256i hBotB = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(botB, interleave), wB), kWeightBits);
        Channels16_Avx2 fy = Spread_Avx2(wy);
        out.lo = _mm256_add_epi16(
            hTopA, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(hBotA, hTopA), fy.lo), kWeightBits));
        out.hi = _mm256_add_epi16(
            hTopB, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(hBotB, hTopB), fy.hi), kWeightBits));
        return true;
    }
}

// Colour channel values c + i * dc of the eight pixels, rounded (not yet
// clamped).
RK_INLINE __m256i Channel_Avx2(__m256 c, __m256 dc, __m256 index)
{
    __m256 value = _mm256_add_ps(c, _mm256_mul_ps(index, dc));
    return _mm256_cvttps_epi32(_mm256_add_ps(value, _mm256_set1_ps(0.5f)));
}

// Eight pixels from their channels, each clamped to 0..255 as ColourLanes
// does (saturating to 16 bits first changes nothing there).
RK_INLINE __m256i PixelsFromChannels_Avx2(__m256i b, __m256i g, __m256i r, __m256i a)
{
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, a));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                           13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(bytes, order);
}

// A run eight pixels at a time, the last group masked. Gouraud colour only
// without a texture. Without Clamp the run reads no texel outside the
// sampling window's reach.
template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Gouraud, bool Clamp>
RK_INLINE uint64_t RunGroups_Avx2(const SpanContext& context, const Run& run, __m128 colour, __m128 dcolour)
{
    // Local copies: the pixel stores could otherwise alias every field and
    // force it to be read again for each group.
    const Run r = run;
    const SpanContext c = KernelContext(context);
    static_assert(!Gouraud || Tex == TexMode::kUntextured, "textured Gouraud runs are drawn one pixel at a time");
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 laneF = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i laneDu = _mm256_setzero_si256(), laneDv = _mm256_setzero_si256();
    if constexpr (Tex != TexMode::kUntextured) {
        laneDu = _mm256_mullo_epi32(lane, _mm256_set1_epi32(r.du));
        laneDv = _mm256_mullo_epi32(lane, _mm256_set1_epi32(r.dv));
    }
    const __m256i scale = _mm256_broadcastq_epi64(c.flatScale);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(256);
    __m256i threshold;
    if constexpr (Blend == RasterBlend::kOpaque)
        threshold = _mm256_set1_epi32(static_cast<int>(c.alphaReference));
    else if constexpr (Blend == RasterBlend::kAlphaTest)
        threshold = _mm256_set1_epi32(127);
    else
        threshold = zero;
    __m256i flat = zero;
    if constexpr (Tex == TexMode::kUntextured && !Gouraud)
        flat = _mm256_set1_epi32(static_cast<int>(Pack(c.flatSource)));
    // Gouraud channels b, g, r, a: start and step, each in all eight lanes.
    __m256 c0[4], dc[4];
    if constexpr (Gouraud) {
        c0[0] = _mm256_broadcastss_ps(colour);
        c0[1] = _mm256_broadcastss_ps(_mm_shuffle_ps(colour, colour, 0x55));
        c0[2] = _mm256_broadcastss_ps(_mm_shuffle_ps(colour, colour, 0xAA));
        c0[3] = _mm256_broadcastss_ps(_mm_shuffle_ps(colour, colour, 0xFF));
        dc[0] = _mm256_broadcastss_ps(dcolour);
        dc[1] = _mm256_broadcastss_ps(_mm_shuffle_ps(dcolour, dcolour, 0x55));
        dc[2] = _mm256_broadcastss_ps(_mm_shuffle_ps(dcolour, dcolour, 0xAA));
        dc[3] = _mm256_broadcastss_ps(_mm_shuffle_ps(dcolour, dcolour, 0xFF));
    }
    // The coordinates of the group's lanes and a group's step on from one to
    // the next.
    __m256i uGroup = zero, vGroup = zero, uStep = zero, vStep = zero;
    if constexpr (Tex != TexMode::kUntextured) {
        uGroup = _mm256_add_epi32(_mm256_set1_epi32(r.u), laneDu);
        vGroup = _mm256_add_epi32(_mm256_set1_epi32(r.v), laneDv);
        uStep = _mm256_slli_epi32(_mm256_set1_epi32(r.du), 3);
        vStep = _mm256_slli_epi32(_mm256_set1_epi32(r.dv), 3);
    }
    // A nearest run one texel a pixel along a row (an unscaled sprite's, a
    // glyph's) reads its texels straight from the row.
    [[maybe_unused]] const int* straight = nullptr;
    if constexpr (Tex == TexMode::kNearest && !Clamp) {
        if (r.du == 0x10000 && r.dv == 0)
            straight = reinterpret_cast<const int*>(c.sampler.pixels) + (r.v >> 16) * c.sampler.pitch + (r.u >> 16);
    }
    uint64_t count = 0;
    for (int g = 0; g < r.n;
         g += 8, uGroup = _mm256_add_epi32(uGroup, uStep), vGroup = _mm256_add_epi32(vGroup, vStep)) {
        const int left = r.n - g;
        const bool whole = left >= 8;
        const __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lane);
        const __m256 index = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(g)), laneF);
        __m256 z = _mm256_setzero_ps(), oldZ = _mm256_setzero_ps();
        __m256i pass = inRun;
        if constexpr (Depth != DepthMode::kOff)
            z = _mm256_add_ps(_mm256_set1_ps(r.z0), _mm256_mul_ps(index, _mm256_set1_ps(r.dz)));
        if constexpr (Depth != DepthMode::kOff)
            oldZ = whole ? _mm256_loadu_ps(r.zbuf + g) : _mm256_maskload_ps(r.zbuf + g, inRun);
        if constexpr (Tests(Depth)) {
            pass = _mm256_and_si256(pass, _mm256_castps_si256(_mm256_cmp_ps(z, oldZ, _CMP_LE_OQ)));
            // Untextured groups cost less than a mispredicted skip.
            if constexpr (Tex != TexMode::kUntextured) {
                if (_mm256_testz_si256(pass, pass))
                    continue;
            }
        }
        Channels16_Avx2 src{zero, zero};
        __m256i packed;
        if constexpr (Tex != TexMode::kUntextured) {
            // Lanes past the run's end take its last pixel's coordinates, so
            // that they never push the group off the texel-pair path.
            __m256i u = uGroup, v = vGroup;
            if (!whole) {
                u = _mm256_blendv_epi8(_mm256_set1_epi32(r.u + (r.n - 1) * r.du), uGroup, inRun);
                v = _mm256_blendv_epi8(_mm256_set1_epi32(r.v + (r.n - 1) * r.dv), vGroup, inRun);
            }
            if (straight) {
                const __m256i t = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(straight + g))
                                        : _mm256_maskload_epi32(straight + g, inRun);
                if (c.sampler.anyTransparent && _mm256_testz_si256(t, opaque))
                    continue;
                src = Widen_Avx2(t);
            } else if (!Fetch_Avx2<Tex, Clamp>(c.sampler, u, v, src)) {
                continue;
            }
            if (!c.flatWhite) {
                src.lo = _mm256_srli_epi16(_mm256_mullo_epi16(src.lo, scale), 8);
                src.hi = _mm256_srli_epi16(_mm256_mullo_epi16(src.hi, scale), 8);
            }
            packed = _mm256_packus_epi16(src.lo, src.hi);
        } else if constexpr (Gouraud) {
            packed = PixelsFromChannels_Avx2(Channel_Avx2(c0[0], dc[0], index), Channel_Avx2(c0[1], dc[1], index),
                                             Channel_Avx2(c0[2], dc[2], index), Channel_Avx2(c0[3], dc[3], index));
            if constexpr (Blend == RasterBlend::kAlpha || Blend == RasterBlend::kAdditive)
                src = Widen_Avx2(packed);
        } else {
            packed = flat;
            if constexpr (Blend == RasterBlend::kAlpha || Blend == RasterBlend::kAdditive)
                src = Widen_Avx2(packed);
        }
        __m256i write = _mm256_and_si256(pass, _mm256_cmpgt_epi32(_mm256_srli_epi32(packed, 24), threshold));
        __m256i* dst = reinterpret_cast<__m256i*>(r.dst + g);
        __m256i result;
        if constexpr (Blend == RasterBlend::kOpaque || Blend == RasterBlend::kAlphaTest) {
            result = _mm256_or_si256(packed, opaque);
        } else {
            __m256i old =
                whole ? _mm256_loadu_si256(dst) : _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), inRun);
            Channels16_Avx2 d = Widen_Avx2(old);
            // Each pixel's alpha scaled 0..256, from the packed pixels (the
            // lanes hold 0..255, so packing kept them), spread to its lanes.
            const __m256i alpha = _mm256_srli_epi32(packed, 24);
            const Channels16_Avx2 factor = Spread_Avx2(_mm256_add_epi32(alpha, _mm256_srli_epi32(alpha, 7)));
            const __m256i fLo = factor.lo, fHi = factor.hi;
            __m256i lo, hi;
            if constexpr (Blend == RasterBlend::kAlpha) {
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
        if constexpr (Writes(Depth))
            _mm256_maskstore_ps(r.zbuf + g, write, z);
        count += static_cast<uint64_t>(__builtin_popcount(_mm256_movemask_ps(_mm256_castsi256_ps(write))));
    }
    return count;
}

// A run eight pixels at a time, its texture coordinates clamped only where
// it leaves the sampling window's reach.
template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Gouraud>
RK_INLINE uint64_t Run_Avx2(const SpanContext& c, const Run& r, __m128 colour, __m128 dcolour)
{
    if constexpr (Tex != TexMode::kUntextured) {
        if (WithinReach<Tex>(c.sampler, r))
            return RunGroups_Avx2<Tex, Blend, Depth, Gouraud, false>(c, r, colour, dcolour);
    }
    return RunGroups_Avx2<Tex, Blend, Depth, Gouraud, true>(c, r, colour, dcolour);
}

// ---- triangles ---------------------------------------------------------------

// CeilPixel of eight values.
RK_INLINE __m256i CeilPixel_Avx2(__m256 t)
{
    const __m256 c = _mm256_min_ps(_mm256_max_ps(t, _mm256_set1_ps(-kBoundLimit)), _mm256_set1_ps(kBoundLimit));
    const __m256i i = _mm256_cvttps_epi32(c);
    const __m256i below = _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), c, _CMP_LT_OQ));
    return _mm256_sub_epi32(i, below);
}

// ToFixed of eight values.
RK_INLINE __m256i ToFixed_Avx2(__m256 f)
{
    // maxps returns its second operand when the first is NaN.
    f = _mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(-kCoordinateLimit)), _mm256_set1_ps(kCoordinateLimit));
    return _mm256_cvttps_epi32(_mm256_mul_ps(f, _mm256_set1_ps(65536.0f)));
}

// Eight rows from y0 on: their first and last columns (first > last where a
// row holds no pixel centre), and the first pixel centre's offset from the
// top corner. Every lane computes what FillTriangle does for its row.
struct RowBlock_Avx2 {
    __m256i first, last;
    __m256 fx, dy;
};

template <class Setup>
RK_INLINE RowBlock_Avx2 RowBounds_Avx2(const Setup& s, int y0)
{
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
    RowBlock_Avx2 b;
    b.first = _mm256_max_epi32(_mm256_set1_epi32(s.colFirst), CeilPixel_Avx2(_mm256_sub_ps(left, half)));
    b.last = _mm256_min_epi32(_mm256_set1_epi32(s.colLast),
                              _mm256_sub_epi32(CeilPixel_Avx2(_mm256_sub_ps(right, half)), _mm256_set1_epi32(1)));
    b.fx = _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(b.first), half), _mm256_set1_ps(s.xt));
    b.dy = dy;
    return b;
}

// An attribute at the rows' first pixels: a + dxa * fx + dya * dy.
RK_INLINE __m256 RowStarts_Avx2(float a, float dxa, float dya, const RowBlock_Avx2& b)
{
    return _mm256_add_ps(_mm256_set1_ps(a), _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(dxa), b.fx),
                                                          _mm256_mul_ps(_mm256_set1_ps(dya), b.dy)));
}

// What a kernel family adds to FillTriangleRows_Avx2: rows it draws whole from
// values computed for eight rows at once. Prepare sees each block of eight
// rows after their bounds and starting values; Draw is asked for each row
// that holds pixels and returns whether it drew the row. This one adds
// nothing.
struct NoRowShortcut_Avx2 {
    RK_INLINE NoRowShortcut_Avx2(const SpanContext&, const TriangleSetup&) {}
    RK_INLINE void Prepare(const RowBlock_Avx2&, const float (&)[8][8], const float*) {}
    RK_INLINE bool Draw(const SpanContext&, int, int, int, int, const float (&)[8][8], const float*, uint64_t&)
    {
        return false;
    }
};

// FillTriangle with the rows' bounds and starting attributes computed eight
// rows at a time, lane by lane with the one-row formulas.
template <class Isa, TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective, bool Gouraud>
uint64_t FillTriangleRows_Avx2(const SpanContext& c, const TriangleSetup& setup)
{
    const TriangleSetup s = setup; // not aliased by the pixel stores
    constexpr bool kCoordinates = Tex != TexMode::kUntextured;
    typename Isa::template RowShortcut<Tex, Blend, Depth, Perspective, Gouraud> shortcut(c, s);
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
        const RowBlock_Avx2 block = RowBounds_Avx2(s, y0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(first), block.first);
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), block.last);
        _mm256_store_ps(start[0], RowStarts_Avx2(base03[0], dx03[0], dy03[0], block));
        if constexpr (Perspective)
            _mm256_store_ps(start[1], RowStarts_Avx2(base03[1], dx03[1], dy03[1], block));
        if constexpr (kCoordinates) {
            _mm256_store_ps(start[2], RowStarts_Avx2(base03[2], dx03[2], dy03[2], block));
            _mm256_store_ps(start[3], RowStarts_Avx2(base03[3], dx03[3], dy03[3], block));
        }
        if constexpr (Gouraud) {
            for (int k = 0; k < 4; ++k)
                _mm256_store_ps(start[4 + k], RowStarts_Avx2(base47[k], dx47[k], dy47[k], block));
        }
        shortcut.Prepare(block, start, dx03);
        const int rows = std::min(8, s.rowLast - y0 + 1);
        for (int k = 0; k < rows; ++k) {
            if (first[k] > last[k])
                continue;
            if (shortcut.Draw(c, y0 + k, k, first[k], last[k], start, dx03, drawn))
                continue;
            const __m128 a03 = _mm_setr_ps(start[0][k], Perspective ? start[1][k] : 0.0f,
                                           kCoordinates ? start[2][k] : 0.0f, kCoordinates ? start[3][k] : 0.0f);
            const __m128 a47 = Gouraud ? _mm_setr_ps(start[4][k], start[5][k], start[6][k], start[7][k]) : s.a47;
            drawn += Span<Isa, Tex, Blend, Depth, Perspective, Gouraud>(c, s, y0 + k, first[k], last[k], a03, a47);
        }
    }
    return drawn;
}

RK_INLINE SmallSetup SmallSetupOf(const TriangleSetup& t)
{
    SmallSetup s;
    static_cast<TriangleEdges&>(s) = t;
    alignas(16) float a[4];
    _mm_store_ps(a, t.a47);
    s.base[0] = Lane(t.a03, 0);
    for (int i = 0; i < 4; ++i)
        s.base[1 + i] = a[i];
    _mm_store_ps(a, t.dx47);
    s.dx[0] = Lane(t.dx03, 0);
    for (int i = 0; i < 4; ++i)
        s.dx[1 + i] = a[i];
    _mm_store_ps(a, t.dy47);
    s.dy[0] = Lane(t.dy03, 0);
    for (int i = 0; i < 4; ++i)
        s.dy[1 + i] = a[i];
    return s;
}

// Small untextured opaque triangles, one or two rows per eight-pixel group:
// lane i covers column colFirst + i % Columns of row i / Columns. Each pixel
// gets what the row kernels give it: its row's start value plus its distance
// from the row's first pixel times the step, with the same operations.
template <RasterBlend Blend, DepthMode Depth, bool Gouraud, int Columns>
uint64_t FillSmallTriangle_Avx2(const SpanContext& c, const SmallSetup& setup)
{
    static_assert(Columns == 4 || Columns == 8, "a row takes half or all of a group");
    static_assert(Blend == RasterBlend::kOpaque || Blend == RasterBlend::kAlphaTest, "blending groups load the target");
    const SmallSetup& s = setup;
    constexpr int kRowsPerGroup = 8 / Columns;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i laneRow = _mm256_srli_epi32(lane, Columns == 4 ? 2 : 3);
    const __m256i laneColumn =
        _mm256_add_epi32(_mm256_and_si256(lane, _mm256_set1_epi32(Columns - 1)), _mm256_set1_epi32(s.colFirst));
    const __m256 dz = _mm256_set1_ps(s.dx[0]);
    // Channels in pixel order b, g, r, a: planes 3, 2, 1, 4.
    constexpr int kChannel[4] = {3, 2, 1, 4};
    __m256 step[4];
    for (int k = 0; k < 4; ++k)
        step[k] = _mm256_set1_ps(s.dx[kChannel[k]]);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i threshold =
        _mm256_set1_epi32(Blend == RasterBlend::kOpaque ? static_cast<int>(c.alphaReference) : 127);
    const __m256i flat = _mm256_set1_epi32(static_cast<int>(Pack(c.flatSource)));
    // Lanes of each row of a group.
    const __m256i rowLanes[2] = {_mm256_cmpeq_epi32(laneRow, _mm256_setzero_si256()),
                                 _mm256_cmpeq_epi32(laneRow, _mm256_set1_epi32(1))};
    // Read once: the pixel stores could alias them.
    const size_t pitch = static_cast<size_t>(c.pitch);
    const int colFirst = s.colFirst, rowLast = s.rowLast;
    uint32_t* const colour = c.color;
    float* const depth = c.depth;
    const auto rowAddress = [&](auto* buffer, int y, int i) {
        // Lane i * Columns of this address is the row's first column; the
        // lanes of other rows are masked off and never touched.
        const uintptr_t at = reinterpret_cast<uintptr_t>(buffer + static_cast<size_t>(y) * pitch + colFirst);
        return reinterpret_cast<decltype(buffer)>(at - static_cast<uintptr_t>(i) * Columns * sizeof(*buffer));
    };
    uint64_t drawn = 0;
    for (int y0 = s.rowFirst; y0 <= rowLast; y0 += 8) {
        const RowBlock_Avx2 block = RowBounds_Avx2(s, y0);
        const int rows = std::min(8, rowLast - y0 + 1);
        const __m256 z8 = RowStarts_Avx2(s.base[0], s.dx[0], s.dy[0], block);
        __m256 colour8[4];
        if constexpr (Gouraud) {
            for (int k = 0; k < 4; ++k)
                colour8[k] = RowStarts_Avx2(s.base[kChannel[k]], s.dx[kChannel[k]], s.dy[kChannel[k]], block);
        }
        const __m256i rowCount = _mm256_set1_epi32(rows);
        for (int k0 = 0; k0 < rows; k0 += kRowsPerGroup) {
            const __m256i row = _mm256_add_epi32(laneRow, _mm256_set1_epi32(k0));
            const __m256i from = _mm256_permutevar8x32_epi32(block.first, row),
                          to = _mm256_permutevar8x32_epi32(block.last, row);
            const __m256i outside =
                _mm256_or_si256(_mm256_cmpgt_epi32(from, laneColumn), _mm256_cmpgt_epi32(laneColumn, to));
            const __m256i inside = _mm256_andnot_si256(outside, _mm256_cmpgt_epi32(rowCount, row));
            const __m256 index = _mm256_cvtepi32_ps(_mm256_sub_epi32(laneColumn, from));
            const int y = y0 + k0;
            __m256 z = _mm256_setzero_ps();
            __m256i pass = inside;
            if constexpr (Depth != DepthMode::kOff)
                z = _mm256_add_ps(_mm256_permutevar8x32_ps(z8, row), _mm256_mul_ps(index, dz));
            if constexpr (Tests(Depth)) {
                __m256 oldZ = _mm256_setzero_ps();
                for (int i = 0; i < kRowsPerGroup; ++i)
                    oldZ = _mm256_or_ps(
                        oldZ, _mm256_maskload_ps(rowAddress(depth, y + i, i), _mm256_and_si256(inside, rowLanes[i])));
                pass = _mm256_and_si256(pass, _mm256_castps_si256(_mm256_cmp_ps(z, oldZ, _CMP_LE_OQ)));
            }
            __m256i packed = flat;
            if constexpr (Gouraud) {
                __m256i channel[4];
                for (int k = 0; k < 4; ++k)
                    channel[k] = Channel_Avx2(_mm256_permutevar8x32_ps(colour8[k], row), step[k], index);
                packed = PixelsFromChannels_Avx2(channel[0], channel[1], channel[2], channel[3]);
            }
            const __m256i write = _mm256_and_si256(pass, _mm256_cmpgt_epi32(_mm256_srli_epi32(packed, 24), threshold));
            const __m256i result = _mm256_or_si256(packed, opaque);
            for (int i = 0; i < kRowsPerGroup; ++i) {
                const __m256i mine = kRowsPerGroup == 1 ? write : _mm256_and_si256(write, rowLanes[i]);
                _mm256_maskstore_epi32(reinterpret_cast<int*>(rowAddress(colour, y + i, i)), mine, result);
                if constexpr (Writes(Depth))
                    _mm256_maskstore_ps(rowAddress(depth, y + i, i), mine, z);
            }
            drawn += static_cast<uint64_t>(__builtin_popcount(_mm256_movemask_ps(_mm256_castsi256_ps(write))));
        }
    }
    return drawn;
}

// ---- triangle lists ----------------------------------------------------------

// Eight triangles of a list, set up lane by lane with SetupTriangle's
// arithmetic for what an untextured fill reads: the edges and bounds, and the
// planes of z and the colour.
struct SetupBatch_Avx2 {
    alignas(32) float xt[8], yt[8], xm[8], ym[8], slopeLong[8], slopeTop[8], slopeBottom[8];
    alignas(32) int32_t rowFirst[8], rowLast[8], colFirst[8], colLast[8];
    alignas(32) float base[5][8], dx[5][8], dy[5][8]; // z, r, g, b, a
    // The pixel of a flat triangle's colour (SetFlatColour's source).
    alignas(32) int32_t flatPixel[8];
    unsigned valid = 0, longLeft = 0, flat = 0;
};

// One corner of eight triangles: position, z and colour in eight lanes.
struct Corners_Avx2 {
    __m256 x, y, z, r, g, b, a;
};

// Four values of eight corners (each in a 128-bit register) as four
// registers of eight lanes.
RK_INLINE void Transpose8x4_Avx2(const __m128 (&in)[8], __m256& f0, __m256& f1, __m256& f2, __m256& f3)
{
    __m256 r[4];
    for (int k = 0; k < 4; ++k)
        r[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(in[k]), in[k + 4], 1);
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpacklo_ps(r[2], r[3]);
    const __m256 t2 = _mm256_unpackhi_ps(r[0], r[1]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    f0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    f1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    f2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    f3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

RK_INLINE Corners_Avx2 LoadCorners_Avx2(const Rasterizer::ScreenVertex* const (&corner)[8])
{
    __m128 position[8], colour[8];
    for (int k = 0; k < 8; ++k) {
        // x, y and the attributes z, 1/w side by side.
        position[k] = _mm_shuffle_ps(_mm_load_ps(&corner[k]->x), _mm_load_ps(corner[k]->attr), _MM_SHUFFLE(1, 0, 1, 0));
        colour[k] = _mm_load_ps(corner[k]->attr + 4);
    }
    Corners_Avx2 c;
    __m256 unused;
    Transpose8x4_Avx2(position, c.x, c.y, c.z, unused);
    Transpose8x4_Avx2(colour, c.r, c.g, c.b, c.a);
    return c;
}

RK_INLINE unsigned Finite_Avx2(__m256 v)
{
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(magnitude, _mm256_set1_ps(INFINITY), _CMP_LT_OQ)));
}

RK_INLINE unsigned Mask_Avx2(__m256 m)
{
    return static_cast<unsigned>(_mm256_movemask_ps(m));
}

RK_INLINE unsigned Mask_Avx2(__m256i m)
{
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(m)));
}

// Sets up the triangles whose corners `corner` names (lanes past `lanes`
// name any corners: they come out invalid).
RK_INLINE void SetupTriangles_Avx2(const TriangleList& list, const Rasterizer::ScreenVertex* const (&corner)[3][8],
                                   unsigned lanes, SetupBatch_Avx2& out)
{
    Corners_Avx2 t = LoadCorners_Avx2(corner[0]), m = LoadCorners_Avx2(corner[1]), b = LoadCorners_Avx2(corner[2]);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 area = _mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(m.x, t.x), _mm256_sub_ps(b.y, t.y)),
                                      _mm256_mul_ps(_mm256_sub_ps(b.x, t.x), _mm256_sub_ps(m.y, t.y)));
    unsigned valid = lanes & Finite_Avx2(area) & Mask_Avx2(_mm256_cmp_ps(area, zero, _CMP_NEQ_OQ));
    if (list.cull == 1)
        valid &= Mask_Avx2(_mm256_cmp_ps(area, zero, _CMP_LT_OQ));
    if (list.cull == 2)
        valid &= Mask_Avx2(_mm256_cmp_ps(area, zero, _CMP_GT_OQ));
    // The first corner's colour, for flat triangles.
    __m256 same = _mm256_and_ps(_mm256_cmp_ps(t.r, m.r, _CMP_EQ_OQ), _mm256_cmp_ps(t.r, b.r, _CMP_EQ_OQ));
    same = _mm256_and_ps(same, _mm256_and_ps(_mm256_cmp_ps(t.g, m.g, _CMP_EQ_OQ), _mm256_cmp_ps(t.g, b.g, _CMP_EQ_OQ)));
    same = _mm256_and_ps(same, _mm256_and_ps(_mm256_cmp_ps(t.b, m.b, _CMP_EQ_OQ), _mm256_cmp_ps(t.b, b.b, _CMP_EQ_OQ)));
    same = _mm256_and_ps(same, _mm256_and_ps(_mm256_cmp_ps(t.a, m.a, _CMP_EQ_OQ), _mm256_cmp_ps(t.a, b.a, _CMP_EQ_OQ)));
    out.flat = Mask_Avx2(same);
    {
        // ColorChannel's rounding; saturating to 16 bits, then to 0..255,
        // is its clamping.
        const __m256 half = _mm256_set1_ps(0.5f);
        auto channel = [&](__m256 v) { return _mm256_cvttps_epi32(_mm256_add_ps(v, half)); };
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.flatPixel),
                           PixelsFromChannels_Avx2(channel(t.b), channel(t.g), channel(t.r), channel(t.a)));
    }
    // Sort the corners top to bottom.
    auto order = [](Corners_Avx2& upper, Corners_Avx2& lower) {
        const __m256 swap = _mm256_cmp_ps(lower.y, upper.y, _CMP_LT_OQ);
        __m256* u = &upper.x;
        __m256* l = &lower.x;
        for (int f = 0; f < 7; ++f) {
            const __m256 first = _mm256_blendv_ps(u[f], l[f], swap);
            l[f] = _mm256_blendv_ps(l[f], u[f], swap);
            u[f] = first;
        }
    };
    static_assert(sizeof(Corners_Avx2) == 7 * sizeof(__m256), "the corner's fields are swapped as an array");
    order(t, m);
    order(m, b);
    order(t, m);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256 minX = _mm256_min_ps(_mm256_min_ps(t.x, m.x), b.x), maxX = _mm256_max_ps(_mm256_max_ps(t.x, m.x), b.x);
    const __m256i rowFirst =
        _mm256_max_epi32(_mm256_set1_epi32(list.clip[1]), CeilPixel_Avx2(_mm256_sub_ps(t.y, half)));
    const __m256i rowLast = _mm256_min_epi32(_mm256_set1_epi32(list.clip[3] - 1),
                                             _mm256_sub_epi32(CeilPixel_Avx2(_mm256_sub_ps(b.y, half)), one));
    const __m256i colFirst =
        _mm256_max_epi32(_mm256_set1_epi32(list.clip[0]), CeilPixel_Avx2(_mm256_sub_ps(minX, half)));
    const __m256i colLast = _mm256_min_epi32(_mm256_set1_epi32(list.clip[2] - 1),
                                             _mm256_sub_epi32(CeilPixel_Avx2(_mm256_sub_ps(maxX, half)), one));
    valid &= ~Mask_Avx2(_mm256_or_si256(_mm256_cmpgt_epi32(rowFirst, rowLast), _mm256_cmpgt_epi32(colFirst, colLast)));
    const __m256 dyLong = _mm256_sub_ps(b.y, t.y), dyTop = _mm256_sub_ps(m.y, t.y), dyBottom = _mm256_sub_ps(b.y, m.y);
    const __m256 x10 = _mm256_sub_ps(m.x, t.x), y10 = dyTop, x20 = _mm256_sub_ps(b.x, t.x), y20 = dyLong;
    const __m256 planeArea = _mm256_sub_ps(_mm256_mul_ps(x10, y20), _mm256_mul_ps(x20, y10));
    valid &= Finite_Avx2(planeArea) & Mask_Avx2(_mm256_cmp_ps(planeArea, zero, _CMP_NEQ_OQ));
    out.valid = valid;
    auto slope = [&](__m256 dx, __m256 dy) {
        return _mm256_and_ps(_mm256_cmp_ps(dy, zero, _CMP_GT_OQ), _mm256_div_ps(dx, dy));
    };
    _mm256_store_ps(out.slopeLong, slope(_mm256_sub_ps(b.x, t.x), dyLong));
    _mm256_store_ps(out.slopeTop, slope(_mm256_sub_ps(m.x, t.x), dyTop));
    _mm256_store_ps(out.slopeBottom, slope(_mm256_sub_ps(b.x, m.x), dyBottom));
    out.longLeft = Mask_Avx2(_mm256_cmp_ps(
        _mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(m.x, t.x), dyLong), _mm256_mul_ps(dyTop, _mm256_sub_ps(b.x, t.x))),
        zero, _CMP_GT_OQ));
    _mm256_store_ps(out.xt, t.x);
    _mm256_store_ps(out.yt, t.y);
    _mm256_store_ps(out.xm, m.x);
    _mm256_store_ps(out.ym, m.y);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.rowFirst), rowFirst);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.rowLast), rowLast);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.colFirst), colFirst);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.colLast), colLast);
    const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), planeArea);
    const __m256* top = &t.z;
    const __m256* middle = &m.z;
    const __m256* bottom = &b.z;
    for (int f = 0; f < 5; ++f) {
        const __m256 d1 = _mm256_sub_ps(middle[f], top[f]), d2 = _mm256_sub_ps(bottom[f], top[f]);
        _mm256_store_ps(out.base[f], top[f]);
        _mm256_store_ps(out.dx[f], _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(d1, y20), _mm256_mul_ps(d2, y10)), inv));
        _mm256_store_ps(out.dy[f], _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(d2, x10), _mm256_mul_ps(d1, x20)), inv));
    }
}

// Lane k's edges and bounds.
RK_INLINE void LaneEdges_Avx2(const SetupBatch_Avx2& batch, int k, TriangleEdges& s)
{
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

// Whether a triangle whose corners have these heights surely covers no row
// of rows [y0, y1): it lies more than a row above or below them.
RK_INLINE bool OutsideRows(float ya, float yb, float yc, float y0, float y1)
{
    return (ya < y0 && yb < y0 && yc < y0) || (ya > y1 && yb > y1 && yc > y1);
}

// The list's triangles eight at a time: set up together, then filled one by
// one in their order. Triangles that surely lie above or below the clip
// rectangle (another thread's band) are passed over before set-up.
template <class Isa, RasterBlend Blend, DepthMode Depth>
size_t DrawBatched_Avx2(const SpanContext& context, const TriangleList& list, size_t t, uint64_t& drawn)
{
    SpanContext c = context;
    constexpr bool kSmall = Blend == RasterBlend::kOpaque || Blend == RasterBlend::kAlphaTest;
    static const Rasterizer::ScreenVertex kNowhere{};
    const Rasterizer::ScreenVertex* const vertices = list.vertices;
    const uint32_t* const indices = list.indices;
    const uint32_t* const unclipped = list.unclipped;
    const size_t vertexCount = list.vertexCount, indexCount = list.indexCount;
    const float above = static_cast<float>(list.clip[1]) - 1.0f, below = static_cast<float>(list.clip[3]) + 1.0f;
    alignas(32) const Rasterizer::ScreenVertex* corner[3][8];
    SetupBatch_Avx2 batch;
    TriangleSetup s;
    SmallSetup small;
    while (t + 2 < indexCount) {
        unsigned lanes = 0;
        bool clipped = false;
        for (int n = 0; n < 8 && t + 2 < indexCount; t += 3) {
            const uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
            if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
                continue;
            if (!unclipped[i0] || !unclipped[i1] || !unclipped[i2]) {
                clipped = true;
                break;
            }
            const Rasterizer::ScreenVertex *a = vertices + i0, *b = vertices + i1, *d = vertices + i2;
            if (OutsideRows(a->y, b->y, d->y, above, below))
                continue;
            corner[0][n] = a;
            corner[1][n] = b;
            corner[2][n] = d;
            lanes |= 1u << n;
            ++n;
        }
        if (lanes != 0) {
            for (int n = __builtin_popcount(lanes); n < 8; ++n)
                corner[0][n] = corner[1][n] = corner[2][n] = &kNowhere;
            SetupTriangles_Avx2(list, corner, lanes, batch);
            for (unsigned left = batch.valid; left; left &= left - 1) {
                const int k = __builtin_ctz(left);
                const bool flat = (batch.flat >> k) & 1;
                // The untextured fills read the flat colour's source alone.
                if (flat)
                    c.flatSource = Unpack(static_cast<uint32_t>(batch.flatPixel[k]));
                const int columns = batch.colLast[k] - batch.colFirst[k] + 1;
                if constexpr (kSmall) {
                    if (columns <= 8) {
                        LaneEdges_Avx2(batch, k, small);
                        for (int i = 0; i < 5; ++i) {
                            small.base[i] = batch.base[i][k];
                            small.dx[i] = batch.dx[i][k];
                            small.dy[i] = batch.dy[i][k];
                        }
                        if (flat)
                            drawn += columns <= 4 ? FillSmallTriangle_Avx2<Blend, Depth, false, 4>(c, small)
                                                  : FillSmallTriangle_Avx2<Blend, Depth, false, 8>(c, small);
                        else
                            drawn += columns <= 4 ? FillSmallTriangle_Avx2<Blend, Depth, true, 4>(c, small)
                                                  : FillSmallTriangle_Avx2<Blend, Depth, true, 8>(c, small);
                        continue;
                    }
                }
                LaneEdges_Avx2(batch, k, s);
                s.a03 = _mm_set_ss(batch.base[0][k]);
                s.dx03 = _mm_set_ss(batch.dx[0][k]);
                s.dy03 = _mm_set_ss(batch.dy[0][k]);
                s.a47 = _mm_setr_ps(batch.base[1][k], batch.base[2][k], batch.base[3][k], batch.base[4][k]);
                s.dx47 = _mm_setr_ps(batch.dx[1][k], batch.dx[2][k], batch.dx[3][k], batch.dx[4][k]);
                s.dy47 = _mm_setr_ps(batch.dy[1][k], batch.dy[2][k], batch.dy[3][k], batch.dy[4][k]);
                s.du = s.dv = 0;
                drawn += flat ? FillTriangleRows_Avx2<Isa, TexMode::kUntextured, Blend, Depth, false, false>(c, s)
                              : FillTriangleRows_Avx2<Isa, TexMode::kUntextured, Blend, Depth, false, true>(c, s);
            }
        }
        if (clipped)
            return t;
    }
    return indexCount;
}

// Runs eight pixels at a time (textured Gouraud runs one pixel at a time),
// small untextured opaque triangles in groups of rows, the others eight rows
// at a time, lists eight triangles at a time.
struct Kernels_Avx2 {
    template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Gouraud>
    static RK_INLINE uint64_t DrawRun(const SpanContext& c, const Run& r, __m128 colour, __m128 dcolour)
    {
        if constexpr (Tex == TexMode::kUntextured || !Gouraud)
            return Run_Avx2<Tex, Blend, Depth, Gouraud>(c, r, colour, dcolour);
        return Run_Scalar<Tex, Blend, Depth, Gouraud>(c, r, colour, dcolour);
    }
    template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective, bool Gouraud>
    using RowShortcut = NoRowShortcut_Avx2;
    template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective, bool Gouraud>
    static RK_INLINE uint64_t FillTriangle(const SpanContext& c, const TriangleSetup& s)
    {
        if constexpr (Tex == TexMode::kUntextured && !Perspective &&
                      (Blend == RasterBlend::kOpaque || Blend == RasterBlend::kAlphaTest)) {
            const int columns = s.colLast - s.colFirst + 1;
            if (columns <= 4)
                return FillSmallTriangle_Avx2<Blend, Depth, Gouraud, 4>(c, SmallSetupOf(s));
            if (columns <= 8)
                return FillSmallTriangle_Avx2<Blend, Depth, Gouraud, 8>(c, SmallSetupOf(s));
        }
        return FillTriangleRows_Avx2<Kernels_Avx2, Tex, Blend, Depth, Perspective, Gouraud>(c, s);
    }
    template <RasterBlend Blend, DepthMode Depth>
    static RK_INLINE size_t DrawList(const SpanContext& c, const TriangleList& list, size_t t, uint64_t& drawn)
    {
        return DrawBatched_Avx2<Kernels_Avx2, Blend, Depth>(c, list, t, drawn);
    }
};

} // namespace
} // namespace rasterkernel
