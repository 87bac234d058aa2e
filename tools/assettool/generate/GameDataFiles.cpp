// Writing the generated data folder: bytes as they are, pictures through the
// image loader's handler for the file's extension.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "framework/Log.h"
#include "imaging/CFile.h"
#include "imaging/CImageData.h"
#include "imaging/CImageLoader.h"
#include "platform/Win32Types.h"
#include "tools/assettool/generate/GameData.h"

namespace assetgen {

namespace {

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // An empty vector still creates the file and counts as success without a Write call.
    CFile file;
    if (!file.Open(path.c_str(), CFile::ModeWrite)) {
        LogError("assettool generate: cannot create %s", path.c_str());
        return false;
    }
    // A short write counts as a failure, not just an outright error.
    bool ok = bytes.empty() ||
              file.Write(bytes.data(), static_cast<int32_t>(bytes.size())) == static_cast<int32_t>(bytes.size());
    // Closed on both outcomes, before the result is reported.
    file.Close();
    if (!ok)
        LogError("assettool generate: cannot write %s", path.c_str());
    return ok;
}

// The picture as a pixel buffer: A8R8G8B8 keeps the alpha, R8G8B8 drops it.
bool ToImageData(const Raster& picture, bool withAlpha, CImageData& image)
{
    if (!image.Create(picture.Width(), picture.Height(), withAlpha ? A8R8G8B8 : R8G8B8))
        return false;
    for (int y = 0; y < picture.Height(); ++y) {
        // Rows are addressed through GetRow, so their spacing in the 24-bit format is left to
        // CImageData.
        BYTE* row = image.GetRow(y);
        for (int x = 0; x < picture.Width(); ++x) {
            uint32_t px = picture.Get(x, y);
            if (withAlpha) {
                std::memcpy(row + x * 4, &px, 4); // little-endian word: blue, green, red, alpha
            } else {
                // The low byte of the pixel is blue: 0xFF112233 is stored as 33 22 11, and its
                // alpha is left out.
                row[x * 3 + 0] = static_cast<BYTE>(px);
                row[x * 3 + 1] = static_cast<BYTE>(px >> 8);
                row[x * 3 + 2] = static_cast<BYTE>(px >> 16);
            }
        }
    }
    return true;
}

bool WritePicture(const std::string& path, const GeneratedFile& file)
{
    // The extension alone selects the writer; the kind is used below just to decide whether alpha
    // is kept. TgaOpaque and IgfOpaque therefore take the same path through ToImageData.
    CFormat* handler = GetImageLoader()->FindFormatByExtension(path.c_str());
    if (!handler) {
        LogError("assettool generate: no picture writer for %s", path.c_str());
        return false;
    }
    CImageData image;
    // The order matters: CanSave must see the filled image, and Save runs only once the format has
    // been accepted.
    if (!ToImageData(file.picture, file.kind == FileKind::TgaWithAlpha, image) || !handler->CanSave(&image) ||
        !handler->Save(path.c_str(), &image, nullptr)) {
        LogError("assettool generate: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

} // namespace

bool WriteGameData(const std::string& folder)
{
    return WriteGameData(folder, BuildGameData());
}

bool WriteGameData(const std::string& folder, const std::vector<GeneratedFile>& files)
{
    std::error_code error;
    // With an error_code, file system failures are returned and not thrown, and a folder that
    // already exists is no error. Without the folder no file could be created, so a failure ends
    // the call here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        LogError("assettool generate: cannot create the folder %s", folder.c_str());
        return false;
    }
    // A file that fails does not keep the others from being written.
    bool all = true;
    for (const GeneratedFile& file : files) {
        std::string path = folder + "/" + file.name;
        // The outcome is folded into one flag; the function that failed has already logged the
        // file's path.
        if (!(file.kind == FileKind::Bytes ? WriteBytes(path, file.bytes) : WritePicture(path, file)))
            all = false;
    }
    return all;
}

} // namespace assetgen
