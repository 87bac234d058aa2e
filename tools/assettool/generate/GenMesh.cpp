/*
 * Builds triangle meshes in memory and packs them into a chunked binary format. Shapes append to
 * one shared vertex list and one face list, and faces refer to vertices by index, while UVs,
 * colours and normals belong to each face corner. Transform and Paint work on the positions as
 * they stand at the call, so their order matters. ComputeNormals must come after the last change
 * to the geometry and before EncodeT3D, which writes the stored normals as they are.
 */
#include "tools/assettool/generate/GenMesh.h"

#include <cmath>
#include <cstring>

namespace assetgen {

Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(Vec3 a)
{
    return std::sqrt(Dot(a, a));
}
// A zero vector comes back unchanged instead of being divided by zero; ComputeNormals relies on
// this.
Vec3 Normalized(Vec3 a)
{
    float l = Length(a);
    return l > 0.0f ? a * (1.0f / l) : a;
}

uint32_t GenMesh::AddVertex(Vec3 p)
{
    m_vertices.push_back(p);
    return static_cast<uint32_t>(m_vertices.size() - 1);
}

// Returns the new face's index, or -1 if two corners coincide or the cross product, twice the
// triangle's area, is nearly zero. The corner order sets the facing: the normal points to the side
// from which a, b, c run counter-clockwise. All three vertices must already exist.
int GenMesh::AddFace(uint32_t a, uint32_t b, uint32_t c, bool smooth)
{
    if (a == b || b == c || a == c)
        return -1;
    Vec3 n = Cross(m_vertices[b] - m_vertices[a], m_vertices[c] - m_vertices[a]);
    if (Length(n) < 1e-9f)
        return -1;
    GenFace f;
    f.index[0] = a;
    f.index[1] = b;
    f.index[2] = c;
    f.smooth = smooth;
    m_faces.push_back(f);
    return static_cast<int>(m_faces.size() - 1);
}

// Accepts the -1 of a rejected face and does nothing, so that AddFace's result can be passed
// straight in.
void GenMesh::SetFaceUV(int face, float u0, float v0, float u1, float v1, float u2, float v2)
{
    if (face < 0)
        return;
    GenFace& f = m_faces[face];
    f.u[0] = u0;
    f.v[0] = v0;
    f.u[1] = u1;
    f.v[1] = v1;
    f.u[2] = u2;
    f.v[2] = v2;
}

// Turns (radius, height) pairs around the z axis through centre. A profile that runs upwards in z
// gives outward normals; one that runs downwards turns the surface inside out. A radius of 0
// closes the shape in a point.
void GenMesh::Lathe(const std::vector<std::pair<float, float>>& profile, int segments, Vec3 centre, bool smooth)
{
    Loft(
        static_cast<int>(profile.size()), segments,
        [&](int i, int j) {
            float a = 6.2831853f * j / segments;
            float r = profile[i].first;
            return Vec3{centre.x + r * std::cos(a), centre.y + r * std::sin(a), centre.z + profile[i].second};
        },
        smooth);
}

// Joins neighbouring rings with two triangles per segment. The callback is called more than once
// for the same i and j, so it must give the same point each time.
void GenMesh::Loft(int rings, int segments, const std::function<Vec3(int, int)>& point, bool smooth)
{
    std::vector<std::vector<uint32_t>> ids(rings);
    for (int i = 0; i < rings; ++i) {
        Vec3 first = point(i, 0);
        bool collapsed = true;
        for (int j = 1; j < segments; ++j)
            if (Length(point(i, j) - first) > 1e-6f)
                collapsed = false;
        // A ring shrunk to a point uses one vertex for every segment. One triangle of each
        // adjoining quad then repeats an index and AddFace drops it, leaving a clean fan.
        if (collapsed) {
            ids[i].assign(segments, AddVertex(first));
        } else {
            for (int j = 0; j < segments; ++j)
                ids[i].push_back(AddVertex(point(i, j)));
        }
    }
    for (int i = 0; i + 1 < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // The last segment wraps to vertex 0 while its u1 still reaches 1. With 8 segments, j
            // = 7 joins vertices 7 and 0 with u from 0.875 to 1, so the seam needs no second
            // vertex.
            int jn = (j + 1) % segments;
            uint32_t a = ids[i][j], b = ids[i][jn], c = ids[i + 1][jn], d = ids[i + 1][j];
            float u0 = static_cast<float>(j) / segments, u1 = static_cast<float>(j + 1) / segments;
            float v0 = 1.0f - static_cast<float>(i) / (rings - 1), v1 = 1.0f - static_cast<float>(i + 1) / (rings - 1);
            SetFaceUV(AddFace(a, b, c, smooth), u0, v0, u1, v0, u1, v1);
            SetFaceUV(AddFace(a, c, d, smooth), u0, v0, u1, v1, u0, v1);
        }
}

void GenMesh::Box(Vec3 lo, Vec3 hi)
{
    // Corners indexed by bits: 1 = x high, 2 = y high, 4 = z high.
    uint32_t v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = AddVertex({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    // Each side's corners clockwise seen from outside.
    static const int sides[6][4] = {
        {0, 2, 6, 4}, // -x
        {1, 5, 7, 3}, // +x
        {0, 4, 5, 1}, // -y
        {2, 3, 7, 6}, // +y
        {0, 1, 3, 2}, // -z
        {4, 6, 7, 5}, // +z
    };
    for (const auto& s : sides) {
        // Taking the corners as 0, 2, 1 and 0, 3, 2 reverses the table's clockwise order, so the
        // normals point outwards as long as lo is below hi on each axis.
        SetFaceUV(AddFace(v[s[0]], v[s[2]], v[s[1]], false), 0, 1, 1, 0, 1, 1);
        SetFaceUV(AddFace(v[s[0]], v[s[3]], v[s[2]], false), 0, 1, 0, 0, 1, 0);
    }
}

Vec3 GenMesh::FaceNormal(const GenFace& f) const
{
    const Vec3& p0 = m_vertices[f.index[0]];
    return Normalized(Cross(m_vertices[f.index[1]] - p0, m_vertices[f.index[2]] - p0));
}

// Recolours from firstFace to the end of the list; a face count noted before adding a part limits
// the paint to that part and whatever follows it.
void GenMesh::Paint(size_t firstFace, const ColourAt& colour)
{
    for (size_t i = firstFace; i < m_faces.size(); ++i)
        for (int k = 0; k < 3; ++k)
            m_faces[i].colour[k] = colour(m_vertices[m_faces[i].index[k]]);
}

// Sums the smooth faces' normals at each vertex first, then sets every corner. Flat faces add
// nothing to the sums.
void GenMesh::ComputeNormals()
{
    std::vector<Vec3> shared(m_vertices.size());
    for (const GenFace& f : m_faces) {
        if (!f.smooth)
            continue;
        const Vec3& p0 = m_vertices[f.index[0]];
        Vec3 weighted = Cross(m_vertices[f.index[1]] - p0, m_vertices[f.index[2]] - p0); // area-weighted
        for (uint32_t idx : f.index)
            shared[idx] = shared[idx] + weighted;
    }
    for (GenFace& f : m_faces) {
        Vec3 own = FaceNormal(f);
        for (int k = 0; k < 3; ++k) {
            // If the sum cancels to zero, the dot product is 0 and the test below picks the face's
            // own normal. The limit 0.2 is an angle of about 78 degrees.
            Vec3 n = f.smooth ? Normalized(shared[f.index[k]]) : own;
            // A vertex shared across a sharp fold can average to a normal that
            // faces away from this face; the face's own normal is better there.
            if (Dot(n, own) < 0.2f)
                n = own;
            f.normal[k] = n;
        }
    }
}

// A mapping that mirrors the shape also reverses the facing of its triangles.
void GenMesh::Transform(const std::function<Vec3(const Vec3&)>& fn, size_t firstVertex)
{
    for (size_t i = firstVertex; i < m_vertices.size(); ++i)
        m_vertices[i] = fn(m_vertices[i]);
}

namespace {

class ByteWriter {
public:
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void Raw(const void* p, size_t n)
    {
        // The file is little-endian, as is every machine we build for.
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    // Returns the offset of a placeholder length for EndChunk to fill in; an offset stays valid
    // when the buffer grows, unlike a pointer.
    size_t BeginChunk(uint16_t id)
    {
        U16(id);
        size_t at = m_bytes.size();
        U32(0);
        return at;
    }
    // The length counts only the payload, without the id and the length field: a 0xF006 chunk
    // below stores 4 + 6 * 4 = 28.
    void EndChunk(size_t lengthAt)
    {
        uint32_t length = static_cast<uint32_t>(m_bytes.size() - lengthAt - 4);
        std::memcpy(&m_bytes[lengthAt], &length, 4);
    }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace

std::vector<uint8_t> EncodeT3D(const GenMesh& mesh)
{
    ByteWriter w;
    w.U16(0xABCD);
    w.U32(static_cast<uint32_t>(mesh.Vertices().size()));
    w.U32(static_cast<uint32_t>(mesh.Faces().size()));

    size_t c = w.BeginChunk(0xA200);
    w.U32(static_cast<uint32_t>(mesh.Vertices().size()));
    for (const Vec3& p : mesh.Vertices()) {
        w.F32(p.x);
        w.F32(p.y);
        w.F32(p.z);
    }
    w.EndChunk(c);

    c = w.BeginChunk(0xA300);
    w.U32(static_cast<uint32_t>(mesh.Faces().size()));
    for (const GenFace& f : mesh.Faces()) {
        // Indices in the file count from 1, so the 0 written after them matches no vertex.
        for (uint32_t idx : f.index)
            w.U32(idx + 1);
        w.U32(0);
    }
    w.EndChunk(c);

    // Numbers the faces from 1 in the order of the 0xA300 chunk, which ties each colour, normal
    // and UV record to its face.
    uint32_t number = 1;
    for (const GenFace& f : mesh.Faces()) {
        c = w.BeginChunk(0xF002);
        w.U32(number);
        for (uint32_t argb : f.colour) {
            w.U8(static_cast<uint8_t>(argb >> 16));
            w.U8(static_cast<uint8_t>(argb >> 8));
            w.U8(static_cast<uint8_t>(argb));
        }
        w.EndChunk(c);

        c = w.BeginChunk(0xF004);
        w.U32(number);
        for (const Vec3& n : f.normal) {
            w.F32(n.x);
            w.F32(n.y);
            w.F32(n.z);
        }
        w.EndChunk(c);

        c = w.BeginChunk(0xF006);
        w.U32(number);
        for (int k = 0; k < 3; ++k) {
            w.F32(f.u[k]);
            w.F32(f.v[k]);
        }
        w.EndChunk(c);
        ++number;
    }

    c = w.BeginChunk(0xFFFF);
    w.EndChunk(c);
    return w.Take();
}

} // namespace assetgen
