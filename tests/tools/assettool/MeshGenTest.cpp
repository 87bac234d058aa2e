/*
 * Checks the generated meshes as geometry, without writing or loading a file. A table gives each
 * model's maker and its size limits, and two tests walk through it: one measures the bounding box,
 * the other the winding, normals, colours and texture coordinates. A plain box with known
 * dimensions then tests the building code and the volume helper together.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/assettool/generate/GenMesh.h"

using namespace assetgen;

namespace {

// Starts inside out, so the first vertex sets both corners. A mesh without vertices keeps these
// values.
struct Bounds {
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};

Bounds BoundsOf(const GenMesh& m)
{
    Bounds b;
    for (const Vec3& p : m.Vertices()) {
        b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
        b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
    }
    return b;
}

// Six times the enclosed volume: positive when the faces wind outward.
float SignedVolume(const GenMesh& m)
{
    float v = 0;
    for (const GenFace& f : m.Faces())
        v += Dot(m.Vertices()[f.index[0]], Cross(m.Vertices()[f.index[1]], m.Vertices()[f.index[2]]));
    // Each term is six times the signed volume of the tetrahedron between the origin and one face,
    // so this division leaves the volume itself.
    return v / 6.0f;
}

struct MeshCase {
    const char* name;
    GenMesh (*make)();
    float lift;     // how far the game raises the model
    float minWidth; // smallest extent across x or y
    float maxWidth; // largest extent across x or y
    float minTop;   // top above the road at least
};

const MeshCase kMeshes[] = {
    {"egg", MakeEggMesh, 0.4f, 0.4f, 0.6f, 0.6f},       {"tree", MakeTreeMesh, 0.6f, 0.7f, 1.0f, 1.1f},
    {"fence", MakeFenceMesh, 0.3f, 0.08f, 1.0f, 0.45f}, {"rock", MakeRockMesh, 0.0f, 0.5f, 1.0f, 0.3f},
    {"moai", MakeMoaiMesh, 1.2f, 0.5f, 1.0f, 1.9f},
};

} // namespace

TEST(GeneratedMeshes, SitOnTheRoadAndFitTheirLane)
{
    for (const MeshCase& c : kMeshes) {
        SCOPED_TRACE(c.name);
        GenMesh m = c.make();
        ASSERT_GT(m.Faces().size(), 20u);
        Bounds b = BoundsOf(m);
        float w = b.hi.x - b.lo.x, d = b.hi.y - b.lo.y;
        EXPECT_GE(std::min(w, d), c.minWidth);
        EXPECT_LE(std::max(w, d), c.maxWidth + 1e-4f);
        // Lifted by the game, the lowest point touches the road or nearly so.
        EXPECT_NEAR(b.lo.z + c.lift, 0.0f, 0.06f);
        // For the egg, 0.6 with a lift of 0.4 means the mesh must reach at least z = 0.2.
        EXPECT_GE(b.hi.z + c.lift, c.minTop);
    }
}

TEST(GeneratedMeshes, FacesWindOutwardWithMatchingNormals)
{
    for (const MeshCase& c : kMeshes) {
        SCOPED_TRACE(c.name);
        GenMesh m = c.make();
        EXPECT_GT(SignedVolume(m), 0.0f);
        // Counts corners, not faces, hence the comparison with three times the face count below.
        size_t facing = 0;
        for (const GenFace& f : m.Faces()) {
            Vec3 n = m.FaceNormal(f);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(Length(f.normal[k]), 1.0f, 1e-3f);
                if (Dot(n, f.normal[k]) > 0.0f)
                    ++facing;
                EXPECT_EQ(f.colour[k] >> 24, 0xFFu);
                EXPECT_TRUE(f.u[k] >= 0.0f && f.u[k] <= 1.0f && f.v[k] >= 0.0f && f.v[k] <= 1.0f);
            }
        }
        EXPECT_EQ(facing, m.Faces().size() * 3);
    }
}

TEST(GeneratedMeshes, BoxWindsOutwardOnEverySide)
{
    GenMesh m;
    m.Box({-1, -2, -3}, {1, 2, 3});
    m.ComputeNormals();
    ASSERT_EQ(m.Faces().size(), 12u);
    // The box measures 2 by 4 by 6, so its volume is 48; a single flipped side would lower the
    // sum.
    EXPECT_NEAR(SignedVolume(m), 2.0f * 4.0f * 6.0f, 1e-3f);
    for (const GenFace& f : m.Faces()) {
        // The box surrounds the origin, so the vector to a face's centre points outward.
        Vec3 centre = (m.Vertices()[f.index[0]] + m.Vertices()[f.index[1]] + m.Vertices()[f.index[2]]) * (1.0f / 3.0f);
        EXPECT_GT(Dot(m.FaceNormal(f), centre), 0.0f);
    }
}
