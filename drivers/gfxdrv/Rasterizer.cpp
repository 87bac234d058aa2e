#include "drivers/gfxdrv/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace {

// ---- pixel arithmetic -------------------------------------------------------

// Channel scale 0..256 from 0..255 so that 255 multiplies by exactly one.
inline uint32_t Scale256(uint32_t c) { return c + (c >> 7); }

inline uint32_t Lerp(uint32_t p, uint32_t q, uint32_t f) {  // f in 0..256
    uint32_t nf = 256 - f;
    uint32_t rb = (((p & 0xFF00FF) * nf + (q & 0xFF00FF) * f) >> 8) & 0xFF00FF;
    uint32_t ag = (((p >> 8) & 0xFF00FF) * nf + ((q >> 8) & 0xFF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

// Returns whether the pixel was written (and so whether depth may be).
template <RasterBlend B>
inline bool BlendPixel(uint32_t* dst, uint32_t src, uint32_t alphaReference) {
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

enum TexMode { kNoTexture = 0, kNearest = 1, kBilinear = 2 };

// Sampling window: texels outside [x0, x1] x [y0, y1] are clamped to its edge.
struct Sampler {
    const uint32_t* pixels = nullptr;
    int pitch = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// floor and ceil for span bounds, clamped far outside any surface so that the
// integer conversion is always defined (and cheaper than the library call).
constexpr double kBoundLimit = 1.0e9;
inline double FloorBound(double t) {
    t = t < -kBoundLimit ? -kBoundLimit : (t > kBoundLimit ? kBoundLimit : t);
    double f = static_cast<double>(static_cast<long long>(t));
    return f > t ? f - 1.0 : f;
}
inline double CeilBound(double t) {
    t = t < -kBoundLimit ? -kBoundLimit : (t > kBoundLimit ? kBoundLimit : t);
    double f = static_cast<double>(static_cast<long long>(t));
    return f < t ? f + 1.0 : f;
}

// Truncation toward minus infinity for the magnitudes a texture coordinate has.
inline int FloorToInt(float f) {
    int i = static_cast<int>(f);
    return i - (static_cast<float>(i) > f);
}

// Texel coordinates are kept within this range so that 16.16 never overflows.
constexpr float kCoordinateLimit = 30000.0f;
inline int32_t ToFixed(float f) {
    if (!(f > -kCoordinateLimit)) f = -kCoordinateLimit;  // also catches NaN
    if (f > kCoordinateLimit) f = kCoordinateLimit;
    return static_cast<int32_t>(f * 65536.0f);
}

inline __m128i Unpack(uint32_t p) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), _mm_setzero_si128()); }
inline uint32_t Pack(__m128i v) { return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v))); }

template <int T, bool Clamp>
inline __m128i Fetch(const Sampler& s, int32_t u, int32_t v) {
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
        int fx = (fu >> 9) & 0x7F, fy = (fv >> 9) & 0x7F;
        if constexpr (Clamp) {
            xa = ClampInt(xa, s.x0, s.x1);
            xb = ClampInt(xb, s.x0, s.x1);
            ya = ClampInt(ya, s.y0, s.y1);
            yb = ClampInt(yb, s.y0, s.y1);
        }
        const uint32_t* ra = s.pixels + ya * s.pitch;
        const uint32_t* rb = s.pixels + yb * s.pitch;
        __m128i zero = _mm_setzero_si128();
        // Four transparent texels blend to nothing in every mode.
        if (((ra[xa] | ra[xb] | rb[xa] | rb[xb]) >> 24) == 0) return zero;
        __m128i top = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(ra[xa])), _mm_cvtsi32_si128(static_cast<int>(ra[xb]))),
            zero);
        __m128i bottom = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(rb[xa])), _mm_cvtsi32_si128(static_cast<int>(rb[xb]))),
            zero);
        __m128i column = _mm_add_epi16(
            top, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(bottom, top), _mm_set1_epi16(static_cast<short>(fy))), 7));
        __m128i right = _mm_unpackhi_epi64(column, column);
        return _mm_add_epi16(
            column, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(right, column), _mm_set1_epi16(static_cast<short>(fx))), 7));
    }
}

// Whether every coordinate between a and b (16.16) samples inside the window
// without clamping.
template <int T>
inline bool InsideWindow(int32_t a, int32_t b, int lo, int hi) {
    int32_t mn = a < b ? a : b, mx = a < b ? b : a;
    if constexpr (T == kNearest) return (mn >> 16) >= lo && (mx >> 16) <= hi;
    return ((mn - 0x8000) >> 16) >= lo && ((mx - 0x8000) >> 16) + 1 <= hi;
}

// texel x colour, colour lanes scaled 0..256.
inline __m128i ModulateLanes(__m128i texel, __m128i colour) { return _mm_srli_epi16(_mm_mullo_epi16(texel, colour), 8); }

// Returns whether the pixel was written (and so whether depth may be).
template <RasterBlend B>
inline bool BlendLanes(uint32_t* dst, __m128i src, uint32_t alphaReference) {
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

// ---- triangle spans ---------------------------------------------------------

enum DepthMode { kDepthOff = 0, kDepthTestWrite = 1, kDepthTest = 2, kDepthWrite = 3 };

// Attribute order in the planes: z, 1/w, u, v, r, g, b, a (u..a divided by w
// when the triangle is drawn with perspective).
constexpr int kAttributes = 8;
// With perspective, exact texture coordinates and colours are computed every
// this many pixels and interpolated linearly in between.
constexpr int kSegment = 16;

struct SpanContext {
    uint32_t* color = nullptr;
    float* depth = nullptr;
    int pitch = 0;
    Sampler sampler;
    uint32_t alphaReference = 0;
    // Constant colour of flat triangles: lanes 0..256 for modulating, 0..255
    // as the source of untextured ones.
    __m128i flatScale = _mm_setzero_si128();
    __m128i flatSource = _mm_setzero_si128();
    bool flatWhite = false;  // modulating would change nothing
    float dx[kAttributes] = {};
    uint64_t* drawn = nullptr;
};

inline uint32_t ColorChannel(float c) {
    int i = static_cast<int>(c + 0.5f);
    return static_cast<uint32_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Colour lanes (b, g, r, a) of four floats, rounded and clamped to 0..255.
inline __m128i ColourLanes(__m128 c) {
    __m128i i = _mm_cvttps_epi32(_mm_add_ps(c, _mm_set1_ps(0.5f)));
    i = _mm_packs_epi32(i, i);
    return _mm_min_epi16(_mm_max_epi16(i, _mm_setzero_si128()), _mm_set1_epi16(255));
}

template <int T, RasterBlend B, int D, bool G, bool Clamp>
inline void SpanRun(const SpanContext& c, uint32_t* dst, float* zbuf, int x, int n, float& z, int32_t& u, int32_t& v,
                    int32_t du, int32_t dv, __m128& colour, __m128 dcolour, uint64_t& drawn) {
    const float dz = c.dx[0];
    for (int i = 0; i < n; ++i, ++x) {
        bool pass = true;
        if constexpr (D == kDepthTestWrite || D == kDepthTest) pass = z <= zbuf[x];
        if (pass) {
            __m128i src;
            if constexpr (T != kNoTexture) {
                __m128i texel = Fetch<T, Clamp>(c.sampler, u, v);
                if constexpr (G) {
                    __m128i lanes = ColourLanes(colour);
                    src = ModulateLanes(texel, _mm_add_epi16(lanes, _mm_srli_epi16(lanes, 7)));
                } else {
                    src = c.flatWhite ? texel : ModulateLanes(texel, c.flatScale);
                }
            } else if constexpr (G) {
                src = ColourLanes(colour);
            } else {
                src = c.flatSource;
            }
            if (BlendLanes<B>(dst + x, src, c.alphaReference)) {
                ++drawn;
                if constexpr (D == kDepthTestWrite || D == kDepthWrite) zbuf[x] = z;
            }
        }
        z += dz;
        if constexpr (T != kNoTexture) {
            u += du;
            v += dv;
        }
        if constexpr (G) colour = _mm_add_ps(colour, dcolour);
    }
}

template <int T, RasterBlend B, int D, bool P, bool G>
void Span(const SpanContext& c, int y, int x0, int x1, const float* start) {
    uint32_t* dst = c.color + static_cast<size_t>(y) * c.pitch;
    float* zbuf = c.depth + static_cast<size_t>(y) * c.pitch;
    const float* d = c.dx;
    float z = start[0];
    // Attribute values at the current pixel; with perspective they are
    // divided by w.
    float iw = start[1], ua = start[2], va = start[3];
    __m128 col = _mm_setr_ps(start[6], start[5], start[4], start[7]);
    const __m128 dcol = _mm_setr_ps(d[6], d[5], d[4], d[7]);
    uint64_t drawn = 0;
    int x = x0;
    while (x <= x1) {
        int n = P ? std::min(kSegment, x1 - x + 1) : x1 - x + 1;
        float last = static_cast<float>(n - 1);
        int32_t u = 0, v = 0, du = 0, dv = 0;
        __m128 colour = col, dcolour = dcol;
        if constexpr (P) {
            float w0 = 1.0f / iw, w1 = 1.0f / (iw + d[1] * last);
            if constexpr (T != kNoTexture) {
                u = ToFixed(ua * w0);
                v = ToFixed(va * w0);
                int32_t ue = ToFixed((ua + d[2] * last) * w1), ve = ToFixed((va + d[3] * last) * w1);
                if (n > 1) {
                    du = (ue - u) / (n - 1);
                    dv = (ve - v) / (n - 1);
                }
            }
            if constexpr (G) {
                colour = _mm_mul_ps(col, _mm_set1_ps(w0));
                __m128 end = _mm_mul_ps(_mm_add_ps(col, _mm_mul_ps(dcol, _mm_set1_ps(last))), _mm_set1_ps(w1));
                dcolour = n > 1 ? _mm_mul_ps(_mm_sub_ps(end, colour), _mm_set1_ps(1.0f / last)) : _mm_setzero_ps();
            }
        } else if constexpr (T != kNoTexture) {
            u = ToFixed(ua);
            v = ToFixed(va);
            int32_t ue = ToFixed(ua + d[2] * last), ve = ToFixed(va + d[3] * last);
            if (n > 1) {
                du = (ue - u) / (n - 1);
                dv = (ve - v) / (n - 1);
            }
        }
        bool inside = T == kNoTexture ||
                      (InsideWindow<T>(u, u + du * (n - 1), c.sampler.x0, c.sampler.x1) &&
                       InsideWindow<T>(v, v + dv * (n - 1), c.sampler.y0, c.sampler.y1));
        if (inside)
            SpanRun<T, B, D, G, false>(c, dst, zbuf, x, n, z, u, v, du, dv, colour, dcolour, drawn);
        else
            SpanRun<T, B, D, G, true>(c, dst, zbuf, x, n, z, u, v, du, dv, colour, dcolour, drawn);
        x += n;
        if constexpr (P) {
            float step = static_cast<float>(n);
            iw += d[1] * step;
            ua += d[2] * step;
            va += d[3] * step;
            if constexpr (G) col = _mm_add_ps(col, _mm_mul_ps(dcol, _mm_set1_ps(step)));
        }
    }
    *c.drawn += drawn;
}

using SpanFn = void (*)(const SpanContext&, int, int, int, const float*);

template <int T, RasterBlend B, int D, bool P>
SpanFn PickGouraud(bool g) {
    return g ? &Span<T, B, D, P, true> : &Span<T, B, D, P, false>;
}
template <int T, RasterBlend B, int D>
SpanFn PickPerspective(bool p, bool g) {
    return p ? PickGouraud<T, B, D, true>(g) : PickGouraud<T, B, D, false>(g);
}
template <int T, RasterBlend B>
SpanFn PickDepth(int d, bool p, bool g) {
    switch (d) {
    case kDepthTestWrite: return PickPerspective<T, B, kDepthTestWrite>(p, g);
    case kDepthTest: return PickPerspective<T, B, kDepthTest>(p, g);
    case kDepthWrite: return PickPerspective<T, B, kDepthWrite>(p, g);
    default: return PickPerspective<T, B, kDepthOff>(p, g);
    }
}
template <int T>
SpanFn PickBlend(RasterBlend b, int d, bool p, bool g) {
    switch (b) {
    case RasterBlend::AlphaTest: return PickDepth<T, RasterBlend::AlphaTest>(d, p, g);
    case RasterBlend::Alpha: return PickDepth<T, RasterBlend::Alpha>(d, p, g);
    case RasterBlend::Additive: return PickDepth<T, RasterBlend::Additive>(d, p, g);
    default: return PickDepth<T, RasterBlend::Opaque>(d, p, g);
    }
}
SpanFn PickSpan(int t, RasterBlend b, int d, bool p, bool g) {
    switch (t) {
    case kNearest: return PickBlend<kNearest>(b, d, p, g);
    case kBilinear: return PickBlend<kBilinear>(b, d, p, g);
    default: return PickBlend<kNoTexture>(b, d, p, g);
    }
}

// ---- clipping ---------------------------------------------------------------

constexpr int kMaxClipVertices = 12;
// Screen coordinates stay within this many surfaces of the centre so that the
// span arithmetic keeps its precision.
constexpr float kGuardBand = 8.0f;
constexpr float kMinW = 1.0e-5f;

float PlaneDistance(const RasterVertex& v, int plane) {
    switch (plane) {
    case 0: return v.z;             // near
    case 1: return v.w - v.z;       // far
    case 2: return v.w - kMinW;     // in front of the eye
    case 3: return kGuardBand * v.w - v.x;
    case 4: return kGuardBand * v.w + v.x;
    case 5: return kGuardBand * v.w - v.y;
    default: return kGuardBand * v.w + v.y;
    }
}

RasterVertex LerpVertex(const RasterVertex& a, const RasterVertex& b, float t) {
    RasterVertex o;
    o.x = a.x + (b.x - a.x) * t;
    o.y = a.y + (b.y - a.y) * t;
    o.z = a.z + (b.z - a.z) * t;
    o.w = a.w + (b.w - a.w) * t;
    o.r = a.r + (b.r - a.r) * t;
    o.g = a.g + (b.g - a.g) * t;
    o.b = a.b + (b.b - a.b) * t;
    o.a = a.a + (b.a - a.a) * t;
    o.u = a.u + (b.u - a.u) * t;
    o.v = a.v + (b.v - a.v) * t;
    return o;
}

int ClipPolygon(RasterVertex* poly, int count, int plane, RasterVertex* out) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const RasterVertex& a = poly[i];
        const RasterVertex& b = poly[(i + 1) % count];
        float da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
        if (da >= 0) out[n++] = a;
        if ((da >= 0) != (db >= 0) && n < kMaxClipVertices) out[n++] = LerpVertex(a, b, da / (da - db));
        if (n >= kMaxClipVertices) break;
    }
    return n;
}

}  // namespace

struct Rasterizer::ScreenVertex {
    double x, y;
    float attr[kAttributes];
};

bool Rasterizer::Resize(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    width_ = width;
    height_ = height;
    color_.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    depth_.assign(static_cast<size_t>(width) * height, 1.0f);
    clipX0_ = clipY0_ = 0;
    clipX1_ = width;
    clipY1_ = height;
    return true;
}

void Rasterizer::SetClipRect(int x, int y, int width, int height) {
    long long x1 = static_cast<long long>(x) + std::max(width, 0);
    long long y1 = static_cast<long long>(y) + std::max(height, 0);
    clipX0_ = std::clamp(x, 0, width_);
    clipY0_ = std::clamp(y, 0, height_);
    clipX1_ = static_cast<int>(std::clamp<long long>(x1, clipX0_, width_));
    clipY1_ = static_cast<int>(std::clamp<long long>(y1, clipY0_, height_));
}

void Rasterizer::GetClipRect(int out[4]) const {
    out[0] = clipX0_;
    out[1] = clipY0_;
    out[2] = clipX1_ - clipX0_;
    out[3] = clipY1_ - clipY0_;
}

void Rasterizer::Clear(bool color, uint32_t argb, bool depth, float z) {
    if (color) std::fill(color_.begin(), color_.end(), argb | 0xFF000000u);
    if (depth) std::fill(depth_.begin(), depth_.end(), z);
}

void Rasterizer::DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                              const RasterState& state) {
    if (width_ == 0) return;
    RasterVertex bufA[kMaxClipVertices], bufB[kMaxClipVertices];
    bufA[0] = a;
    bufA[1] = b;
    bufA[2] = c;
    int count = 3;
    RasterVertex* poly = bufA;
    RasterVertex* spare = bufB;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const RasterVertex& v = bufA[i];
        float g = kGuardBand * v.w;
        inside &= v.z >= 0 && v.z <= v.w && v.w >= kMinW && v.x <= g && -v.x <= g && v.y <= g && -v.y <= g;
    }
    for (int plane = 0; plane < 7 && count >= 3 && !inside; ++plane) {
        bool allInside = true;
        for (int i = 0; i < count; ++i) allInside &= PlaneDistance(poly[i], plane) >= 0;
        if (allInside) continue;
        count = ClipPolygon(poly, count, plane, spare);
        std::swap(poly, spare);
    }
    if (count < 3) return;

    bool perspective = false;
    for (int i = 1; i < count; ++i) perspective |= poly[i].w != poly[0].w;
    float tw = state.texture ? static_cast<float>(state.texture->width) : 0.0f;
    float th = state.texture ? static_cast<float>(state.texture->height) : 0.0f;

    ScreenVertex sv[kMaxClipVertices];
    for (int i = 0; i < count; ++i) {
        const RasterVertex& v = poly[i];
        float iw = 1.0f / v.w;
        float k = perspective ? iw : 1.0f;
        sv[i].x = (static_cast<double>(v.x) * iw * 0.5 + 0.5) * width_;
        sv[i].y = (0.5 - static_cast<double>(v.y) * iw * 0.5) * height_;
        sv[i].attr[0] = v.z * iw;
        sv[i].attr[1] = iw;
        sv[i].attr[2] = v.u * tw * k;
        sv[i].attr[3] = v.v * th * k;
        sv[i].attr[4] = v.r * k;
        sv[i].attr[5] = v.g * k;
        sv[i].attr[6] = v.b * k;
        sv[i].attr[7] = v.a * k;
    }
    bool flat = a.r == b.r && a.r == c.r && a.g == b.g && a.g == c.g && a.b == b.b && a.b == c.b &&
                a.a == b.a && a.a == c.a;
    for (int i = 1; i + 1 < count; ++i) RasterizeTriangle(sv[0], sv[i], sv[i + 1], state, flat ? &a : nullptr);
}

void Rasterizer::RasterizeTriangle(const ScreenVertex& v0, const ScreenVertex& v1In,
                                   const ScreenVertex& v2In, const RasterState& state,
                                   const RasterVertex* flatColor) {
    double area = (v1In.x - v0.x) * (v2In.y - v0.y) - (v2In.x - v0.x) * (v1In.y - v0.y);
    if (area == 0 || !std::isfinite(area)) return;
    // On a y-down screen a positive area is a clockwise turn.
    if (state.cull == 1 && area > 0) return;
    if (state.cull == 2 && area < 0) return;
    const ScreenVertex* p[3] = {&v0, &v1In, &v2In};
    if (area < 0) {
        std::swap(p[1], p[2]);
        area = -area;
    }

    // Edge i runs from p[i] to p[i+1]; inside is positive.
    double ea[3], eb[3], ec[3], inv[3];
    bool inclusive[3];
    for (int i = 0; i < 3; ++i) {
        const ScreenVertex& s = *p[i];
        const ScreenVertex& e = *p[(i + 1) % 3];
        ea[i] = s.y - e.y;
        eb[i] = e.x - s.x;
        ec[i] = s.x * e.y - e.x * s.y;
        inv[i] = ea[i] != 0 ? 1.0 / ea[i] : 0.0;
        inclusive[i] = ea[i] > 0 || (ea[i] == 0 && eb[i] < 0);
    }

    double minX = std::min({p[0]->x, p[1]->x, p[2]->x});
    double maxX = std::max({p[0]->x, p[1]->x, p[2]->x});
    double minY = std::min({p[0]->y, p[1]->y, p[2]->y});
    double maxY = std::max({p[0]->y, p[1]->y, p[2]->y});
    // Only pixels whose centres lie inside the bounding box can be covered.
    int rowFirst = static_cast<int>(std::max<double>(clipY0_, CeilBound(minY - 0.5)));
    int rowLast = static_cast<int>(std::min<double>(clipY1_ - 1, FloorBound(maxY - 0.5)));
    int colFirst = static_cast<int>(std::max<double>(clipX0_, CeilBound(minX - 0.5)));
    int colLast = static_cast<int>(std::min<double>(clipX1_ - 1, FloorBound(maxX - 0.5)));
    if (rowFirst > rowLast || colFirst > colLast) return;

    // Attribute planes relative to p[0].
    double x10 = p[1]->x - p[0]->x, y10 = p[1]->y - p[0]->y;
    double x20 = p[2]->x - p[0]->x, y20 = p[2]->y - p[0]->y;
    SpanContext ctx;
    float dy[kAttributes];
    const double invArea = 1.0 / area;
    for (int k = 0; k < kAttributes; ++k) {
        double a0 = p[0]->attr[k];
        double d1 = p[1]->attr[k] - a0, d2 = p[2]->attr[k] - a0;
        ctx.dx[k] = static_cast<float>((d1 * y20 - d2 * y10) * invArea);
        dy[k] = static_cast<float>((d2 * x10 - d1 * x20) * invArea);
    }
    bool perspective = p[0]->attr[1] != p[1]->attr[1] || p[0]->attr[1] != p[2]->attr[1];
    bool gouraud = flatColor == nullptr;
    if (!gouraud) {
        uint32_t r = ColorChannel(flatColor->r), g = ColorChannel(flatColor->g);
        uint32_t b = ColorChannel(flatColor->b), a = ColorChannel(flatColor->a);
        ctx.flatSource = _mm_setr_epi16(static_cast<short>(b), static_cast<short>(g), static_cast<short>(r),
                                        static_cast<short>(a), 0, 0, 0, 0);
        ctx.flatWhite = (r & g & b & a) == 255;
        ctx.flatScale = _mm_setr_epi16(static_cast<short>(Scale256(b)), static_cast<short>(Scale256(g)),
                                       static_cast<short>(Scale256(r)), static_cast<short>(Scale256(a)), 0, 0, 0, 0);
    }

    int texMode = kNoTexture;
    const RasterTexture* tex = state.texture;
    if (tex && tex->width > 0 && tex->height > 0 &&
        tex->pixels.size() >= static_cast<size_t>(tex->width) * tex->height) {
        // Texels per pixel decide between the magnify and minify filter; with
        // perspective the scale at the corner nearest the eye stands for the
        // whole triangle.
        double texelArea = std::fabs(static_cast<double>(ctx.dx[2]) * dy[3] - static_cast<double>(ctx.dx[3]) * dy[2]);
        if (perspective) {
            double iwMax = std::max({p[0]->attr[1], p[1]->attr[1], p[2]->attr[1]});
            texelArea /= iwMax * iwMax;
        }
        bool minify = texelArea > 1.0;
        texMode = (minify ? state.bilinearMinify : state.bilinearMagnify) ? kBilinear : kNearest;
        ctx.sampler.pixels = tex->pixels.data();
        ctx.sampler.pitch = tex->width;
        ctx.sampler.x1 = tex->width - 1;
        ctx.sampler.y1 = tex->height - 1;
    }
    int depthMode = (state.depthTest ? 2 : 0) | (state.depthWrite ? 1 : 0);
    depthMode = depthMode == 3 ? kDepthTestWrite : (depthMode == 2 ? kDepthTest : (depthMode == 1 ? kDepthWrite : kDepthOff));
    SpanFn span = PickSpan(texMode, state.blend, depthMode, perspective, gouraud);

    ctx.color = color_.data();
    ctx.depth = depth_.data();
    ctx.pitch = width_;
    ctx.alphaReference = state.alphaReference;
    ctx.drawn = &pixelsDrawn_;

    for (int y = rowFirst; y <= rowLast; ++y) {
        double yc = y + 0.5;
        double lo = colFirst, hi = colLast;
        bool empty = false;
        for (int i = 0; i < 3 && !empty; ++i) {
            double k = eb[i] * yc + ec[i];
            if (ea[i] == 0) {
                empty = !(k > 0 || (k == 0 && inclusive[i]));
                continue;
            }
            double t = (-k) * inv[i] - 0.5;
            if (ea[i] > 0) {
                double first = inclusive[i] ? CeilBound(t) : FloorBound(t) + 1;
                lo = std::max(lo, first);
            } else {
                double last = inclusive[i] ? FloorBound(t) : CeilBound(t) - 1;
                hi = std::min(hi, last);
            }
        }
        if (empty || lo > hi) continue;
        int x0 = static_cast<int>(lo), x1 = static_cast<int>(hi);
        double fx = x0 + 0.5 - p[0]->x, fy = yc - p[0]->y;
        float start[kAttributes];
        for (int k = 0; k < kAttributes; ++k)
            start[k] = static_cast<float>(p[0]->attr[k] + ctx.dx[k] * fx + dy[k] * fy);
        span(ctx, y, x0, x1, start);
    }
}

void Rasterizer::FillRect(int x, int y, int width, int height, uint32_t argb, RasterBlend blend,
                          uint8_t alphaReference) {
    int x0 = std::max(x, clipX0_), y0 = std::max(y, clipY0_);
    long long xe = static_cast<long long>(x) + width, ye = static_cast<long long>(y) + height;
    int x1 = static_cast<int>(std::min<long long>(xe, clipX1_));
    int y1 = static_cast<int>(std::min<long long>(ye, clipY1_));
    if (x0 >= x1 || y0 >= y1) return;
    for (int row = y0; row < y1; ++row) {
        uint32_t* dst = color_.data() + static_cast<size_t>(row) * width_;
        for (int col = x0; col < x1; ++col) {
            bool drawn;
            switch (blend) {
            case RasterBlend::AlphaTest: drawn = BlendPixel<RasterBlend::AlphaTest>(dst + col, argb, alphaReference); break;
            case RasterBlend::Alpha: drawn = BlendPixel<RasterBlend::Alpha>(dst + col, argb, alphaReference); break;
            case RasterBlend::Additive: drawn = BlendPixel<RasterBlend::Additive>(dst + col, argb, alphaReference); break;
            default: drawn = BlendPixel<RasterBlend::Opaque>(dst + col, argb, alphaReference); break;
            }
            pixelsDrawn_ += drawn;
        }
    }
}

namespace {

template <int T, RasterBlend B>
void SpriteRows(uint32_t* color, int pitch, int x0, int x1, int y0, int y1, const RasterSprite& s,
                const Sampler& sampler, uint32_t alphaReference, uint64_t* drawn) {
    float du = (s.u1 - s.u0) / static_cast<float>(s.width);
    float dv = (s.v1 - s.v0) / static_cast<float>(s.height);
    uint32_t ta = s.tint >> 24, tr = (s.tint >> 16) & 0xFF, tg = (s.tint >> 8) & 0xFF, tb = s.tint & 0xFF;
    __m128i tint = _mm_setr_epi16(static_cast<short>(Scale256(tb)), static_cast<short>(Scale256(tg)),
                                  static_cast<short>(Scale256(tr)), static_cast<short>(Scale256(ta)), 0, 0, 0, 0);
    bool white = s.tint == 0xFFFFFFFFu;
    int32_t uStart = ToFixed(s.u0 + (static_cast<float>(x0 - s.x) + 0.5f) * du);
    int32_t uStep = ToFixed(du);
    uint64_t count = 0;
    for (int y = y0; y < y1; ++y) {
        int32_t v = ToFixed(s.v0 + (static_cast<float>(y - s.y) + 0.5f) * dv);
        int32_t u = uStart;
        uint32_t* dst = color + static_cast<size_t>(y) * pitch;
        for (int x = x0; x < x1; ++x, u += uStep) {
            __m128i texel = Fetch<T, true>(sampler, u, v);
            count += BlendLanes<B>(dst + x, white ? texel : ModulateLanes(texel, tint), alphaReference);
        }
    }
    *drawn += count;
}

using SpriteFn = void (*)(uint32_t*, int, int, int, int, int, const RasterSprite&, const Sampler&, uint32_t,
                          uint64_t*);

template <int T>
SpriteFn PickSpriteBlend(RasterBlend b) {
    switch (b) {
    case RasterBlend::AlphaTest: return &SpriteRows<T, RasterBlend::AlphaTest>;
    case RasterBlend::Alpha: return &SpriteRows<T, RasterBlend::Alpha>;
    case RasterBlend::Additive: return &SpriteRows<T, RasterBlend::Additive>;
    default: return &SpriteRows<T, RasterBlend::Opaque>;
    }
}

}  // namespace

void Rasterizer::DrawSprite(const RasterSprite& s, const RasterState& state) {
    const RasterTexture* tex = state.texture;
    if (!tex || tex->width <= 0 || tex->height <= 0 ||
        tex->pixels.size() < static_cast<size_t>(tex->width) * tex->height)
        return;
    if (s.width <= 0 || s.height <= 0 || s.u0 == s.u1 || s.v0 == s.v1) return;
    int x0 = std::max(s.x, clipX0_), y0 = std::max(s.y, clipY0_);
    int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(s.x) + s.width, clipX1_));
    int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(s.y) + s.height, clipY1_));
    if (x0 >= x1 || y0 >= y1) return;

    // Clamp sampling to the texel rectangle so neighbouring pictures of the
    // same texture never bleed in.
    Sampler sampler;
    sampler.pixels = tex->pixels.data();
    sampler.pitch = tex->width;
    sampler.x0 = std::clamp(FloorToInt(std::min(s.u0, s.u1)), 0, tex->width - 1);
    sampler.x1 = std::clamp(static_cast<int>(std::ceil(std::max(s.u0, s.u1))) - 1, sampler.x0, tex->width - 1);
    sampler.y0 = std::clamp(FloorToInt(std::min(s.v0, s.v1)), 0, tex->height - 1);
    sampler.y1 = std::clamp(static_cast<int>(std::ceil(std::max(s.v0, s.v1))) - 1, sampler.y0, tex->height - 1);

    float scaleX = std::fabs(s.u1 - s.u0) / static_cast<float>(s.width);
    float scaleY = std::fabs(s.v1 - s.v0) / static_cast<float>(s.height);
    bool exact = scaleX == 1.0f && scaleY == 1.0f;
    bool minify = scaleX * scaleY > 1.0f;
    bool bilinear = !exact && (minify ? state.bilinearMinify : state.bilinearMagnify);
    SpriteFn fn = bilinear ? PickSpriteBlend<kBilinear>(state.blend) : PickSpriteBlend<kNearest>(state.blend);
    fn(color_.data(), width_, x0, x1, y0, y1, s, sampler, state.alphaReference, &pixelsDrawn_);
}
