// A mesh being modelled by the generator: vertices, and triangles that carry
// their own corner normals, colours and texture coordinates, as the mesh
// file stores them. Faces wind so that (p1 - p0) x (p2 - p0) points outward.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace assetgen {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
Vec3 Cross(Vec3 a, Vec3 b);
float Dot(Vec3 a, Vec3 b);
float Length(Vec3 a);
Vec3 Normalized(Vec3 a);

struct GenFace {
    uint32_t index[3] = {0, 1, 2};
    Vec3 normal[3];
    uint32_t colour[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    float u[3] = {0, 1, 1};
    float v[3] = {0, 0, 1};
    bool smooth = true; // corner normals from the shared vertex, else the face's own
};

using ColourAt = std::function<uint32_t(const Vec3&)>;

class GenMesh {
public:
    uint32_t AddVertex(Vec3 p);
    // Adds a triangle; returns its index. Degenerate triangles are dropped (-1).
    int AddFace(uint32_t a, uint32_t b, uint32_t c, bool smooth);
    void SetFaceUV(int face, float u0, float v0, float u1, float v1, float u2, float v2);

    // Surface of revolution about the vertical axis through centre: the profile
    // runs from bottom to top as (radius, height above centre) pairs; rings of
    // radius 0 share one vertex.
    void Lathe(const std::vector<std::pair<float, float>>& profile, int segments, Vec3 centre, bool smooth);
    // A grid of rings x segments points closed around each ring; point(i, j)
    // gives the position of ring i, segment j. Rings run bottom to top and
    // segments counter-clockwise seen from above.
    void Loft(int rings, int segments, const std::function<Vec3(int, int)>& point, bool smooth);
    // Axis-aligned box, flat shaded.
    void Box(Vec3 lo, Vec3 hi);

    // Colours the corners of every face from firstFace on.
    void Paint(size_t firstFace, const ColourAt& colour);
    // Fills corner normals: smooth faces share area-weighted vertex normals.
    void ComputeNormals();
    void Transform(const std::function<Vec3(const Vec3&)>& fn, size_t firstVertex);

    const std::vector<Vec3>& Vertices() const { return m_vertices; }
    const std::vector<GenFace>& Faces() const { return m_faces; }
    std::vector<GenFace>& Faces() { return m_faces; }
    Vec3 FaceNormal(const GenFace& f) const;

private:
    std::vector<Vec3> m_vertices;
    std::vector<GenFace> m_faces;
};

// The mesh in the T3D chunk layout: vertices, faces (1-based indices,
// material 0), then per face its colours, normals and texture coordinates.
std::vector<uint8_t> EncodeT3D(const GenMesh& mesh);

// The five meshes of the game, modelled with z up for a lane one unit wide.
GenMesh MakeEggMesh();
GenMesh MakeTreeMesh();
GenMesh MakeFenceMesh();
GenMesh MakeRockMesh();
GenMesh MakeMoaiMesh();

} // namespace assetgen
