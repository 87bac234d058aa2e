/*
 * Runs arbitrary bytes through the shared picture body as a PNG file.
 */
#include "fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzPicture("PNG Image", ".png", data, size);
}
