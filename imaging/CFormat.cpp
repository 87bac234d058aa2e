/*
 * Provides what picture formats share: loading a single image by way of the frame list,
 * registration with the image loader, and a file name test.
 */
#include "imaging/CFormat.h"

#include "imaging/CImageLoader.h"

#include <cctype>
#include <cstring>

CImageData* CFormat::Load(const char* fileName)
{
    ImageFrameList* frames = LoadFrames(fileName);
    if (!frames)
        return nullptr;
    CImageData* image = frames->GetFrameCount() > 0 ? frames->TakeImage(0, 0) : nullptr;
    delete frames;
    return image;
}

void CFormat::Register()
{
    GetImageLoader()->Register(GetName(), this);
}

// Compares the last three characters, ignoring case in name only, so extension must be three
// upper-case characters. The dot is not checked.
bool CFormat::HasExtension(const char* name, const char* extension)
{
    if (!name)
        return false;
    size_t length = strlen(name);
    if (length <= 2)
        return false;
    const char* tail = name + length - 3;
    for (int i = 0; i < 3; ++i)
        if (toupper(static_cast<unsigned char>(tail[i])) != extension[i])
            return false;
    return true;
}
