/*
 * Scales 32-bit frames by copying, repeating or blending pixels. Scale picks the method from the
 * sizes; only blending uses the object's tables and row buffers. Prepare works out where each
 * target column and row falls in the source, WideRow stretches a source row to the target width,
 * and BlendRows mixes two stretched rows into one target row. The AVX2, SSE2 and plain loops round
 * alike, so each can go on where the one before stopped. Blending changes the object, so two
 * threads must not share one.
 */
#include "platform/FrameScaler.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Where target position i (of `to`) samples the source (of `from`): the
// centre of the target pixel mapped back, in 256ths of a source pixel,
// clamped to the first and last source pixel.
void Sample(int i, int from, int to, int32_t* lower, int32_t* upper, uint16_t* weight)
{
    // This is (i + 0.5) * from / to - 0.5 in 256ths, worked out in 64 bits. From 2 to 3 pixels, i
    // = 0, 1, 2 give -42, 128 and 298: the first is clamped to pixel 0, the second lies halfway
    // between pixels 0 and 1, and the third ends on pixel 1 with weight 0.
    const int64_t scaled = ((2 * static_cast<int64_t>(i) + 1) * from - to) * 256 / (2 * static_cast<int64_t>(to));
    int64_t position = std::max<int64_t>(scaled, 0);
    int32_t index = static_cast<int32_t>(position >> 8);
    uint16_t fraction = static_cast<uint16_t>(position & 255);
    // Weight 0 on the last pixel means that no neighbour beyond it is needed; Scale relies on this
    // when it asks for row + 1.
    if (index >= from - 1) {
        index = from - 1;
        fraction = 0;
    }
    *lower = index;
    *upper = std::min(index + 1, from - 1);
    *weight = fraction;
}

// (a * (256 - w) + b * w + 128) / 256 for each byte.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w)
{
    const uint32_t v = 256 - w;
    // Two bytes are multiplied at once, each in its own 16 bits. The largest sum is 255 * 256 +
    // 128 = 65408, so nothing carries into the neighbour. With a = 10, b = 20 and w = 64 a byte
    // becomes (1920 + 1280 + 128) >> 8 = 13.
    const uint32_t evenBytes = ((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8;
    // Each result already stands in the upper byte of its 16 bits, where the odd bytes belong, so
    // it is not shifted down.
    const uint32_t oddBytes = ((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u;
    return (evenBytes & 0x00FF00FFu) | (oddBytes & 0xFF00FF00u);
}

#if defined(__x86_64__) || defined(__i386__)
#define FRAME_SCALER_AVX2 1

bool HasAvx2()
{
    // The processor is asked at the first call only; later calls read the stored answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Eight target pixels at a time where the target is at least as wide as the
// source: the eight lie on at most eight neighbouring source pixels, one
// 256-bit load, which a permutation spreads to the left and right
// neighbours of each.
__attribute__((target("avx2"))) void WidenRow_Avx2(const uint32_t* in, int sourceWidth, const int32_t* left,
                                                   const uint16_t* weights, uint32_t* out, int targetWidth, int* done)
{
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i last = _mm256_set1_epi32(sourceWidth - 1);
    int x = 0;
    for (; x + 8 <= targetWidth; x += 8) {
        const int base = left[x];
        // The load below reads eight source pixels from base and must not pass the end of the row.
        // Left positions never decrease, so no later group would fit either; WideRow finishes the
        // row one pixel at a time.
        if (base + 8 > sourceWidth)
            break;
        const __m256i lefts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + x));
        // An offset of 6 has its right neighbour at 7, the last pixel loaded; an offset of 7 could
        // need index 8.
        const __m256i offsets = _mm256_sub_epi32(lefts, _mm256_set1_epi32(base));
        if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(offsets, _mm256_set1_epi32(6))) != 0)
            break; // the eight reach past eight source pixels (a smaller target)
        const __m256i rights = _mm256_sub_epi32(_mm256_min_epi32(_mm256_add_epi32(lefts, one), last),
                                                _mm256_set1_epi32(base));
        const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base));
        const __m256i a = _mm256_permutevar8x32_epi32(source, offsets);
        const __m256i b = _mm256_permutevar8x32_epi32(source, rights);
        // Pixels 0-1 and 4-5 of each in the low halves of the lanes, 2-3 and
        // 6-7 in the high ones; the weights are laid out per pixel: four
        // for the left neighbour, four for the right.
        const __m256i zero = _mm256_setzero_si256();
        const __m256i w01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + static_cast<size_t>(x) * 8));
        const __m256i w23 =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + static_cast<size_t>(x) * 8 + 16));
        const __m256i w45 =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + static_cast<size_t>(x) * 8 + 32));
        const __m256i w67 =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + static_cast<size_t>(x) * 8 + 48));
        // Per pixel p: left weights at w[p*8 .. p*8+3], right at +4.
        // Gather them to match unpacked pixels: lane 0 holds pixels 0,1
        // (low unpack) and 2,3 (high); lane 1 holds 4,5 and 6,7.
        const __m256i leftWeightsLow = _mm256_permute2x128_si256(w01, w45, 0x20);  // px 0 | px 4
        const __m256i leftWeightsLow2 = _mm256_permute2x128_si256(w01, w45, 0x31); // px 1 | px 5
        const __m256i leftWeightsHigh = _mm256_permute2x128_si256(w23, w67, 0x20); // px 2 | px 6
        const __m256i leftWeightsHigh2 = _mm256_permute2x128_si256(w23, w67, 0x31); // px 3 | px 7
        // Each of those is [left x4, right x4] for one pixel per lane; make
        // [left(p), left(p+1)] and [right(p), right(p+1)].
        const __m256i wlLow = _mm256_unpacklo_epi64(leftWeightsLow, leftWeightsLow2);
        const __m256i wrLow = _mm256_unpackhi_epi64(leftWeightsLow, leftWeightsLow2);
        const __m256i wlHigh = _mm256_unpacklo_epi64(leftWeightsHigh, leftWeightsHigh2);
        const __m256i wrHigh = _mm256_unpackhi_epi64(leftWeightsHigh, leftWeightsHigh2);
        // The two weights of a pixel add up to 256, so a sum is at most 65280 and still fits 16
        // unsigned bits after 128 is added.
        __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), wlLow),
                                       _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wrLow));
        __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), wlHigh),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wrHigh));
        low = _mm256_srli_epi16(_mm256_add_epi16(low, half), 8);
        high = _mm256_srli_epi16(_mm256_add_epi16(high, half), 8);
        // The pack works within each 128-bit lane, just as the unpacks did, so the pixels return
        // to the order 0 to 7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
    }
    *done = x;
}

// Blends whole groups of eight pixels and returns how many it wrote. With width 21 that is 16;
// BlendRows then does four more with SSE2 and the last one alone.
__attribute__((target("avx2"))) int BlendRows_Avx2(const uint32_t* a, const uint32_t* b, uint32_t weight,
                                                   uint32_t* out, int width)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wa = _mm256_set1_epi16(static_cast<short>(256 - weight));
    const __m256i wb = _mm256_set1_epi16(static_cast<short>(weight));
    const __m256i half = _mm256_set1_epi16(128);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), wa),
                                       _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wb));
        __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), wa),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), wb));
        low = _mm256_srli_epi16(_mm256_add_epi16(low, half), 8);
        high = _mm256_srli_epi16(_mm256_add_epi16(high, half), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
    }
    return x;
}
#endif

void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, int width)
{
    if (weight == 0) {
        std::memcpy(out, a, static_cast<size_t>(width) * 4);
        return;
    }
    int x = 0;
#if defined(FRAME_SCALER_AVX2)
    if (HasAvx2())
        x = BlendRows_Avx2(a, b, weight, out, width);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i wb = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i half = _mm_set1_epi16(128);
    for (; x + 4 <= width; x += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb));
        __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb));
        low = _mm_srli_epi16(_mm_add_epi16(low, half), 8);
        high = _mm_srli_epi16(_mm_add_epi16(high, half), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < width; ++x)
        out[x] = Mix(a[x], b[x], weight);
}


} // namespace

// The whole factor must be the same both ways: 320x200 to 640x400 repeats pixels by 2, while
// 320x200 to 640x200 has factors 2 and 1 and is filtered. Equal sizes are tested first, so factor
// 1 does not reach Nearest.
FrameScaler::Method FrameScaler::MethodFor(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    if (sourceWidth == targetWidth && sourceHeight == targetHeight)
        return Method::Copy;
    if (sourceWidth > 0 && sourceHeight > 0 && targetWidth % sourceWidth == 0 && targetHeight % sourceHeight == 0 &&
        targetWidth / sourceWidth == targetHeight / sourceHeight)
        return Method::Nearest;
    return Method::Bilinear;
}

// Fills the tables for a pair of sizes, or returns at once when they are those of the last call.
// The tables depend on the sizes alone, not on pixels or pitches.
void FrameScaler::Prepare(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    if (sourceWidth == m_sourceWidth && sourceHeight == m_sourceHeight && targetWidth == m_targetWidth &&
        targetHeight == m_targetHeight)
        return;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_targetWidth = targetWidth;
    m_targetHeight = targetHeight;
    m_left.resize(targetWidth);
    m_right.resize(targetWidth);
    m_columnWeights.resize(static_cast<size_t>(targetWidth) * 8);
    for (int x = 0; x < targetWidth; ++x) {
        uint16_t weight = 0;
        Sample(x, sourceWidth, targetWidth, &m_left[x], &m_right[x], &weight);
        // The weights are repeated for the four bytes of a pixel so that the vector loops can
        // multiply by them directly. A weight of 64 is stored as 192 four times, then 64 four
        // times.
        for (int k = 0; k < 4; ++k) {
            m_columnWeights[static_cast<size_t>(x) * 8 + k] = static_cast<uint16_t>(256 - weight);
            m_columnWeights[static_cast<size_t>(x) * 8 + 4 + k] = weight;
        }
    }
    m_row.resize(targetHeight);
    m_rowWeight.resize(targetHeight);
    for (int y = 0; y < targetHeight; ++y) {
        // The lower row is not kept: whenever its weight is not 0, it is m_row[y] + 1.
        int32_t lower = 0;
        Sample(y, sourceHeight, targetHeight, &m_row[y], &lower, &m_rowWeight[y]);
    }
    for (std::vector<uint32_t>& wide : m_wide)
        wide.assign(static_cast<size_t>(targetWidth), 0);
}

// Returns the row from one of two buffers, widening it first if neither holds it. The pointer is
// good only until a later call reuses that buffer, and row must lie within the source.
const uint32_t* FrameScaler::WideRow(const uint32_t* source, int sourcePitch, int row)
{
    for (int k = 0; k < 2; ++k)
        if (m_wideRow[k] == row)
            return m_wide[k].data();
    // The slot not holding the row just below, which the next target row
    // may still need.
    const int slot = m_wideRow[0] == row - 1 ? 1 : 0;
    // After Scale's reset to -1, row 0 goes to slot 1 (slot 0 holds -1, which is row - 1), row 1
    // to slot 0, and row 2 to slot 1 over row 0, so two neighbouring rows stay at hand.
    m_wideRow[slot] = row;
    uint32_t* out = m_wide[slot].data();
    const uint32_t* in = source + static_cast<size_t>(row) * sourcePitch;
    const int32_t* left = m_left.data();
    const int32_t* right = m_right.data();
    int x = 0;
#if defined(FRAME_SCALER_AVX2)
    if (HasAvx2())
        WidenRow_Avx2(in, m_sourceWidth, left, m_columnWeights.data(), out, m_targetWidth, &x);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i* weights = reinterpret_cast<const __m128i*>(m_columnWeights.data());
    for (; x < m_targetWidth; ++x) {
        const __m128i pair = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(in[left[x]])),
                                                _mm_cvtsi32_si128(static_cast<int>(in[right[x]])));
        const __m128i products = _mm_mullo_epi16(_mm_unpacklo_epi8(pair, zero), _mm_loadu_si128(weights + x));
        // Shifting by 8 bytes lays the right pixel's products over the left's, so the low half
        // holds both terms. The upper half holds leftovers, which the final 32-bit read ignores.
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), half);
        const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero);
        out[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
    }
#endif
    // Without SSE2 this loop does what AVX2 left; with it nothing remains. Index + 4 is the right
    // neighbour's weight, from which Mix derives the left one.
    for (; x < m_targetWidth; ++x)
        out[x] = Mix(in[left[x]], in[right[x]], m_columnWeights[static_cast<size_t>(x) * 8 + 4]);
    return out;
}

bool FrameScaler::Scale(const uint32_t* source, int sourceWidth, int sourceHeight, int sourcePitch, uint32_t* target,
                        int targetWidth, int targetHeight, int targetPitch)
{
    if (source == nullptr || target == nullptr || sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 ||
        targetHeight <= 0 || sourcePitch < sourceWidth || targetPitch < targetWidth)
        return false;
    const size_t rowBytes = static_cast<size_t>(targetWidth) * 4;
    switch (MethodFor(sourceWidth, sourceHeight, targetWidth, targetHeight)) {
    case Method::Copy:
        for (int y = 0; y < targetHeight; ++y)
            std::memcpy(target + static_cast<size_t>(y) * targetPitch, source + static_cast<size_t>(y) * sourcePitch,
                        rowBytes);
        return true;
    case Method::Nearest: {
        const int factor = targetWidth / sourceWidth;
        // Each source row is spread out once, then the finished target row is copied factor - 1
        // times. With factor 3, source row 2 fills target rows 6, 7 and 8.
        for (int y = 0; y < sourceHeight; ++y) {
            const uint32_t* in = source + static_cast<size_t>(y) * sourcePitch;
            uint32_t* first = target + static_cast<size_t>(y) * factor * targetPitch;
            uint32_t* out = first;
            if (factor == 2) {
                for (int x = 0; x < sourceWidth; ++x, out += 2)
                    out[0] = out[1] = in[x];
            } else {
                for (int x = 0; x < sourceWidth; ++x)
                    for (int k = 0; k < factor; ++k)
                        *out++ = in[x];
            }
            for (int k = 1; k < factor; ++k)
                std::memcpy(first + static_cast<size_t>(k) * targetPitch, first, rowBytes);
        }
        return true;
    }
    case Method::Bilinear:
        break;
    }
    Prepare(sourceWidth, sourceHeight, targetWidth, targetHeight);
    // The pixels may be new even when the sizes are not, so rows widened for the last frame must
    // be forgotten.
    m_wideRow[0] = m_wideRow[1] = -1;
    for (int y = 0; y < targetHeight; ++y) {
        const int row = m_row[y];
        const uint32_t* upper = WideRow(source, sourcePitch, row);
        const uint32_t weight = m_rowWeight[y];
        uint32_t* out = target + static_cast<size_t>(y) * targetPitch;
        // On the last source row the weight is 0, so leaving here also keeps row + 1 from reading
        // past the source.
        if (weight == 0) {
            std::memcpy(out, upper, rowBytes);
            continue;
        }
        const uint32_t* lower = WideRow(source, sourcePitch, row + 1);
        // The upper row may have been pushed out by the lower one.
        upper = WideRow(source, sourcePitch, row);
        BlendRows(upper, lower, weight, out, targetWidth);
    }
    return true;
}
