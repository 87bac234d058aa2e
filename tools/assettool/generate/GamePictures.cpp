/*
 * Draws the game's pictures in code. The Make functions compute how far a pixel is covered, from
 * distance formulas or from font glyphs gathered in Masks, shade it and blend layers from back to
 * front onto a Raster; a dilated Mask serves as the outline. Pictures with alpha start out clear,
 * while the nest and the big font end with KeyOut, which replaces partial alpha by opaque or key
 * pixels. Seeds are constants, so repeated runs draw the same grass. When a font cannot be opened,
 * the text pictures keep their size but have no letters.
 */
#include "tools/assettool/generate/GamePictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/Log.h"
#include "tools/assettool/generate/GlyphRasterizer.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265f;

struct Point {
    float x, y;
};

// Distance from p to the polygon's outline, negative inside.
float PolygonSignedDistance(Point p, const std::vector<Point>& poly)
{
    float best = 1e30f;
    bool inside = false;
    // j trails i by one and starts at the last corner, so the edge that closes the polygon is
    // included.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        Point a = poly[j], b = poly[i];
        float ex = b.x - a.x, ey = b.y - a.y;
        // t is where p projects onto the edge, 0 at a and 1 at b; clamping makes points beyond an
        // end measure to that corner. Neighbouring corners must differ, or the squared length in
        // the divisor is zero.
        float t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        float dx = p.x - (a.x + ex * t), dy = p.y - (a.y + ey * t);
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
        // Counts the edges that a ray to the right of p crosses; an odd count means inside. The
        // uneven comparison counts a shared corner once and skips horizontal edges, so the
        // division by b.y - a.y is never by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside ? -best : best;
}

Colour Rgb(float r, float g, float b, float a = 1.0f)
{
    return Colour{r, g, b, a};
}

// Collapses a picture with alpha onto a colour key: pixels that are mostly
// covered become opaque, the rest become the key. Edges then carry the
// outline colour, never a blend with the key.
void KeyOut(Raster& picture, uint32_t key)
{
    // The limit is half coverage: 0x80FFFFFF becomes 0xFFFFFFFF, while 0x7FFFFFFF becomes the key.
    for (uint32_t& px : picture.Pixels())
        px = (px >> 24) >= 128 ? (px | 0xFF000000u) : key;
}

} // namespace

// Lays out the letters as masks first, because the outline and the shadow need the finished word,
// then paints shadow, outline and letters in that order.
Raster MakeTitle()
{
    const int width = 360, height = 64;
    const char* text = "QUORREL";
    GlyphRasterizer font;
    if (!font.Open(DejaVuPath("DejaVuSans-Bold.ttf"), 56))
        return Raster(width, height);

    // One hue for each of the seven letters, indexed by position; a longer text needs more entries
    // here.
    const Colour hues[] = {Rgb(0.95f, 0.25f, 0.25f), Rgb(1.0f, 0.6f, 0.1f),  Rgb(1.0f, 0.85f, 0.1f),
                           Rgb(0.35f, 0.8f, 0.25f),  Rgb(0.2f, 0.75f, 0.9f), Rgb(0.35f, 0.45f, 1.0f),
                           Rgb(0.75f, 0.4f, 0.95f)};
    std::vector<Glyph> glyphs;
    int total = 0;
    for (const char* c = text; *c; ++c) {
        glyphs.push_back(font.Render(static_cast<unsigned char>(*c)));
        // Letters stand one pixel closer than the font's advance. The pen below must move by the
        // same amount, or the word is no longer centred.
        total += glyphs.back().advance - 1;
    }
    // Puts the top of the capitals at row 8, which leaves room above for the bounce and the
    // 3-pixel outline.
    const int baseline = 8 + font.CapHeight();
    int pen = (width - total) / 2;

    // The union of the letters gives one outline around the whole word, while the separate masks
    // let each letter have its own colour.
    Mask all(width, height);
    std::vector<Mask> letters;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        Mask m(width, height);
        // Rows grow downward, so odd letters sit 2 pixels lower and even ones 1 pixel higher.
        int bounce = (i % 2) ? 2 : -1;
        int ox = pen + g.left, oy = baseline - g.top + bounce;
        for (int y = 0; y < g.coverage.Height(); ++y)
            for (int x = 0; x < g.coverage.Width(); ++x) {
                m.Max(ox + x, oy + y, g.coverage.Get(x, y));
                all.Max(ox + x, oy + y, g.coverage.Get(x, y));
            }
        letters.push_back(std::move(m));
        pen += g.advance - 1;
    }

    Mask outline = all.Dilated(3.0f);
    // Made from the outline and not from the letters, so that it shows beyond the dark border, 2
    // pixels right and 3 down.
    Mask shadow = outline.Shifted(2, 3);
    Raster out(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            out.BlendOver(x, y, Rgb(0.05f, 0.02f, 0.15f, 0.45f), shadow.Get(x, y));
            out.BlendOver(x, y, Rgb(0.12f, 0.06f, 0.25f), outline.Get(x, y));
        }
    for (size_t i = 0; i < letters.size(); ++i) {
        const Mask& m = letters[i];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float c = m.Get(x, y);
                if (c <= 0.0f)
                    continue;
                // Measured over the picture's height and not the letter's, so the gradient lines
                // up across the word; row 32 gives 0.5.
                float t = static_cast<float>(y) / height;
                // Runs from a tint with 45 percent white to a shade with 20 percent black,
                // changing between about rows 13 and 54.
                Colour fill = Mix(Mix(hues[i], Rgb(1, 1, 1), 0.45f), Mix(hues[i], Rgb(0, 0, 0), 0.2f),
                                  SmoothStep(0.2f, 0.85f, t));
                // A glossy band across the upper part of each letter.
                if (t > 0.22f && t < 0.34f)
                    fill = Mix(fill, Rgb(1, 1, 1), 0.35f);
                // Lighter edge where the ink starts from above.
                float rim = Clamp01(c - m.Get(x - 1, y - 1));
                // The rim is the coverage here minus that of the pixel up and left: full ink
                // beside an empty pixel gives 1 and mixes in half white, while the inside of a
                // stroke gives 0.
                fill = Mix(fill, Rgb(1, 1, 1), rim * 0.5f);
                out.BlendOver(x, y, fill, c);
            }
    }
    return out;
}

Raster MakeSplat()
{
    const int size = 64;
    Raster out(size, size, 0);
    const float cx = 32.0f, cy = 32.0f;
    // Gives the blob's edge distance for an angle. The whole-number frequencies make the outline
    // meet itself where atan2 jumps from pi to -pi. The three waves add at most 4 either way and
    // the splashes up to 4 more, so the radius stays between 13.5 and 25.5, inside the 32 pixels
    // available.
    auto radius = [](float a) {
        // A round blob with a few short splashes sticking out.
        return 17.5f + 1.8f * std::sin(3.0f * a + 0.7f) + 1.4f * std::sin(5.0f * a + 2.1f) +
               0.8f * std::sin(13.0f * a + 0.3f) + 4.0f * std::pow(std::max(0.0f, std::sin(7.0f * a + 1.0f)), 4.0f);
    };
    struct Drop {
        float x, y, r;
    };
    const Drop drops[] = {{9, 13, 3.0f}, {55, 11, 2.2f}, {57, 45, 3.2f}, {12, 52, 2.5f},
                          {33, 5, 1.8f}, {5, 34, 1.6f},  {44, 58, 2.0f}, {60, 28, 1.4f}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy);
            float r = radius(std::atan2(dy, dx));
            // Spreads the edge over one pixel: cover is 1 at half a pixel inside the radius, 0.5
            // on it and 0 at half a pixel outside.
            float cover = Clamp01(r - d + 0.5f);
            float depth = Clamp01((r - d) / r);
            for (const Drop& drop : drops) {
                float dd = std::hypot(x + 0.5f - drop.x, y + 0.5f - drop.y);
                float c = Clamp01(drop.r - dd + 0.5f);
                // The shape that covers the pixel most also supplies its depth. The drops' depth
                // is halved, so their middle reaches a shade of about 0.92 and not the blob's 1.
                if (c > cover) {
                    cover = c;
                    depth = Clamp01((drop.r - dd) / drop.r) * 0.5f;
                }
            }
            if (cover <= 0.0f)
                continue;
            // Bright middle, darker rim and a wet highlight up and left.
            float shade = 0.72f + 0.28f * std::sqrt(depth);
            // A soft white spot centred near (25, 24), fading to about a third at 5.5 pixels from
            // there.
            float hl = std::exp(-((dx + 7) * (dx + 7) + (dy + 8) * (dy + 8)) / 30.0f);
            Colour c = Mix(Rgb(shade, shade * 0.93f, shade * 0.85f), Rgb(1, 1, 1), hl);
            out.BlendOver(x, y, Colour{c.r, c.g, c.b, 1.0f}, cover);
        }
    return out;
}

Raster MakeSpark()
{
    Raster out(16, 16, 0);
    // The outermost ring of pixels is skipped and stays clear.
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x) {
            float dx = x + 0.5f - 8.0f, dy = y + 0.5f - 8.0f;
            float d2 = dx * dx + dy * dy;
            float core = std::exp(-d2 / 3.0f);
            float glow = std::exp(-d2 / 16.0f);
            // Four faint rays make it twinkle.
            float rays = 0.35f * (std::exp(-dx * dx / 0.6f) + std::exp(-dy * dy / 0.6f)) * std::exp(-d2 / 40.0f);
            // Near the centre the sum passes 1, so it is limited before the fade. At x = 1, dx is
            // -6.5 and the fade is 7 - 6.5 = 0.5; one pixel further in it is already 1.
            float a = Clamp01(glow + rays);
            // Fade to nothing inside the region's border.
            a *= Clamp01((7.0f - std::max(std::fabs(dx), std::fabs(dy))) * 1.0f);
            Colour c = Mix(Rgb(1.0f, 0.5f, 0.15f), Rgb(1.0f, 1.0f, 0.85f), Clamp01(core + rays));
            // Colour darkens with alpha too, so additive drawing fades as well.
            out.Set(x, y, ArgbFromColour(Colour{c.r * a, c.g * a, c.b * a, a}));
        }
    return out;
}

namespace {

// Centre and half sizes are in pixels, the tilt in radians; a positive tilt leans the top to the
// right.
struct EggStyle {
    float cx, cy, halfWidth, halfHeight, tilt;
    Colour shell;
    int pattern; // 0 plain, 1 freckles, 2 painted zigzag
};

// Blends one egg over what is already in the picture. The picture must be square, since its width
// serves for both directions. Coverage and colour are collected first because the outline, which
// lies beneath the shell, can be made only from the finished mask.
void DrawEgg(Raster& out, const EggStyle& e)
{
    const int size = out.Width();
    Mask inner(size, size);
    std::vector<Colour> colour(static_cast<size_t>(size) * size);
    const float ct = std::cos(e.tilt), st = std::sin(e.tilt);
    // Only the square around the egg can be covered.
    const int reach = static_cast<int>(std::max(e.halfWidth * 1.2f, e.halfHeight)) + 2;
    // For half sizes 40 and 56 the reach is max(48, 56) + 2 = 58 pixels to either side. Clipping
    // to the picture keeps the indices into colour valid for eggs near the border.
    const int x0 = std::max(0, static_cast<int>(e.cx) - reach), x1 = std::min(size, static_cast<int>(e.cx) + reach);
    const int y0 = std::max(0, static_cast<int>(e.cy) - reach), y1 = std::min(size, static_cast<int>(e.cy) + reach);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float sum = 0.0f;
            float nu = 0, nv = 0;
            // 4 x 4 samples for a smooth edge.
            for (int s = 0; s < 16; ++s) {
                float px = x + (s % 4 + 0.5f) / 4.0f - e.cx, py = y + (s / 4 + 0.5f) / 4.0f - e.cy;
                // Turns the sample into the egg's own axes and scales it by the half sizes, so
                // that the edge lies near distance 1.
                float u = (px * ct + py * st) / e.halfWidth, v = (-px * st + py * ct) / e.halfHeight;
                // The width factor runs from 0.87 at the top, v = -1, to 1.13 at the bottom, v =
                // 1.
                float w = 1.0f + 0.13f * v; // wider toward the bottom
                if (u * u / (w * w) + v * v <= 1.0f)
                    sum += 1.0f;
                // Sample 5 lies at offset (0.375, 0.375), near the middle of the pixel, and stands
                // for the whole pixel in the shading.
                if (s == 5) {
                    nu = u / w;
                    nv = v;
                }
            }
            float cover = sum / 16.0f;
            if (cover <= 0.0f)
                continue;
            inner.Set(x, y, cover);
            // Treats the shell as a half sphere whose normal is (nu, nv, nz). In an edge pixel
            // sample 5 can lie outside the egg, which makes nz2 negative, so the root is guarded.
            float nz2 = 1.0f - nu * nu - nv * nv;
            float nz = nz2 > 0.0f ? std::sqrt(nz2) : 0.0f;
            // Light from the upper left, in front.
            float lx = -0.45f, ly = -0.55f, lz = 0.7f;
            float diffuse = std::max(0.0f, nu * lx + nv * ly + nz * lz);
            // The high power shrinks the highlight to a small spot around the direction where the
            // sum is largest.
            float shine = std::pow(std::max(0.0f, nz * 0.85f + (nu * lx + nv * ly) * 0.6f), 24.0f);
            Colour shell = e.shell;
            float lu = nu, lv = nv;
            if (e.pattern == 1) {
                // The product of the two crossing waves exceeds 0.8 just near their common peaks,
                // which leaves scattered spots.
                float h = std::sin(lu * 37.0f + 3.0f * lv) * std::sin(lv * 41.0f - 2.0f * lu);
                if (h > 0.8f)
                    shell = Mix(shell, Rgb(0.45f, 0.28f, 0.15f), 0.6f);
            } else if (e.pattern == 2) {
                // A triangle wave between 0 and 0.08 that repeats each 0.4 of lu: lu = 0 gives
                // 0.08 and lu = 0.2 gives 0. Adding 10 keeps the argument of fmod positive on the
                // left half.
                float zig = 0.08f * std::fabs(std::fmod(lu * 5.0f + 10.0f, 2.0f) - 1.0f);
                if (std::fabs(lv - 0.05f - zig) < 0.07f)
                    shell = Rgb(0.85f, 0.15f, 0.35f);
                else if (std::fabs(lv + 0.3f + zig) < 0.05f)
                    shell = Rgb(0.2f, 0.55f, 0.95f);
                else if (std::fabs(lv - 0.4f + zig) < 0.05f)
                    shell = Rgb(0.25f, 0.75f, 0.3f);
            }
            float light = 0.38f + 0.7f * diffuse;
            // The light can reach about 1.08 and the shine comes on top, so the channels are
            // limited to 1. Adding the same shine to the three of them pulls the highlight toward
            // white.
            Colour c{std::min(1.0f, shell.r * light + shine), std::min(1.0f, shell.g * light + shine),
                     std::min(1.0f, shell.b * light + shine), 1.0f};
            colour[static_cast<size_t>(y) * size + x] = c;
        }
    Mask outline = inner.Dilated(1.6f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            out.BlendOver(x, y, Rgb(0.2f, 0.12f, 0.08f), outline.Get(x, y));
            // Drawn after the outline, so the dark colour remains visible just outside the shell.
            // Pixels that were skipped above have coverage 0 and leave the picture unchanged.
            out.BlendOver(x, y, colour[static_cast<size_t>(y) * size + x], inner.Get(x, y));
        }
}

} // namespace

Raster MakeEggs()
{
    const int size = 256;
    Raster out(size, size, 0);
    // The back of the nest, then the eggs from back to front, then its front rim.
    const float nx = 128.0f, ny = 196.0f, rx = 116.0f, ry = 50.0f;
    // Two crossing waves vary the brightness between 0.44 and 1 times the given shade, which reads
    // as woven strands.
    auto straw = [](float x, float y, float shade) {
        float s = std::sin(x * 0.45f + std::sin(y * 0.2f) * 3.0f) * std::sin(y * 0.9f - x * 0.15f);
        float v = shade * (0.72f + 0.28f * s);
        return Rgb(0.78f * v, 0.58f * v, 0.3f * v);
    };
    Mask back(size, size), front(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Scaled so that the rim of the nest is at distance 1 from its centre.
            float dx = (x + 0.5f - nx) / rx, dy = (y + 0.5f - ny) / ry;
            float d = std::sqrt(dx * dx + dy * dy);
            // Half of rx, 58, turns the scaled distance into roughly pixels, so the edge is
            // softened over a pixel or two.
            float cover = Clamp01((1.0f - d) * rx * 0.5f + 0.5f);
            if (cover <= 0.0f)
                continue;
            // The back part ends at dy = 0.25 and the front part begins at about 0.1. They overlap
            // on purpose-sized bands of some 7 rows, so no gap opens between them.
            if (dy < 0.25f)
                back.Set(x, y, cover);
            float frontCover = Clamp01((dy - 0.1f) * ry + 0.5f);
            front.Set(x, y, std::min(cover, frontCover));
        }
    Mask backOutline = back.Dilated(1.6f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            out.BlendOver(x, y, Rgb(0.25f, 0.15f, 0.07f), backOutline.Get(x, y));
            out.BlendOver(x, y, straw(x, y, 0.55f), back.Get(x, y));
        }
    // The order is the drawing order: later eggs cover earlier ones.
    const EggStyle eggs[] = {
        {128, 104, 40, 56, 0.0f, Rgb(0.98f, 0.94f, 0.86f), 1},  {70, 132, 38, 52, -0.38f, Rgb(1.0f, 1.0f, 0.98f), 0},
        {188, 130, 38, 52, 0.34f, Rgb(0.82f, 0.56f, 0.36f), 0}, {96, 162, 36, 50, -0.12f, Rgb(0.62f, 0.85f, 0.92f), 0},
        {162, 164, 37, 51, 0.16f, Rgb(1.0f, 0.88f, 0.35f), 2},
    };
    for (const EggStyle& e : eggs)
        DrawEgg(out, e);
    Mask frontOutline = front.Dilated(1.6f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            out.BlendOver(x, y, Rgb(0.25f, 0.15f, 0.07f), frontOutline.Get(x, y));
            // The front rim brightens downward, from about 0.83 at its upper edge to 1.05 at the
            // bottom.
            float dy = (y + 0.5f - ny) / ry;
            out.BlendOver(x, y, straw(x, y, 0.8f + 0.25f * dy), front.Get(x, y));
        }
    // Must stay the last step: until then the alpha tells shape from background, and blending
    // after it would mix colours with the key.
    KeyOut(out, kMagentaKey);
    return out;
}

Raster MakeIcon(int size)
{
    // The painted egg of the nest, upright on a clear background.
    Raster out(size, size, 0);
    // The measures are given for 32 pixels. Size 64 doubles them: centre (32, 33), half sizes 21
    // and 28. The outline width in DrawEgg is fixed in pixels, so it looks finer on a large icon.
    const float s = size / 32.0f;
    DrawEgg(out, {16.0f * s, 16.5f * s, 10.5f * s, 14.0f * s, 0.0f, Rgb(1.0f, 0.88f, 0.35f), 2});
    return out;
}

Raster MakeGrass()
{
    const int size = 32;
    Raster out(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Each layer repeats after 32 pixels, as 8 x 4, 4 x 8 and 2 x 16 do, so opposite edges
            // of the tile fit. The weights add up to 1.
            float n = 0.55f * PeriodicValueNoise(x / 8.0f, y / 8.0f, 4, 11) +
                      0.3f * PeriodicValueNoise(x / 4.0f, y / 4.0f, 8, 12) +
                      0.15f * PeriodicValueNoise(x / 2.0f, y / 2.0f, 16, 13);
            out.Set(x, y, ArgbFromColour(Rgb(0.22f + 0.12f * n, 0.5f + 0.22f * n, 0.14f + 0.08f * n)));
        }
    // Blades of grass, wrapping around the edges so that the tile repeats.
    NoiseSource rng(2024);
    for (int i = 0; i < 70; ++i) {
        // The order of the draws is part of the picture: one more or fewer here changes the blades
        // that follow.
        float x = rng.NextRange(0, size), y = rng.NextRange(0, size);
        float len = rng.NextRange(2.5f, 5.5f), lean = rng.NextRange(-0.5f, 0.5f);
        bool light = rng.NextFloat() < 0.6f;
        Colour c = light ? Rgb(0.45f, 0.78f, 0.28f) : Rgb(0.12f, 0.34f, 0.08f);
        for (float t = 0; t < len; t += 0.5f) {
            // The remainder of a negative number is negative, hence the second step: -3 becomes -3
            // + 32 = 29, and 33 becomes 1. The floor comes before the cast, since the cast alone
            // would round -0.5 to 0.
            int px = ((static_cast<int>(std::floor(x + lean * t)) % size) + size) % size;
            int py = ((static_cast<int>(std::floor(y - t)) % size) + size) % size;
            // Opacity falls from 0.55 at the root toward about half of that at the tip.
            out.BlendOver(px, py, c, 0.55f * (1.0f - t / len * 0.5f));
        }
    }
    return out;
}

Raster MakeShadow()
{
    Raster out(32, 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float d = std::hypot(x + 0.5f - 16.0f, y + 0.5f - 16.0f);
            // Fully black within 3 pixels of the centre and clear from 15.5 on. The nearest border
            // pixel is hypot(15.5, 0.5) = 15.51 away, so the border is clear.
            float a = 1.0f - SmoothStep(3.0f, 15.5f, d);
            out.Set(x, y, ArgbFromColour(Colour{0, 0, 0, a}));
        }
    return out;
}

Raster MakeStar()
{
    const int size = 128;
    const float c = 64.0f, outer = 56.0f, inner = 24.0f;
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, alternate between tip and notch. Rows grow downward, so
        // the start at -90 degrees points straight up.
        float a = -kPi / 2 + i * kPi / 5;
        float r = (i % 2) ? inner : outer;
        star.push_back({c + r * std::cos(a), c + r * std::sin(a)});
    }
    Raster out(size, size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Point p{x + 0.5f, y + 0.5f};
            float sd = PolygonSignedDistance(p, star);
            // Fades with the distance from the outline and reaches 0 at 63 pixels from the centre,
            // before the picture's edge. It is blended first, so the star's body covers it.
            float glow =
                0.35f * std::exp(-std::max(0.0f, sd) / 3.0f) * Clamp01(1.0f - std::hypot(p.x - c, p.y - c) / 63.0f);
            out.BlendOver(x, y, Rgb(1.0f, 0.95f, 0.7f), glow);
            // Cover with a slightly rounded edge.
            float cover = Clamp01(0.5f - sd);
            if (cover <= 0.0f)
                continue;
            // Each arm is split along its ridge into a lit and a shaded half.
            float a = std::atan2(p.y - c, p.x - c) + kPi / 2;
            // Counts in fifths of a turn from the upper tip; adding 10 keeps the value positive
            // before the whole part is dropped. 18 degrees clockwise of a tip gives 0.25 and is
            // lit, 18 degrees before it gives 0.75 and is shaded.
            float sector = std::fmod(a / (2 * kPi / 5) + 10.0f, 1.0f); // 0 and 1 on the ridges to the tips
            float lit = sector < 0.5f ? 1.0f : 0.78f;
            float centre = Clamp01(1.0f - std::hypot(p.x - c, p.y - c) / outer);
            Colour fill = Mix(Rgb(1.0f, 0.86f, 0.35f), Rgb(1.0f, 1.0f, 0.9f), centre);
            out.BlendOver(x, y, Rgb(fill.r * lit, fill.g * lit, fill.b * lit), cover);
        }
    return out;
}

namespace {

// Both font pictures put character ch into cell ch - 32, counted along rows of 16. 'A' is 65, so
// cell 33: column 1 of row 2.
constexpr int kFontColumns = 16;
constexpr int kFontRows = 6;

} // namespace

// Returns a picture filled with the key if either font size cannot be opened.
Raster MakeBigFont()
{
    const int cell = 32;
    const int width = cell * kFontColumns, height = cell * kFontRows;
    Raster out(width, height, kMagentaKey);
    GlyphRasterizer font, narrow;
    if (!font.Open(DejaVuPath("DejaVuSansCondensed-Bold.ttf"), 31) ||
        !narrow.Open(DejaVuPath("DejaVuSansCondensed-Bold.ttf"), 26))
        return out;
    const int baseline = 26;
    const int depth = 3;
    // The cells of the space and of 127 are not drawn and keep the key colour.
    for (int ch = 33; ch < 127; ++ch) {
        // The ink starts at column 1, and the side and outline need further columns, so glyphs
        // wider than 26 pixels take the smaller font.
        Glyph g = font.Render(static_cast<unsigned char>(ch));
        // The widest glyphs (W, %, ...) are drawn a little smaller to keep
        // their side and outline inside the cell.
        if (g.coverage.Width() + depth + 3 > cell)
            g = narrow.Render(static_cast<unsigned char>(ch));
        if (g.coverage.Width() == 0)
            continue;
        // Work in a cell-sized mask with the ink starting one pixel in.
        Mask face(cell, cell);
        for (int y = 0; y < g.coverage.Height(); ++y)
            for (int x = 0; x < g.coverage.Width(); ++x)
                face.Max(1 + x, baseline - g.top + y, g.coverage.Get(x, y));
        Mask side(cell, cell);
        // Joining the copies shifted by 1, 2 and 3 pixels gives a solid side; one copy shifted by
        // 3 would leave gaps behind thin strokes.
        for (int k = 1; k <= depth; ++k) {
            Mask s = face.Shifted(k, k);
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x)
                    side.Max(x, y, s.Get(x, y));
        }
        // Face and side are joined so that one outline runs around both.
        Mask body(cell, cell);
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                body.Set(x, y, std::max(face.Get(x, y), side.Get(x, y)));
        Mask outline = body.Dilated(1.0f);

        // The glyph is drawn on a clear cell of its own because KeyOut decides by alpha; drawn
        // straight onto the opaque key, its edges would blend with the key colour.
        Raster glyph(cell, cell, 0);
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                glyph.BlendOver(x, y, Rgb(0.18f, 0.05f, 0.02f), outline.Get(x, y));
                // Runs from 0 at row 2 to 1 at row 28 and drives the gradients of both side and
                // face.
                float t = Clamp01((y - (baseline - 24)) / 26.0f);
                glyph.BlendOver(x, y, Mix(Rgb(0.85f, 0.35f, 0.05f), Rgb(0.5f, 0.12f, 0.02f), t), side.Get(x, y));
                Colour fill = Mix(Rgb(1.0f, 0.98f, 0.6f), Rgb(1.0f, 0.6f, 0.08f), SmoothStep(0.1f, 0.9f, t));
                float rim = Clamp01(face.Get(x, y) - face.Get(x - 1, y - 1));
                fill = Mix(fill, Rgb(1, 1, 1), rim * 0.7f);
                glyph.BlendOver(x, y, fill, face.Get(x, y));
            }
        KeyOut(glyph, kMagentaKey);
        // The operators apply from left to right: for 'A', 33 % 16 * 32 = 32 and 33 / 16 * 32 =
        // 64.
        int ox = (ch - 32) % kFontColumns * cell, oy = (ch - 32) / kFontColumns * cell;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                out.Set(ox + x, oy + y, glyph.Get(x, y));
    }
    return out;
}

// Draws grey letters on opaque black, with the coverage as brightness and no colour key.
Raster MakeSmallFont()
{
    const int cellW = 16, cellH = 20;
    Raster out(cellW * kFontColumns, cellH * kFontRows, 0xFF000000);
    GlyphRasterizer font;
    if (!font.Open(DejaVuPath("DejaVuSansCondensed.ttf"), 13))
        return out;
    const int baseline = 15;
    for (int ch = 33; ch < 127; ++ch) {
        Glyph g = font.Render(static_cast<unsigned char>(ch));
        int ox = (ch - 32) % kFontColumns * cellW, oy = (ch - 32) / kFontColumns * cellH;
        for (int y = 0; y < g.coverage.Height(); ++y)
            for (int x = 0; x < g.coverage.Width(); ++x) {
                int cx = x, cy = baseline - g.top + y;
                // Ink that sticks out of its cell is cut off, so it cannot spill into a
                // neighbouring character.
                if (cx < 0 || cy < 0 || cx >= cellW || cy >= cellH)
                    continue;
                // A little more weight than linear coverage reads better small.
                float v = std::pow(g.coverage.Get(x, y), 0.8f);
                // Half coverage gives 0.5 to the power 0.8, about 0.574, and so a brightness of
                // 146 instead of 128.
                uint32_t lum = static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f));
                out.Set(ox + cx, oy + cy, 0xFF000000u | lum << 16 | lum << 8 | lum);
            }
    }
    return out;
}

} // namespace assetgen
