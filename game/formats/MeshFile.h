// Reader for the game's chunked .t3d mesh files.
#pragma once

#include "framework/plugins/MeshData.h"

class CStream;

// A new mesh owned by the caller, or null when the file cannot be opened. A
// file with a wrong magic gives an empty mesh; one that ends before its end
// chunk gives what it holds and a warning.
MeshData* LoadMeshFile(const char* path);
// The same from any stream positioned at the start of the file. endedEarly,
// when given, tells whether the data ended before its end chunk.
MeshData* LoadMeshStream(CStream& stream, bool* endedEarly = nullptr);

// Sets all three corner normals of every face to the face's plane normal
// (negated when flip is set); faces with a vertex index out of range keep
// theirs and are logged.
void ComputeFaceNormals(MeshData& mesh, bool flip);
