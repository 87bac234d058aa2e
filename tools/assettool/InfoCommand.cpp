/*
 * Tells what sort of asset each given file is and prints one line for it, as text or as JSON.
 * RunInfo separates the --json flag from the paths; for a path, Describe reads up to 16 leading
 * bytes, runs the probes in kReaders and calls the describe function beside the first one that
 * accepts. That function fills an AssetInfo whose values are already JSON text, so AsJson and
 * AsText only join strings. A file that fails puts a message on stderr and does not stop the files
 * after it.
 */
#include "tools/assettool/InfoCommand.h"
#include "tools/assettool/Commands.h"
#include "tools/assettool/Json.h"
#include "tools/assettool/PictureCommands.h"

#include "game/formats/MeshFile.h"
#include "game/formats/ScoreTable.h"
#include "imaging/CFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool StartsWith(const std::vector<uint8_t>& head, std::initializer_list<uint8_t> magic)
{
    // A head shorter than the magic is refused before anything is indexed, so the loop cannot run
    // past a very small file.
    if (head.size() < magic.size())
        return false;
    size_t i = 0;
    for (uint8_t b : magic)
        if (head[i++] != b)
            return false;
    return true;
}

bool IsMesh(const std::vector<uint8_t>& head, const std::string&)
{
    // These two bytes are the 16-bit value 0xABCD stored low byte first.
    return StartsWith(head, {0xCD, 0xAB});
}

bool DescribeMesh(const std::string& path, AssetInfo& info, std::string& error)
{
    std::unique_ptr<MeshData> mesh(LoadMeshFile(path.c_str()));
    if (!mesh) {
        error = "cannot open";
        return false;
    }
    // Must run before the bounds are read below, so that they describe the vertices just loaded.
    mesh->ComputeBounds();
    info.kind = "mesh";
    info.Add("vertices", JsonNumber(static_cast<int64_t>(mesh->vertices.size())));
    info.Add("faces", JsonNumber(static_cast<int64_t>(mesh->faces.size())));
    if (!mesh->bounds.valid) {
        info.Add("bounds", "null");
    } else {
        const BoundingBox& b = mesh->bounds;
        std::string bounds = "[";
        // The array lists the minimum of the three axes first, then the maximum.
        const float values[6] = {b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]};
        for (int i = 0; i < 6; ++i)
            bounds += (i > 0 ? "," : "") + JsonNumber(static_cast<double>(values[i]));
        info.Add("bounds", bounds + "]");
    }
    return true;
}

bool IsScores(const std::vector<uint8_t>& head, const std::string&)
{
    return StartsWith(head, {0xCD, 0xCD, 0xCD, 0xCD});
}

bool DescribeScores(const std::string& path, AssetInfo& info, std::string& error)
{
    ScoreTable table;
    if (!table.Load(path.c_str())) {
        error = "cannot read the score table";
        return false;
    }
    info.kind = "scores";
    info.Add("layout", JsonString("open"));
    std::string entries = "[";
    bool first = true;
    for (const ScoreEntry& entry : table.Entries()) {
        entries += first ? "" : ",";
        first = false;
        // A plain int would be ambiguous between the double and int64_t overloads of JsonNumber;
        // the braces select the integer one and reject a narrowing conversion.
        entries += "{\"name\":" + JsonString(entry.name) + ",\"score\":" + JsonNumber(int64_t{entry.score}) +
                   ",\"blob\":" + JsonBytes(entry.blob) + "}";
    }
    info.Add("entries", entries + "]");
    return true;
}

// Readers in probing order; the first whose probe accepts a file describes it.
const InfoReader kReaders[] = {
    {IsMesh, DescribeMesh},
    {IsScores, DescribeScores},
    {IsPicture, DescribePicture},
};

bool ReadHead(const std::string& path, std::vector<uint8_t>& head)
{
    CFile file;
    if (!file.Open(path.c_str(), CFile::ModeRead))
        return false;
    head.resize(16);
    // Shrinks head to the bytes that were read: a 5-byte file leaves 5 and an empty file leaves
    // none.
    head.resize(file.Read(head.data(), static_cast<uint32_t>(head.size())));
    return true;
}

bool Describe(const std::string& path, AssetInfo& info, std::string& error)
{
    std::vector<uint8_t> head;
    if (!ReadHead(path, head)) {
        error = "cannot open";
        return false;
    }
    // The two magic tests come before the picture probe, which ignores the head. Once a probe
    // accepts, the answer of its describe function is final; a failure there does not try the next
    // reader.
    for (const InfoReader& reader : kReaders)
        if (reader.probe(head, path))
            return reader.describe(path, info, error);
    error = "unknown file format";
    return false;
}

std::string AsJson(const AssetInfo& info)
{
    std::string out = "{\"kind\":" + JsonString(info.kind);
    // Values go in unquoted because the describe functions already wrote them as JSON; escaping
    // them again would turn numbers into strings.
    for (const auto& field : info.fields)
        out += "," + JsonString(field.first) + ":" + field.second;
    return out + "}";
}

std::string AsText(const std::string& path, const AssetInfo& info)
{
    std::string out = path + ": " + info.kind;
    for (const auto& field : info.fields)
        out += ", " + field.first + " " + field.second;
    return out;
}

} // namespace

int RunInfo(int argc, char** argv)
{
    bool json = false;
    std::vector<std::string> paths;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--json") == 0)
            json = true;
        else
            paths.emplace_back(argv[i]);
    }
    if (paths.empty()) {
        fprintf(stderr, "usage: assettool info [--json] FILE...\n");
        return 2;
    }
    int result = 0;
    for (const std::string& path : paths) {
        AssetInfo info;
        std::string error;
        if (!Describe(path, info, error)) {
            fprintf(stderr, "assettool: %s: %s\n", path.c_str(), error.c_str());
            // Stays 1 even when later files succeed, so the exit code tells whether some file
            // failed.
            result = 1;
            continue;
        }
        printf("%s\n", json ? AsJson(info).c_str() : AsText(path, info).c_str());
    }
    return result;
}
