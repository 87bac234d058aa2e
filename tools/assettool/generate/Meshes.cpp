// The game's five models. Each is built around its own origin, which the game
// lifts by a fixed amount per kind (egg 0.4, tree 0.6, fence 0.3, rock 0,
// stone head 1.2), so every model reaches down to the road at z = -lift.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "tools/assettool/generate/GenMesh.h"
#include "tools/assettool/generate/Raster.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265f;

uint32_t Rgb(float r, float g, float b)
{
    return ArgbFromColour(Colour{r, g, b, 1.0f});
}

// A repeatable pseudo-random value in [0, 1) for a point in space.
float Hash3(Vec3 p, uint32_t seed)
{
    // Coordinates are rounded to thousandths, so points that differ only by float noise mostly
    // hash alike. Going through int32_t gives negative values a defined wrap to unsigned.
    auto q = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 1000.0f))); };
    uint32_t h = seed ^ (q(p.x) * 0x8DA6B343u) ^ (q(p.y) * 0xD8163841u) ^ (q(p.z) * 0xCB1AB31Fu);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is 1 - 2^-24 and
    // never rounds up to 1.
    return (h >> 8) * (1.0f / 16777216.0f);
}

// A bell that is 1 at the centre and falls to 1/e, about 0.37, one width away. The width must not
// be 0.
float Gauss(float x, float centre, float width)
{
    float d = (x - centre) / width;
    return std::exp(-d * d);
}

// Piecewise linear through (x, y) keys sorted by x.
float Curve(const std::vector<std::pair<float, float>>& keys, float x)
{
    // Outside the keys the end values hold. There must be at least one key.
    if (x <= keys.front().first)
        return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i)
        if (x <= keys[i].first) {
            // x is already known to lie above the previous key, so the divisor is positive even
            // where two keys share an x. With keys (-0.6, 0.4) and (-0.5, 0.3), x = -0.55 gives t
            // = 0.5 and 0.35.
            float t = (x - keys[i - 1].first) / (keys[i].first - keys[i - 1].first);
            return keys[i - 1].second + (keys[i].second - keys[i - 1].second) * t;
        }
    return keys.back().second;
}

// Turns a half circle, sampled from the bottom pole to the top one, about the vertical axis.
// Painting and normals are left to the caller.
void Sphere(GenMesh& mesh, Vec3 centre, float radius, int segments, int rings)
{
    std::vector<std::pair<float, float>> profile;
    for (int i = 0; i <= rings; ++i) {
        float t = kPi * i / rings;
        profile.push_back({radius * std::sin(t), -radius * std::cos(t)});
    }
    // sin(kPi) is not exactly 0 in float. Only a radius of exactly 0 makes Lathe share one vertex
    // at a pole, so both ends are set by hand.
    profile.front().first = 0.0f;
    profile.back().first = 0.0f;
    mesh.Lathe(profile, segments, centre, true);
}

} // namespace

GenMesh MakeEggMesh()
{
    GenMesh mesh;
    // Wider below its middle, like an egg standing on its blunt end.
    std::vector<std::pair<float, float>> profile;
    const int rings = 18;
    for (int i = 0; i <= rings; ++i) {
        float t = kPi * i / rings;
        // t runs from 0 at the bottom to pi at the top, so the cosine term widens the lower half.
        // At 60 degrees the radius is 0.227 at z = -0.185; at 120 degrees it is 0.206 at z =
        // 0.185.
        float r = 0.25f * std::sin(t) * (1.0f + 0.1f * std::cos(t));
        profile.push_back({i == 0 || i == rings ? 0.0f : r, -0.37f * std::cos(t)});
    }
    mesh.Lathe(profile, 28, {0, 0, 0}, true);
    mesh.Paint(0, [](const Vec3& p) {
        // Cream shell with sparse brown freckles, so that the roll shows.
        float speck = Hash3(p, 17);
        // The hash is spread over [0, 1), so about a tenth of the points turn dark brown, another
        // tenth light brown, and the rest keep the plain shell.
        Colour shell{0.98f, 0.93f, 0.84f, 1};
        if (speck > 0.9f)
            shell = Mix(shell, Colour{0.72f, 0.52f, 0.36f, 1}, 0.8f);
        else if (speck > 0.8f)
            shell = Mix(shell, Colour{0.85f, 0.72f, 0.58f, 1}, 0.5f);
        return ArgbFromColour(shell);
    });
    mesh.ComputeNormals();
    return mesh;
}

GenMesh MakeTreeMesh()
{
    GenMesh mesh;
    const float ground = -0.6f;
    // Paint colours from a given face to the end of the list. Each part therefore notes the face
    // count, adds its faces and is painted before the next part is added.
    size_t first = mesh.Faces().size();
    // The profile starts and ends on the axis, which closes the trunk at both ends.
    mesh.Lathe({{0.0f, ground}, {0.08f, ground}, {0.07f, ground + 0.3f}, {0.0f, ground + 0.3f}}, 10, {0, 0, 0}, false);
    mesh.Paint(first, [](const Vec3&) { return Rgb(0.45f, 0.28f, 0.14f); });

    struct Tier {
        float base, radius, height;
    };
    const Tier tiers[] = {{-0.42f, 0.44f, 0.55f}, {-0.15f, 0.35f, 0.5f}, {0.1f, 0.25f, 0.45f}};
    for (const Tier& t : tiers) {
        first = mesh.Faces().size();
        // The underside is a lathe of its own, so that it can be flat shaded while the slope above
        // it is smooth.
        mesh.Lathe({{0.0f, t.base}, {t.radius, t.base}}, 16, {0, 0, 0}, false);
        // The middle ring has 62% of the radius at 35% of the height, where a straight cone would
        // have 65%, so the slope sags slightly inward. Each tier's tip reaches above the base of
        // the next one, for example 0.13 against -0.15, so no gap shows.
        mesh.Lathe({{t.radius, t.base}, {t.radius * 0.62f, t.base + t.height * 0.35f}, {0.0f, t.base + t.height}}, 16,
                   {0, 0, 0}, true);
        float base = t.base, height = t.height;
        mesh.Paint(first, [base, height](const Vec3& p) {
            // 0 at the rim and 1 at the tip, so the green grows lighter upward within each tier.
            float up = Clamp01((p.z - base) / height);
            float jitter = Hash3(p, 5) * 0.08f;
            return Rgb(0.08f + 0.1f * up + jitter * 0.5f, 0.38f + 0.3f * up + jitter, 0.14f + 0.08f * up);
        });
    }

    // Baubles hanging at the rims of the tiers.
    const uint32_t bauble[] = {Rgb(0.9f, 0.1f, 0.1f), Rgb(1.0f, 0.8f, 0.15f), Rgb(0.2f, 0.4f, 0.95f)};
    int n = 0;
    for (const Tier& t : tiers) {
        // Gives 6, 5 and 4 baubles for the radii 0.44, 0.35 and 0.25.
        int count = t.radius > 0.4f ? 6 : (t.radius > 0.3f ? 5 : 4);
        for (int k = 0; k < count; ++k, ++n) {
            // n runs on across the tiers; odd ones sit half a step further round, and each tier is
            // turned by another 0.4 radians. &t - tiers is the tier's index, which works only
            // because t is a reference into the array. In the first tier, k = 1 has n = 1 and
            // lands at 1.5 / 6 of the circle, 90 degrees.
            float a = 2.0f * kPi * (k + 0.5f * (n % 2)) / count + 0.4f * (&t - tiers);
            Vec3 c{t.radius * 0.92f * std::cos(a), t.radius * 0.92f * std::sin(a), t.base + 0.02f};
            first = mesh.Faces().size();
            Sphere(mesh, c, 0.045f, 8, 5);
            uint32_t colour = bauble[n % 3];
            mesh.Paint(first, [colour](const Vec3&) { return colour; });
        }
    }

    // A golden star on the top.
    first = mesh.Faces().size();
    // Turned in five segments, this is a flat-shaded double pyramid. Its lower point at 0.52 is
    // sunk into the top tier, whose tip is at 0.55.
    std::vector<std::pair<float, float>> star = {{0.0f, 0.52f}, {0.09f, 0.62f}, {0.0f, 0.72f}};
    mesh.Lathe(star, 5, {0, 0, 0}, false);
    mesh.Paint(first, [](const Vec3&) { return Rgb(1.0f, 0.86f, 0.2f); });

    mesh.ComputeNormals();
    return mesh;
}

GenMesh MakeFenceMesh()
{
    GenMesh mesh;
    const float ground = -0.3f;
    auto wood = [](const Vec3& p) {
        float grain = 0.5f + 0.5f * std::sin(p.x * 37.0f + p.z * 5.0f);
        float shade = 0.82f + 0.12f * grain + 0.06f * Hash3(p, 3);
        return Rgb(0.72f * shade, 0.46f * shade, 0.24f * shade);
    };
    for (float x : {-0.42f, 0.42f}) {
        size_t first = mesh.Faces().size();
        mesh.Box({x - 0.05f, -0.05f, ground}, {x + 0.05f, 0.05f, 0.18f});
        // A pointed cap keeps the post from looking like a plain block.
        uint32_t a = mesh.AddVertex({x - 0.05f, -0.05f, 0.18f});
        uint32_t b = mesh.AddVertex({x + 0.05f, -0.05f, 0.18f});
        uint32_t c = mesh.AddVertex({x + 0.05f, 0.05f, 0.18f});
        uint32_t d = mesh.AddVertex({x - 0.05f, 0.05f, 0.18f});
        uint32_t top = mesh.AddVertex({x, 0.0f, 0.26f});
        // a to d run counter-clockwise seen from above, so each side lists its base edge in that
        // order and then the tip. Swapping two corners would turn the face inward.
        mesh.AddFace(a, b, top, false);
        mesh.AddFace(b, c, top, false);
        mesh.AddFace(c, d, top, false);
        mesh.AddFace(d, a, top, false);
        mesh.Paint(first, [](const Vec3& p) {
            float shade = 0.7f + 0.08f * Hash3(p, 9);
            return Rgb(0.62f * shade, 0.4f * shade, 0.22f * shade);
        });
    }
    size_t first = mesh.Faces().size();
    mesh.Box({-0.5f, -0.03f, -0.14f}, {0.5f, 0.03f, -0.03f});
    mesh.Box({-0.5f, -0.03f, 0.03f}, {0.5f, 0.03f, 0.14f});
    // A diagonal brace between the rails.
    size_t firstVertex = mesh.Vertices().size();
    // Modelled upright at the origin and then tilted. The vertex count taken just before it marks
    // where the brace starts, so that the rails stay in place.
    mesh.Box({-0.04f, -0.025f, -0.2f}, {0.04f, 0.025f, 0.2f});
    const float angle = 0.95f;
    // Tilted about y and set just in front of the rails.
    mesh.Transform(
        [angle](const Vec3& p) {
            // The shift of 0.04 puts the brace between y = 0.015 and 0.065. The rails end at y =
            // 0.03, so it is partly sunk into them and stands out by 0.035.
            return Vec3{p.x * std::cos(angle) - p.z * std::sin(angle), p.y + 0.04f,
                        p.x * std::sin(angle) + p.z * std::cos(angle)};
        },
        firstVertex);
    // first was taken before the rails, so this one call covers the rails and the brace but leaves
    // the painted posts alone.
    mesh.Paint(first, wood);
    mesh.ComputeNormals();
    return mesh;
}

GenMesh MakeRockMesh()
{
    GenMesh mesh;
    // An icosahedron, subdivided twice and pushed in and out by fixed noise.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Vec3> pts = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                             {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<uint32_t, 3>> tris = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                 {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                 {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                 {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (Vec3& p : pts)
        p = Normalized(p);
    for (int level = 0; level < 2; ++level) {
        // Midpoints are looked up by edge, smaller index first, so the two triangles on an edge
        // get the same new vertex. Each level needs a fresh map, as its edges are new.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
        auto midpoint = [&](uint32_t a, uint32_t b) {
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = mid.find(key);
            if (it != mid.end())
                return it->second;
            // Scaled back to length 1, since the middle of a chord lies inside the sphere.
            pts.push_back(Normalized((pts[a] + pts[b]) * 0.5f));
            uint32_t id = static_cast<uint32_t>(pts.size() - 1);
            mid[key] = id;
            return id;
        };
        std::vector<std::array<uint32_t, 3>> next;
        for (auto& tri : tris) {
            uint32_t ab = midpoint(tri[0], tri[1]), bc = midpoint(tri[1], tri[2]), ca = midpoint(tri[2], tri[0]);
            // Three corner triangles and the middle one, all wound like their parent. Two levels
            // turn 20 triangles into 80 and then 320.
            next.push_back({tri[0], ab, ca});
            next.push_back({tri[1], bc, ab});
            next.push_back({tri[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        tris = std::move(next);
    }
    // p is still on the unit sphere here, so it serves both as the direction of the push and as
    // the input of the noise. The noise stays within about 0.27 either way, so the radius remains
    // positive.
    for (Vec3& p : pts) {
        float bump = 0.0f;
        bump += 0.16f * std::sin(3.1f * p.x + 1.3f) * std::cos(2.7f * p.y - 0.4f);
        bump += 0.08f * std::sin(5.3f * p.z + 2.1f * p.x);
        bump += 0.05f * (Hash3(p, 41) - 0.5f);
        float r = 0.36f * (1.0f + bump);
        Vec3 q{p.x * r * 1.1f, p.y * r * 0.95f, p.z * r * 0.8f + 0.2f};
        // With no bump the lowest point would be at 0.2 - 0.36 * 0.8 = -0.088; such points are
        // raised to the road.
        if (q.z < 0.0f)
            q.z = 0.0f; // flat where it sits on the road
        mesh.AddVertex(q);
    }
    // The vertices were added to an empty mesh in the order of pts, so the triangle indices still
    // fit.
    for (auto& tri : tris)
        mesh.AddFace(tri[0], tri[1], tri[2], false);
    mesh.Paint(0, [](const Vec3& p) {
        float v = 0.48f + 0.14f * Hash3(p, 23);
        Colour stone{v * 1.02f, v * 0.98f, v * 0.92f, 1};
        // No moss up to z = 0.38, then a soft rise to a share of 0.55 at 0.5 and above. At 0.44
        // the share is 0.275.
        float moss = SmoothStep(0.38f, 0.5f, p.z) * 0.55f;
        return ArgbFromColour(Mix(stone, Colour{0.35f, 0.5f, 0.2f, 1}, moss));
    });
    mesh.ComputeNormals();
    return mesh;
}

namespace {

// Front features of the stone head as a push along the outward direction,
// for a point at height z and angle a (0 = facing +x).
float MoaiRelief(float z, float a)
{
    // The angle must lie within -pi to pi, because the features are bells around fixed angles: the
    // ear at -pi/2 would be missed at 3 pi/2. The cosine is cut at 0 to keep the chin off the back
    // of the head.
    float front = std::cos(a) > 0.0f ? std::cos(a) : 0.0f;
    float centre = Gauss(a, 0.0f, 0.32f);
    float relief = 0.0f;
    relief += 0.09f * Gauss(z, -0.42f, 0.07f) * front * front;                                         // chin
    relief += 0.035f * Gauss(z, -0.25f, 0.04f) * Gauss(a, 0.0f, 0.5f);                                 // lips
    relief += (0.17f * Gauss(z, -0.08f, 0.1f) + 0.07f * Gauss(z, 0.15f, 0.12f)) * centre;              // nose
    relief += 0.08f * Gauss(z, 0.42f, 0.06f) * Gauss(a, 0.0f, 0.9f);                                   // brow
    relief -= 0.07f * Gauss(z, 0.3f, 0.07f) * (Gauss(a, 0.5f, 0.2f) + Gauss(a, -0.5f, 0.2f));          // eyes
    relief += 0.06f * Gauss(z, 0.15f, 0.22f) * (Gauss(a, kPi / 2, 0.15f) + Gauss(a, -kPi / 2, 0.15f)); // ears
    return relief;
}

} // namespace

GenMesh MakeMoaiMesh()
{
    GenMesh mesh;
    const std::vector<std::pair<float, float>> halfWidth = {
        {-1.2f, 0.44f}, {-0.6f, 0.4f}, {-0.5f, 0.3f}, {-0.3f, 0.28f}, {0.5f, 0.3f}, {0.78f, 0.28f}, {0.8f, 0.27f}};
    const std::vector<std::pair<float, float>> halfDepth = {
        {-1.2f, 0.3f}, {-0.6f, 0.27f}, {-0.5f, 0.26f}, {-0.3f, 0.3f}, {0.5f, 0.33f}, {0.78f, 0.3f}, {0.8f, 0.29f}};
    // Ring heights; the first entry stands for the closed bottom, which the
    // loft below replaces by the centre point, as it does the top.
    std::vector<float> heights = {-1.2f};
    // Adds z = -1.2 up to 0.75 in steps of 0.05. Two closer rings at 0.78 and 0.8 follow.
    for (int i = 0; i < 40; ++i)
        heights.push_back(-1.2f + 0.05f * i);
    heights.push_back(0.78f);
    heights.push_back(0.8f);

    const int segments = 36;
    // The 43 heights and one more ring for the top centre make 44. Ring i reads heights[i] for i
    // from 1 to 42, so heights[0] is only a placeholder that keeps the indices aligned.
    const int rings = static_cast<int>(heights.size()) + 1;
    mesh.Loft(
        rings, segments,
        [&](int i, int j) {
            if (i == 0)
                return Vec3{0, 0, -1.2f};
            if (i == rings - 1)
                return Vec3{0, 0, 0.8f};
            float z = heights[i];
            float a = 2.0f * kPi * j / segments;
            // Brings the angle into the range MoaiRelief expects: segment 27 of 36 is at 270
            // degrees and becomes -90, where one ear sits.
            if (a > kPi)
                a -= 2.0f * kPi;
            // A rounded box section: |x/d|^4 + |y/w|^4 = 1.
            float c = std::cos(a), s = std::sin(a);
            // e stretches the unit circle to the rounded square: 1 along the axes and 2^0.25,
            // about 1.19, at 45 degrees. The sum cannot be 0, as sine and cosine never vanish
            // together.
            float e = std::pow(std::pow(std::fabs(c), 4.0f) + std::pow(std::fabs(s), 4.0f), -0.25f);
            float d = Curve(halfDepth, z), w = Curve(halfWidth, z);
            float relief = i == 1 ? 0.0f : MoaiRelief(z, a);
            return Vec3{(d * e + relief) * c, (w * e + relief) * s, z};
        },
        true);
    // Runs before the hat is added, so painting from face 0 reaches the head only.
    mesh.Paint(0, [](const Vec3& p) {
        float a = std::atan2(p.y, p.x);
        float relief = MoaiRelief(p.z, a);
        // Only hollows darken the stone. In the middle of an eye the relief is about -0.07, which
        // takes 0.04 off the brightness.
        float v = 0.55f + 0.08f * Hash3(p, 77) + 0.6f * (relief < 0.0f ? relief : 0.0f);
        return Rgb(v * 1.0f, v * 0.95f, v * 0.86f);
    });

    // The red stone hat.
    size_t first = mesh.Faces().size();
    // The hat starts at 0.78, a little below the head's top at 0.8, so the two overlap. It sits
    // 0.03 towards the back, as the face looks along +x.
    mesh.Lathe({{0.0f, 0.78f}, {0.24f, 0.78f}, {0.25f, 0.9f}, {0.22f, 0.98f}, {0.0f, 0.98f}}, 20, {-0.03f, 0, 0},
               false);
    mesh.Paint(first, [](const Vec3& p) {
        float v = 0.9f + 0.1f * Hash3(p, 91);
        return Rgb(0.62f * v, 0.3f * v, 0.22f * v);
    });
    mesh.ComputeNormals();
    return mesh;
}

} // namespace assetgen
