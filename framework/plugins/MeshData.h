/// @file
/// Mesh records shared by the mesh loader and the renderer plug-in. The
/// vertex and face records have the exact sizes and offsets the renderer
/// reads.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <vector>

/// One vertex of a mesh as the renderer reads it: a fixed 16-byte record.
struct MeshVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t reserved = 0;
};

/// One face of a mesh as the renderer reads it: a fixed 100-byte record.
struct MeshFace {
    float normal[3][3] = {}; ///< per corner: x, y, z
    uint32_t index[3] = {0, 1, 2}; ///< 0-based vertex numbers
    int32_t reserved[3] = {-1, -1, -1};
    uint32_t color[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}; ///< ARGB
    uint32_t material = 0;
    float u[3] = {0.0f, 1.0f, 1.0f};
    float v[3] = {0.0f, 0.0f, 1.0f};
};

static_assert(sizeof(MeshVertex) == 16, "MeshVertex is 16 bytes");
static_assert(sizeof(MeshFace) == 100, "MeshFace is 100 bytes");
static_assert(offsetof(MeshFace, index) == 36 && offsetof(MeshFace, reserved) == 48 &&
                  offsetof(MeshFace, color) == 60 && offsetof(MeshFace, material) == 72 &&
                  offsetof(MeshFace, u) == 76 && offsetof(MeshFace, v) == 88,
              "MeshFace field offsets");

/// The box around a mesh's vertices; a plain value.
struct BoundingBox {
    float min[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    float corner[8][3] = {};
    bool valid = false;

    void Include(float x, float y, float z)
    {
        const float p[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            if (p[i] < min[i])
                min[i] = p[i];
            if (p[i] > max[i])
                max[i] = p[i];
        }
        valid = true;
        // Corner k takes max on axis i when bit i of k is set.
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 3; ++i)
                corner[k][i] = (k >> i) & 1 ? max[i] : min[i];
    }
};

/// A mesh in memory, handed to the renderer's CreateMesh. The caller owns it and may discard it once the renderer has
/// made its device mesh.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<MeshFace> faces;
    BoundingBox bounds;

    uint32_t AddVertex(float x, float y, float z)
    {
        MeshVertex vertex;
        vertex.x = x;
        vertex.y = y;
        vertex.z = z;
        vertices.push_back(vertex);
        return static_cast<uint32_t>(vertices.size() - 1);
    }

    uint32_t AddFace(const MeshFace& face)
    {
        faces.push_back(face);
        return static_cast<uint32_t>(faces.size() - 1);
    }

    /// Box around every vertex; stays invalid when there are none.
    void ComputeBounds()
    {
        bounds = BoundingBox();
        for (const MeshVertex& vertex : vertices)
            bounds.Include(vertex.x, vertex.y, vertex.z);
    }
};
