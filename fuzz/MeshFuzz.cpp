// Mesh reader on arbitrary bytes; the normals pass walks every face index.
#include "game/formats/MeshFile.h"
#include "imaging/CMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemoryStream stream(data, size);
    std::unique_ptr<MeshData> mesh(LoadMeshStream(stream));
    if (mesh->faces.size() > size || mesh->vertices.size() > size)
        __builtin_trap();
    ComputeFaceNormals(*mesh, false);
    mesh->ComputeBounds();
    return 0;
}
