// The rasteriser's sixteen-pixel kernels, for processors with AVX-512 (F and
// BW): textured runs sixteen pixels at a time, textured rows of up to two
// perspective segments drawn whole from values computed eight rows at once,
// and small untextured triangles several rows per sixteen-pixel group.
// Everything else, the triangles of lists among it, is drawn as the
// eight-pixel kernels draw it (their lists' set-up of eight triangles at once
// loads the corners, which is cheaper than gathering sixteen).
// RasterizerAvx512.cpp compiles them with -mavx512f -mavx512bw.
#pragma once

#if !defined(__AVX512F__) || !defined(__AVX512BW__)
#error "the sixteen-pixel kernels are compiled with AVX-512 F and BW (-mavx512f -mavx512bw)"
#endif

#include "drivers/gfxdrv/RasterKernelsAvx2.h"

#include <immintrin.h>
#include <type_traits>

namespace rasterkernel {
namespace {

struct Kernels_Avx512;

// ---- runs of pixels ---------------------------------------------------------

// The sixteen-pixel kernel for textured runs with a flat colour: the eight-
// pixel kernel's arithmetic on 512-bit registers. `lo` holds pixels 0, 1,
// 4, 5, 8, 9, 12, 13 and `hi` the others, two per 128-bit quarter.
struct Channels16_Avx512 {
    __m512i lo, hi;
};

RK_INLINE Channels16_Avx512 Widen_Avx512(__m512i p)
{
    const __m512i zero = _mm512_setzero_si512();
    return {_mm512_unpacklo_epi8(p, zero), _mm512_unpackhi_epi8(p, zero)};
}

template <TexMode Tex>
RK_INLINE bool Fetch_Avx512(const Sampler& s, __m512i u, __m512i v, Channels16_Avx512& out)
{
    const __m512i x0 = _mm512_set1_epi32(s.x0), x1 = _mm512_set1_epi32(s.x1);
    const __m512i y0 = _mm512_set1_epi32(s.y0), y1 = _mm512_set1_epi32(s.y1);
    const __m512i pitch = _mm512_set1_epi32(s.pitch);
    const __m512i alphaMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const void* base = s.pixels;
    if constexpr (Tex == TexMode::kNearest) {
        __m512i x = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(u, 16), x0), x1);
        __m512i y = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(v, 16), y0), y1);
        __m512i t = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_madd_epi16(y, pitch), x), base, 4);
        if (s.anyTransparent && _mm512_test_epi32_mask(t, alphaMask) == 0)
            return false;
        out = Widen_Avx512(t);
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
            // Plain 64-bit loads: cheaper than gathers where those are
            // microcoded. A holds pixels 0, 1, 4, 5, 8, 9, 12, 13, B the rest.
            alignas(64) int32_t ia[16], ib[16];
            _mm512_store_si512(ia, _mm512_add_epi32(ra, xa));
            _mm512_store_si512(ib, _mm512_add_epi32(rb, xa));
            const int* const texels = static_cast<const int*>(base);
            const auto two = [texels](const int32_t* at, int a) {
                const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + at[a]));
                return _mm_castpd_si128(
                    _mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(texels + at[a + 1])));
            };
            const auto eight = [&](const int32_t* at, int a) {
                __m512i r = _mm512_castsi128_si512(two(at, a));
                r = _mm512_inserti32x4(r, two(at, a + 4), 1);
                r = _mm512_inserti32x4(r, two(at, a + 8), 2);
                return _mm512_inserti32x4(r, two(at, a + 12), 3);
            };
            topA = eight(ia, 0);
            topB = eight(ia, 2);
            botA = eight(ib, 0);
            botB = eight(ib, 2);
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
            _mm512_test_epi32_mask(_mm512_or_si512(_mm512_or_si512(topA, topB), _mm512_or_si512(botA, botB)),
                                   alphaMask) == 0)
            return false;
        const __m512i interleave =
            _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15));
        __m512i wx = _mm512_and_si512(_mm512_srai_epi32(fu, kWeightShift), weightMask);
        __m512i wy = _mm512_and_si512(_mm512_srai_epi32(fv, kWeightShift), weightMask);
        __m512i pairWeight =
            _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(kWeightOne), wx), _mm512_slli_epi32(wx, 8));
        pairWeight = _mm512_or_si512(pairWeight, _mm512_slli_epi32(pairWeight, 16));
        const __m512i wA = _mm512_unpacklo_epi32(pairWeight, pairWeight),
                      wB = _mm512_unpackhi_epi32(pairWeight, pairWeight);
        __m512i hTopA = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(topA, interleave), wA), kWeightBits);
        __m512i hTopB = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(topB, interleave), wB), kWeightBits);
        __m512i hBotA = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(botA, interleave), wA), kWeightBits);
        __m512i hBotB = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(botB, interleave), wB), kWeightBits);
        const __m512i fy = _mm512_or_si512(wy, _mm512_slli_epi32(wy, 16));
        const __m512i fyLo = _mm512_unpacklo_epi32(fy, fy), fyHi = _mm512_unpackhi_epi32(fy, fy);
        out.lo = _mm512_add_epi16(
            hTopA, _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(hBotA, hTopA), fyLo), kWeightBits));
        out.hi = _mm512_add_epi16(
            hTopB, _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(hBotB, hTopB), fyHi), kWeightBits));
        return true;
    }
}

template <TexMode Tex, RasterBlend Blend, DepthMode Depth>
RK_INLINE uint64_t RunSteps_Avx512(const SpanContext& c, const Run& r, __m512i laneDu, __m512i laneDv)
{
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512 laneF = _mm512_cvtepi32_ps(lane);
    const __m512i scale = _mm512_broadcastq_epi64(c.flatScale);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i full = _mm512_set1_epi16(256);
    __m512i threshold;
    if constexpr (Blend == RasterBlend::kOpaque)
        threshold = _mm512_set1_epi32(static_cast<int>(c.alphaReference));
    else if constexpr (Blend == RasterBlend::kAlphaTest)
        threshold = _mm512_set1_epi32(127);
    else
        threshold = _mm512_setzero_si512();
    // A nearest run one texel a pixel along a row (an unscaled sprite's, a
    // glyph's) that needs no clamping reads its texels straight from the row.
    [[maybe_unused]] const int* straight = nullptr;
    if constexpr (Tex == TexMode::kNearest) {
        if (r.du == 0x10000 && r.dv == 0 && WithinReach<Tex>(c.sampler, r))
            straight = reinterpret_cast<const int*>(c.sampler.pixels) + (r.v >> 16) * c.sampler.pitch + (r.u >> 16);
    }
    uint64_t count = 0;
    for (int g = 0; g < r.n; g += 16) {
        const int left = r.n - g;
        const __mmask16 inRun = left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
        __m512 z = _mm512_setzero_ps();
        __mmask16 pass = inRun;
        if constexpr (Depth != DepthMode::kOff) {
            const __m512 index = _mm512_add_ps(_mm512_set1_ps(static_cast<float>(g)), laneF);
            z = _mm512_add_ps(_mm512_set1_ps(r.z0), _mm512_mul_ps(index, _mm512_set1_ps(r.dz)));
        }
        if constexpr (Tests(Depth)) {
            const __m512 oldZ = _mm512_maskz_loadu_ps(inRun, r.zbuf + g);
            pass = _mm512_mask_cmp_ps_mask(inRun, z, oldZ, _CMP_LE_OQ);
            if (pass == 0)
                continue;
        }
        // Lanes past the run's end take its last pixel's coordinates, so that
        // they never push the group off the texel-pair path.
        const __m512i uLast = _mm512_set1_epi32(r.u + (r.n - 1) * r.du),
                      vLast = _mm512_set1_epi32(r.v + (r.n - 1) * r.dv);
        __m512i u = _mm512_mask_blend_epi32(inRun, uLast, _mm512_add_epi32(_mm512_set1_epi32(r.u + g * r.du), laneDu));
        __m512i v = _mm512_mask_blend_epi32(inRun, vLast, _mm512_add_epi32(_mm512_set1_epi32(r.v + g * r.dv), laneDv));
        Channels16_Avx512 src;
        if (straight) {
            const __m512i t = _mm512_maskz_loadu_epi32(inRun, straight + g);
            if (c.sampler.anyTransparent && _mm512_test_epi32_mask(t, opaque) == 0)
                continue;
            src = Widen_Avx512(t);
        } else if (!Fetch_Avx512<Tex>(c.sampler, u, v, src)) {
            continue;
        }
        if (!c.flatWhite) {
            src.lo = _mm512_srli_epi16(_mm512_mullo_epi16(src.lo, scale), 8);
            src.hi = _mm512_srli_epi16(_mm512_mullo_epi16(src.hi, scale), 8);
        }
        const __m512i packed = _mm512_packus_epi16(src.lo, src.hi);
        const __mmask16 write = _mm512_mask_cmpgt_epi32_mask(pass, _mm512_srli_epi32(packed, 24), threshold);
        if (write == 0)
            continue;
        uint32_t* dst = r.dst + g;
        __m512i result;
        if constexpr (Blend == RasterBlend::kOpaque || Blend == RasterBlend::kAlphaTest) {
            result = _mm512_or_si512(packed, opaque);
        } else {
            const Channels16_Avx512 d = Widen_Avx512(_mm512_maskz_loadu_epi32(inRun, dst));
            // Alpha scaled 0..256 per pixel, then copied to the pixel's four
            // 16-bit lanes in the lo and hi halves' order.
            const __m512i alpha = _mm512_srli_epi32(packed, 24);
            const __m512i factor = _mm512_add_epi32(alpha, _mm512_srli_epi32(alpha, 7));
            const __m512i fLo =
                _mm512_shuffle_epi8(factor, _mm512_set4_epi32(0x05040504, 0x05040504, 0x01000100, 0x01000100));
            const __m512i fHi =
                _mm512_shuffle_epi8(factor, _mm512_set4_epi32(0x0D0C0D0C, 0x0D0C0D0C, 0x09080908, 0x09080908));
            __m512i lo, hi;
            if constexpr (Blend == RasterBlend::kAlpha) {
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
        if constexpr (Writes(Depth))
            _mm512_mask_storeu_ps(r.zbuf + g, write, z);
        count += static_cast<uint64_t>(__builtin_popcount(write));
    }
    return count;
}

// Texture steps of the sixteen lanes: lane i * step.
RK_INLINE __m512i LaneSteps_Avx512(int32_t step)
{
    return _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                              _mm512_set1_epi32(step));
}

template <TexMode Tex, RasterBlend Blend, DepthMode Depth>
RK_INLINE uint64_t Run_Avx512(const SpanContext& context, const Run& run)
{
    // Local copies: the pixel stores could otherwise alias every field and
    // force it to be read again for each group.
    const Run r = run;
    const SpanContext c = KernelContext(context);
    return RunSteps_Avx512<Tex, Blend, Depth>(c, r, LaneSteps_Avx512(r.du), LaneSteps_Avx512(r.dv));
}

// ---- triangles --------------------------------------------------------------

// Textured flat-coloured rows drawn whole by the sixteen-pixel run kernel,
// their coordinates computed eight rows at a time, lane by lane as Span
// computes them: with perspective, rows of at most two segments; without,
// rows whose last coordinates stay within 16.16 (else Span derives the steps
// from the row's ends). Other rows are left to Span.
template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective>
struct Rows_Avx512 {
    // The run kernel's context, and the lane steps of rows without
    // perspective, once per triangle.
    SpanContext kernel;
    __m512i laneDu = _mm512_setzero_si512(), laneDv = _mm512_setzero_si512();
    int32_t du = 0, dv = 0;
    // The first segment's coordinates and steps, and the second's, by row.
    alignas(32) int32_t runU[8], runV[8], runDu[8], runDv[8];
    alignas(32) int32_t nextU[8], nextV[8], nextDu[8], nextDv[8];

    RK_INLINE Rows_Avx512(const SpanContext& c, const TriangleSetup& s) : du(s.du), dv(s.dv)
    {
        kernel = KernelContext(c);
        if constexpr (!Perspective) {
            laneDu = LaneSteps_Avx512(s.du);
            laneDv = LaneSteps_Avx512(s.dv);
        }
    }

    RK_INLINE void Prepare(const RowBlock_Avx2& block, const float (&start)[8][8], const float* dx03)
    {
        if constexpr (Perspective) {
            const __m256i count = _mm256_add_epi32(_mm256_sub_epi32(block.last, block.first), _mm256_set1_epi32(1));
            const __m256i segment = _mm256_set1_epi32(kSegment), unit = _mm256_set1_epi32(1);
            const __m256 one = _mm256_set1_ps(1.0f);
            const __m256 diw = _mm256_set1_ps(dx03[1]), dua = _mm256_set1_ps(dx03[2]), dva = _mm256_set1_ps(dx03[3]);
            const __m256 iw = _mm256_load_ps(start[1]), ua = _mm256_load_ps(start[2]), va = _mm256_load_ps(start[3]);
            const __m256 w = _mm256_div_ps(one, iw);
            const __m256i u = ToFixed_Avx2(_mm256_mul_ps(ua, w)), v = ToFixed_Avx2(_mm256_mul_ps(va, w));
            // Integer division truncating toward zero, exact in double for
            // these magnitudes; no step where a segment has one pixel.
            auto divide = [&](__m256i difference, __m256i steps) {
                const __m512d divisor = _mm512_cvtepi32_pd(_mm256_max_epi32(steps, unit));
                const __mmask8 stepping = static_cast<__mmask8>(
                    _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(steps, _mm256_setzero_si256()))));
                return _mm512_maskz_cvttpd_epi32(stepping, _mm512_div_pd(_mm512_cvtepi32_pd(difference), divisor));
            };
            // The first segment is a full one where the row is longer.
            const __m256i full = _mm256_cmpgt_epi32(count, segment);
            const __m256i steps = _mm256_blendv_epi8(_mm256_sub_epi32(count, unit), segment, full);
            const __m256 reach = _mm256_cvtepi32_ps(steps);
            const __m256 iwEnd = _mm256_add_ps(iw, _mm256_mul_ps(diw, reach));
            const __m256 uaEnd = _mm256_add_ps(ua, _mm256_mul_ps(dua, reach)),
                         vaEnd = _mm256_add_ps(va, _mm256_mul_ps(dva, reach));
            const __m256 wEnd = _mm256_div_ps(one, iwEnd);
            const __m256i uEnd = ToFixed_Avx2(_mm256_mul_ps(uaEnd, wEnd)),
                          vEnd = ToFixed_Avx2(_mm256_mul_ps(vaEnd, wEnd));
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
            const __m256i uEnd2 = ToFixed_Avx2(_mm256_mul_ps(_mm256_add_ps(uaEnd, _mm256_mul_ps(dua, reach2)), wEnd2));
            const __m256i vEnd2 = ToFixed_Avx2(_mm256_mul_ps(_mm256_add_ps(vaEnd, _mm256_mul_ps(dva, reach2)), wEnd2));
            _mm256_store_si256(reinterpret_cast<__m256i*>(nextU), uEnd);
            _mm256_store_si256(reinterpret_cast<__m256i*>(nextV), vEnd);
            _mm256_store_si256(reinterpret_cast<__m256i*>(nextDu), divide(_mm256_sub_epi32(uEnd2, uEnd), steps2));
            _mm256_store_si256(reinterpret_cast<__m256i*>(nextDv), divide(_mm256_sub_epi32(vEnd2, vEnd), steps2));
        } else {
            // Rows without perspective: their first pixel's coordinates.
            _mm256_store_si256(reinterpret_cast<__m256i*>(runU), ToFixed_Avx2(_mm256_load_ps(start[2])));
            _mm256_store_si256(reinterpret_cast<__m256i*>(runV), ToFixed_Avx2(_mm256_load_ps(start[3])));
        }
    }

    // Row y, the k-th of its block, from column first to last.
    RK_INLINE bool Draw(const SpanContext& c, int y, int k, int first, int last, const float (&start)[8][8],
                        const float* dx03, uint64_t& drawn)
    {
        // The row as one run with the coordinates computed above.
        auto rowRun = [&](int32_t runDuK, int32_t runDvK) {
            Run r;
            const size_t at = static_cast<size_t>(y) * c.pitch + first;
            r.dst = c.color + at;
            r.zbuf = c.depth + at;
            r.n = last - first + 1;
            r.z0 = start[0][k];
            r.dz = dx03[0];
            r.u = runU[k];
            r.v = runV[k];
            r.du = runDuK;
            r.dv = runDvK;
            return r;
        };
        if constexpr (Perspective) {
            const int n = last - first + 1;
            if (n > 2 * kSegment)
                return false;
            Run r = rowRun(runDu[k], runDv[k]);
            if (n > kSegment) {
                r.n = kSegment;
                drawn += RunSteps_Avx512<Tex, Blend, Depth>(kernel, r, LaneSteps_Avx512(r.du), LaneSteps_Avx512(r.dv));
                r.dst += kSegment;
                r.zbuf += kSegment;
                r.n = n - kSegment;
                r.z0 += r.dz * static_cast<float>(kSegment);
                r.u = nextU[k];
                r.v = nextV[k];
                r.du = nextDu[k];
                r.dv = nextDv[k];
            }
            drawn += RunSteps_Avx512<Tex, Blend, Depth>(kernel, r, LaneSteps_Avx512(r.du), LaneSteps_Avx512(r.dv));
            return true;
        } else {
            const int64_t steps = last - first, limit = static_cast<int64_t>(kCoordinateLimit) << 16;
            const int64_t uEnd = runU[k] + steps * du, vEnd = runV[k] + steps * dv;
            if (!(uEnd <= limit && uEnd >= -limit && vEnd <= limit && vEnd >= -limit))
                return false;
            drawn += RunSteps_Avx512<Tex, Blend, Depth>(kernel, rowRun(du, dv), laneDu, laneDv);
            return true;
        }
    }
};

// Small untextured opaque triangles, several rows per sixteen-pixel group:
// lane i covers column colFirst + i % Columns of row i / Columns, so a group
// holds 16 / Columns rows of at most Columns pixels. Each pixel gets what the
// row kernels give it: its row's start value plus its distance from the
// row's first pixel times the step, with the same operations.
template <RasterBlend Blend, DepthMode Depth, bool Gouraud, int Columns>
uint64_t FillSmallTriangle_Avx512(const SpanContext& c, const SmallSetup& setup)
{
    static_assert(Columns == 4 || Columns == 8 || Columns == 16, "a row takes a quarter, half or all of a group");
    static_assert(Blend == RasterBlend::kOpaque || Blend == RasterBlend::kAlphaTest, "blending groups load the target");
    const SmallSetup& s = setup;
    constexpr int kRowsPerGroup = 16 / Columns;
    constexpr unsigned kRowLanes = (1u << Columns) - 1;
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i laneRow = _mm512_srli_epi32(lane, Columns == 4 ? 2 : (Columns == 8 ? 3 : 4));
    const __m512i laneColumn =
        _mm512_add_epi32(_mm512_and_si512(lane, _mm512_set1_epi32(Columns - 1)), _mm512_set1_epi32(s.colFirst));
    const __m512 dz = _mm512_set1_ps(s.dx[0]);
    // Channels in pixel order b, g, r, a: planes 3, 2, 1, 4.
    constexpr int kChannel[4] = {3, 2, 1, 4};
    __m512 step[4];
    for (int k = 0; k < 4; ++k)
        step[k] = _mm512_set1_ps(s.dx[kChannel[k]]);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i threshold =
        _mm512_set1_epi32(Blend == RasterBlend::kOpaque ? static_cast<int>(c.alphaReference) : 127);
    const __m512i flat = _mm512_set1_epi32(static_cast<int>(Pack(c.flatSource)));
    // Bytes b0..b3 g0..g3 r0..r3 a0..a3 of each quarter to four pixels.
    const __m512i order = _mm512_set4_epi32(0x0F0B0703, 0x0E0A0602, 0x0D090501, 0x0C080400);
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
        const __m512i first = _mm512_zextsi256_si512(block.first), last = _mm512_zextsi256_si512(block.last);
        const __m512 z8 = _mm512_zextps256_ps512(RowStarts_Avx2(s.base[0], s.dx[0], s.dy[0], block));
        __m512 colour8[4];
        if constexpr (Gouraud) {
            for (int k = 0; k < 4; ++k)
                colour8[k] = _mm512_zextps256_ps512(
                    RowStarts_Avx2(s.base[kChannel[k]], s.dx[kChannel[k]], s.dy[kChannel[k]], block));
        }
        for (int k0 = 0; k0 < rows; k0 += kRowsPerGroup) {
            const __m512i row = _mm512_add_epi32(laneRow, _mm512_set1_epi32(k0));
            const __m512i from = _mm512_permutexvar_epi32(row, first), to = _mm512_permutexvar_epi32(row, last);
            const __mmask16 inside = _mm512_cmpge_epi32_mask(laneColumn, from) &
                                     _mm512_cmple_epi32_mask(laneColumn, to) &
                                     _mm512_cmplt_epi32_mask(row, _mm512_set1_epi32(rows));
            const __m512 index = _mm512_cvtepi32_ps(_mm512_sub_epi32(laneColumn, from));
            const int y = y0 + k0;
            __m512 z = _mm512_setzero_ps();
            __mmask16 pass = inside;
            if constexpr (Depth != DepthMode::kOff)
                z = _mm512_add_ps(_mm512_permutexvar_ps(row, z8), _mm512_mul_ps(index, dz));
            if constexpr (Tests(Depth)) {
                __m512 oldZ = _mm512_setzero_ps();
                for (int i = 0; i < kRowsPerGroup; ++i)
                    oldZ = _mm512_mask_loadu_ps(oldZ, static_cast<__mmask16>(inside & (kRowLanes << (i * Columns))),
                                                rowAddress(depth, y + i, i));
                pass = _mm512_mask_cmp_ps_mask(inside, z, oldZ, _CMP_LE_OQ);
            }
            __m512i packed = flat;
            if constexpr (Gouraud) {
                __m512i channel[4];
                for (int k = 0; k < 4; ++k) {
                    const __m512 value =
                        _mm512_add_ps(_mm512_permutexvar_ps(row, colour8[k]), _mm512_mul_ps(index, step[k]));
                    channel[k] = _mm512_cvttps_epi32(_mm512_add_ps(value, _mm512_set1_ps(0.5f)));
                }
                const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(channel[0], channel[1]),
                                                          _mm512_packs_epi32(channel[2], channel[3]));
                packed = _mm512_shuffle_epi8(bytes, order);
            }
            const __mmask16 write = _mm512_mask_cmpgt_epi32_mask(pass, _mm512_srli_epi32(packed, 24), threshold);
            const __m512i result = _mm512_or_si512(packed, opaque);
            for (int i = 0; i < kRowsPerGroup; ++i) {
                const __mmask16 mine = static_cast<__mmask16>(write & (kRowLanes << (i * Columns)));
                _mm512_mask_storeu_epi32(rowAddress(colour, y + i, i), mine, result);
                if constexpr (Writes(Depth))
                    _mm512_mask_storeu_ps(rowAddress(depth, y + i, i), mine, z);
            }
            drawn += static_cast<uint64_t>(__builtin_popcount(write));
        }
    }
    return drawn;
}

// ---- the kernel family --------------------------------------------------------

// Textured flat-coloured runs sixteen pixels at a time, other runs as the
// eight-pixel kernels draw them; small untextured opaque triangles in
// sixteen-pixel groups of rows, the others eight rows at a time; lists as
// the eight-pixel kernels draw them.
struct Kernels_Avx512 {
    template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Gouraud>
    static RK_INLINE uint64_t DrawRun(const SpanContext& c, const Run& r, __m128 colour, __m128 dcolour)
    {
        if constexpr (Tex != TexMode::kUntextured && !Gouraud)
            return Run_Avx512<Tex, Blend, Depth>(c, r);
        return Kernels_Avx2::DrawRun<Tex, Blend, Depth, Gouraud>(c, r, colour, dcolour);
    }
    template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective, bool Gouraud>
    using RowShortcut = std::conditional_t<Tex != TexMode::kUntextured && !Gouraud,
                                           Rows_Avx512<Tex, Blend, Depth, Perspective>, NoRowShortcut_Avx2>;
    template <TexMode Tex, RasterBlend Blend, DepthMode Depth, bool Perspective, bool Gouraud>
    static RK_INLINE uint64_t FillTriangle(const SpanContext& c, const TriangleSetup& s)
    {
        if constexpr (Tex == TexMode::kUntextured && !Perspective &&
                      (Blend == RasterBlend::kOpaque || Blend == RasterBlend::kAlphaTest)) {
            const int columns = s.colLast - s.colFirst + 1;
            if (columns <= 16) {
                const SmallSetup small = SmallSetupOf(s);
                if (columns <= 4)
                    return FillSmallTriangle_Avx512<Blend, Depth, Gouraud, 4>(c, small);
                if (columns <= 8)
                    return FillSmallTriangle_Avx512<Blend, Depth, Gouraud, 8>(c, small);
                return FillSmallTriangle_Avx512<Blend, Depth, Gouraud, 16>(c, small);
            }
        }
        return FillTriangleRows_Avx2<Kernels_Avx512, Tex, Blend, Depth, Perspective, Gouraud>(c, s);
    }
    template <RasterBlend Blend, DepthMode Depth>
    static RK_INLINE size_t DrawList(const SpanContext& c, const TriangleList& list, size_t t, uint64_t& drawn)
    {
        return DrawBatched_Avx2<Kernels_Avx512, Blend, Depth>(c, list, t, drawn);
    }
};

} // namespace
} // namespace rasterkernel
