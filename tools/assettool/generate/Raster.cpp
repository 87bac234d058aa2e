/*
 * Colour arithmetic, pixel blending, coverage masks and repeatable noise for the generator's
 * pictures. Pixels are stored as packed ARGB bytes; blending unpacks them to float colours in 0..1
 * and packs the result again. Masks hold one float per pixel and read as 0 outside their area,
 * which Dilated and Shifted use at the edges. The noise depends only on its seed or state and its
 * inputs, so equal calls give equal pictures.
 */
#include "tools/assettool/generate/Raster.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The edges must differ, as their distance is the divisor. The slope is 0 at both ends, so ramps
// join flat areas without a crease.
float SmoothStep(float edge0, float edge1, float x)
{
    float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

Colour ColourFromArgb(uint32_t argb)
{
    return Colour{((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                  ((argb >> 24) & 0xFF) / 255.0f};
}

static uint32_t ToByte(float v)
{
    // Rounds to the nearest step, so a byte that went through ColourFromArgb comes back unchanged.
    return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f));
}

uint32_t ArgbFromColour(const Colour& c)
{
    return (ToByte(c.a) << 24) | (ToByte(c.r) << 16) | (ToByte(c.g) << 8) | ToByte(c.b);
}

// Alpha is mixed like the other channels, and t is not clamped: values outside 0..1 extrapolate.
Colour Mix(const Colour& a, const Colour& b, float t)
{
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Negative sizes become 0. The pixel count is computed from the members, so they must be declared
// before m_pixels.
Raster::Raster(int width, int height, uint32_t fill)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0),
      m_pixels(static_cast<size_t>(m_width) * m_height, fill)
{}

void Raster::Fill(uint32_t argb)
{
    std::fill(m_pixels.begin(), m_pixels.end(), argb);
}

void Raster::BlendOver(int x, int y, const Colour& c, float coverage)
{
    if (!Inside(x, y))
        return;
    float sa = Clamp01(c.a * coverage);
    if (sa <= 0.0f)
        return;
    Colour d = ColourFromArgb(m_pixels[Index(x, y)]);
    // Source-over with colours that are not multiplied by alpha: each side is weighted by its
    // share of the ink, and dividing by outA takes the weight out again. Opaque red at coverage
    // 0.5 over opaque blue gives outA 1 and half of each; over a transparent pixel it stays pure
    // red with alpha 0.5.
    float outA = sa + d.a * (1.0f - sa);
    Colour o;
    if (outA > 0.0f) {
        o.r = (c.r * sa + d.r * d.a * (1.0f - sa)) / outA;
        o.g = (c.g * sa + d.g * d.a * (1.0f - sa)) / outA;
        o.b = (c.b * sa + d.b * d.a * (1.0f - sa)) / outA;
    }
    o.a = outA;
    m_pixels[Index(x, y)] = ArgbFromColour(o);
}

Raster Raster::Crop(int sx, int sy, int w, int h) const
{
    Raster out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.Set(x, y, Get(sx + x, sy + y));
    return out;
}

float Mask::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0.0f;
    return m_values[static_cast<size_t>(y) * m_width + x];
}

void Mask::Set(int x, int y, float v)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_values[static_cast<size_t>(y) * m_width + x] = v;
}

void Mask::Max(int x, int y, float v)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    float& cell = m_values[static_cast<size_t>(y) * m_width + x];
    // Overlapping shapes keep the stronger coverage instead of adding up beyond 1.
    cell = std::max(cell, v);
}

// Each pixel takes the strongest weighted neighbour within reach. The result has the same size, so
// ink that would grow past the edge is lost.
Mask Mask::Dilated(float radius) const
{
    Mask out(m_width, m_height);
    int r = static_cast<int>(std::ceil(radius));
    // Soft rim: a neighbour just outside the radius counts partly.
    struct Tap {
        int dx, dy;
        float weight;
    };
    std::vector<Tap> taps;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            // For radius 2, a neighbour at distance 1 counts fully, one at 2 counts 0.5, and one
            // at (2, 1), distance 2.24, counts 0.26.
            float weight = Clamp01(radius + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)));
            if (weight > 0.0f)
                taps.push_back({dx, dy, weight});
        }
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            float best = 0.0f;
            for (const Tap& t : taps)
                best = std::max(best, Get(x + t.dx, y + t.dy) * t.weight);
            out.Set(x, y, best);
        }
    return out;
}

// Positive dx moves the ink right and positive dy moves it to higher rows. Vacated cells become 0.
Mask Mask::Shifted(int dx, int dy) const
{
    Mask out(m_width, m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            out.Set(x, y, Get(x - dx, y - dy));
    return out;
}

// A state of 0 would stay 0 for good, so the state must start with another value.
uint32_t NoiseSource::NextU32()
{
    // xorshift32: small, fast and the same everywhere.
    uint32_t x = m_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_state = x;
    return x;
}

float NoiseSource::NextFloat()
{
    // 24 bits fit a float exactly, so the result stays below 1.
    return (NextU32() >> 8) * (1.0f / 16777216.0f);
}

// The casts to unsigned let products of large or negative coordinates wrap in a defined way.
static float LatticeValue(int x, int y, uint32_t seed)
{
    uint32_t h = seed ^ (static_cast<uint32_t>(x) * 0x8DA6B343u) ^ (static_cast<uint32_t>(y) * 0xD8163841u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return (h >> 8) * (1.0f / 16777216.0f);
}

// Blends random values fixed at whole coordinates, so x and y are in cells and the pattern repeats
// after period cells.
float PeriodicValueNoise(float x, float y, int period, uint32_t seed)
{
    if (period < 1)
        period = 1;
    // Floor instead of a plain cast keeps tx and ty in 0..1 for negative coordinates too.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    // The remainder of a negative number is negative in C++, hence the second step: with period 4,
    // -1 becomes 3. At x = 3.5 the right neighbour 4 wraps to 0, so the tile's edges meet without
    // a seam.
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    // Eased weights flatten the slope at the lattice points, which hides the grid lines that
    // linear blending would show.
    float sx = tx * tx * (3.0f - 2.0f * tx);
    float sy = ty * ty * (3.0f - 2.0f * ty);
    float v00 = LatticeValue(wrap(ix), wrap(iy), seed);
    float v10 = LatticeValue(wrap(ix + 1), wrap(iy), seed);
    float v01 = LatticeValue(wrap(ix), wrap(iy + 1), seed);
    float v11 = LatticeValue(wrap(ix + 1), wrap(iy + 1), seed);
    float a = v00 + (v10 - v00) * sx;
    float b = v01 + (v11 - v01) * sx;
    return a + (b - a) * sy;
}

} // namespace assetgen
