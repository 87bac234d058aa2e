// An ARGB picture in memory, drawn by the generators before it is written
// out in whatever format the game reads it in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen {

struct Colour {
    float r = 0, g = 0, b = 0, a = 0; // 0..1, straight (not premultiplied)
};

Colour ColourFromArgb(uint32_t argb);
uint32_t ArgbFromColour(const Colour& c);
Colour Mix(const Colour& a, const Colour& b, float t);

float Clamp01(float v);
float SmoothStep(float edge0, float edge1, float x);

class Raster {
public:
    Raster() = default;
    Raster(int width, int height, uint32_t fill = 0);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    uint32_t Get(int x, int y) const { return Inside(x, y) ? m_pixels[Index(x, y)] : 0; }
    void Set(int x, int y, uint32_t argb)
    {
        if (Inside(x, y))
            m_pixels[Index(x, y)] = argb;
    }
    void Fill(uint32_t argb);

    // Source-over compositing of a straight-alpha colour, scaled by coverage.
    void BlendOver(int x, int y, const Colour& c, float coverage = 1.0f);

    // Copies the rectangle (sx, sy, w, h) into a new picture.
    Raster Crop(int sx, int sy, int w, int h) const;

    const std::vector<uint32_t>& Pixels() const { return m_pixels; }
    std::vector<uint32_t>& Pixels() { return m_pixels; }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * m_width + x; }

    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// A coverage mask (0..1 per pixel), the working material of glyphs and shapes.
class Mask {
public:
    Mask() = default;
    Mask(int width, int height) : m_width(width), m_height(height), m_values(static_cast<size_t>(width) * height, 0.0f)
    {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    float Get(int x, int y) const;
    void Set(int x, int y, float v);
    void Max(int x, int y, float v);

    // Every pixel becomes the largest value within a disc of the radius.
    Mask Dilated(float radius) const;
    // The mask moved by (dx, dy) whole pixels.
    Mask Shifted(int dx, int dy) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<float> m_values;
};

// Deterministic noise: the same seed gives the same values on every build.
class NoiseSource {
public:
    explicit NoiseSource(uint32_t seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    uint32_t NextU32();
    float NextFloat(); // 0 <= v < 1
    float NextRange(float lo, float hi) { return lo + (hi - lo) * NextFloat(); }

private:
    uint32_t m_state;
};

// Smooth value noise on a lattice that wraps with the given period, so that
// pictures built from it tile seamlessly.
float PeriodicValueNoise(float x, float y, int period, uint32_t seed);

} // namespace assetgen
