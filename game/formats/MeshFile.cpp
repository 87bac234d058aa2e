#include "game/formats/MeshFile.h"

#include "framework/Log.h"
#include "game/maths/vector3.h"
#include "imaging/CFile.h"
#include "imaging/CMemoryStream.h"
#include "imaging/ShortFile.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint16_t kMagic = 0xABCD;
constexpr uint32_t kChunkHeaderSize = 6;

enum ChunkId : uint16_t {
    kVertices = 0xA200,
    kFaces = 0xA300,
    kTextureWithName = 0xF001,
    kColors = 0xF002,
    kNormals = 0xF004,
    kTexture = 0xF006,
    kEnd = 0xFFFF,
};

// Face number (from 1) of a per-face chunk as an index into the face list,
// or null when it names no face read so far.
MeshFace* FaceOf(MeshData& mesh, uint32_t number)
{
    if (number == 0 || number > mesh.faces.size())
        return nullptr;
    return &mesh.faces[number - 1];
}

// Room for extra more records in list, bounded by what the rest of the file
// can hold. The list at least doubles when it grows: a file of many small
// chunks then costs linear time, where room for just this chunk would copy
// the whole list again at every chunk.
template <class Record>
void MakeRoom(std::vector<Record>& list, uint64_t extra, uint64_t bytesLeft, uint32_t recordSize)
{
    const uint64_t needed = list.size() + std::min<uint64_t>(extra, bytesLeft / recordSize);
    if (needed <= list.capacity())
        return;
    list.reserve(static_cast<size_t>(std::max<uint64_t>(needed, uint64_t(list.capacity()) * 2)));
}

// Records of a chunk come from within its own length: a count beyond that is
// cut to the whole records the body holds after its count. A chunk that runs
// past the end of the file is read up to there.
uint64_t RecordsInChunk(uint32_t count, uint32_t chunkLength, uint32_t recordSize)
{
    uint64_t inChunk = chunkLength >= 4 ? (chunkLength - 4) / recordSize : 0;
    return std::min<uint64_t>(count, inChunk);
}

void ReadVertices(CStream& in, MeshData& mesh, uint32_t chunkLength, uint64_t bytesLeft)
{
    const uint64_t count = RecordsInChunk(in.ReadDword(), chunkLength, 12);
    MakeRoom(mesh.vertices, count, bytesLeft, 12);
    for (uint64_t i = 0; i < count; ++i) {
        float x = in.ReadFloat();
        if (in.IsEof())
            return;
        float y = in.ReadFloat();
        float z = in.ReadFloat();
        mesh.AddVertex(x, y, z);
        if (in.IsEof())
            return;
    }
}

void ReadFaces(CStream& in, MeshData& mesh, uint32_t chunkLength, uint64_t bytesLeft)
{
    const uint64_t count = RecordsInChunk(in.ReadDword(), chunkLength, 16);
    MakeRoom(mesh.faces, count, bytesLeft, 16);
    for (uint64_t i = 0; i < count; ++i) {
        MeshFace face;
        // The file counts vertices from 1; a failed read gives 0 - 1.
        face.index[0] = in.ReadDword() - 1;
        if (in.IsEof())
            return;
        face.index[1] = in.ReadDword() - 1;
        face.index[2] = in.ReadDword() - 1;
        face.material = in.ReadDword();
        mesh.AddFace(face);
        if (in.IsEof())
            return;
    }
}

// Texture coordinates of one face: u and v per corner.
void ReadTexture(CStream& in, MeshData& mesh, uint32_t chunkLength, bool withName)
{
    uint32_t number = in.ReadDword();
    float uv[6];
    for (float& value : uv)
        value = in.ReadFloat();
    if (withName) {
        uint32_t nameLength = in.ReadDword();
        // The name is skipped, but a length beyond the chunk marks it as broken.
        if (in.IsEof() || nameLength > chunkLength || chunkLength - nameLength < 32)
            return;
    }
    MeshFace* face = FaceOf(mesh, number);
    if (face == nullptr || in.IsEof())
        return;
    for (int corner = 0; corner < 3; ++corner) {
        face->u[corner] = uv[corner * 2];
        face->v[corner] = uv[corner * 2 + 1];
    }
}

void ReadColors(CStream& in, MeshData& mesh)
{
    uint32_t number = in.ReadDword();
    uint8_t rgb[9];
    for (uint8_t& value : rgb)
        value = in.ReadByte();
    MeshFace* face = FaceOf(mesh, number);
    if (face == nullptr || in.IsEof())
        return;
    for (int corner = 0; corner < 3; ++corner)
        face->color[corner] = 0xFF000000u | (uint32_t(rgb[corner * 3]) << 16) | (uint32_t(rgb[corner * 3 + 1]) << 8) |
                              uint32_t(rgb[corner * 3 + 2]);
}

void ReadNormals(CStream& in, MeshData& mesh)
{
    uint32_t number = in.ReadDword();
    float values[9];
    for (float& value : values)
        value = in.ReadFloat();
    MeshFace* face = FaceOf(mesh, number);
    if (face == nullptr || in.IsEof())
        return;
    for (int corner = 0; corner < 3; ++corner)
        for (int axis = 0; axis < 3; ++axis)
            face->normal[corner][axis] = values[corner * 3 + axis];
}

} // namespace

MeshData* LoadMeshStream(CStream& in, bool* endedEarly)
{
    auto* mesh = new MeshData();
    // Until the end chunk is read, the file has ended early.
    if (endedEarly)
        *endedEarly = true;
    uint64_t fileSize = in.GetSize();
    uint16_t magic = in.ReadWord();
    if (in.IsEof())
        return mesh;
    if (magic != kMagic) {
        if (endedEarly)
            *endedEarly = false;
        return mesh;
    }
    in.ReadDword();
    in.ReadDword();

    uint64_t start = 10;
    for (;;) {
        // Seek takes 32-bit offsets; files of 4 GiB and more are not read.
        if (start + kChunkHeaderSize > fileSize || start > 0x7FFFFFFF)
            break;
        in.Seek(static_cast<int64_t>(start), 0);
        uint16_t id = in.ReadWord();
        uint32_t length = in.ReadDword();
        if (in.IsEof())
            break;
        uint64_t bodyStart = start + kChunkHeaderSize;
        uint64_t bytesLeft = fileSize - bodyStart;
        switch (id) {
        case kVertices:
            ReadVertices(in, *mesh, length, bytesLeft);
            break;
        case kFaces:
            ReadFaces(in, *mesh, length, bytesLeft);
            break;
        case kTextureWithName:
            ReadTexture(in, *mesh, length, true);
            break;
        case kTexture:
            ReadTexture(in, *mesh, length, false);
            break;
        case kColors:
            ReadColors(in, *mesh);
            break;
        case kNormals:
            ReadNormals(in, *mesh);
            break;
        default:
            break;
        }
        if (id == kEnd) {
            if (endedEarly)
                *endedEarly = false;
            break;
        }
        start = bodyStart + length;
    }
    return mesh;
}

MeshData* LoadMeshFile(const char* path)
{
    CFile file;
    if (path == nullptr || !file.Open(path, CFile::ModeRead))
        return nullptr;
    // One read of the whole file: the chunk walk then costs no system call
    // per value.
    uint64_t size = file.GetSize();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0)
        bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(size)));
    file.Close();
    CMemoryStream stream(bytes.data(), bytes.size());
    bool endedEarly = false;
    MeshData* mesh = LoadMeshStream(stream, &endedEarly);
    if (endedEarly)
        ReportShortFile("LoadMeshFile", path);
    return mesh;
}

void ComputeFaceNormals(MeshData& mesh, bool flip)
{
    const size_t count = mesh.vertices.size();
    for (MeshFace& face : mesh.faces) {
        if (face.index[0] >= count || face.index[1] >= count || face.index[2] >= count) {
            Log("Vertex Index out of bounds %d,%d,%d > %d", static_cast<int>(face.index[0]),
                static_cast<int>(face.index[1]), static_cast<int>(face.index[2]), static_cast<int>(count));
            continue;
        }
        auto at = [&](uint32_t i) {
            const MeshVertex& v = mesh.vertices[i];
            return vector3(v.x, v.y, v.z);
        };
        vector3 p0 = at(face.index[0]);
        vector3 n = (p0 - at(face.index[1])).cross(p0 - at(face.index[2])).normalized();
        if (flip)
            n = -n;
        for (auto& corner : face.normal) {
            corner[0] = n.x;
            corner[1] = n.y;
            corner[2] = n.z;
        }
    }
}
