#include "fuzz/PictureFuzz.h"
#include "imaging/CFile.h"

// The palette block as the IGF reader meets it: at some offset of a file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const FuzzScratch scratch(".pal");
    if (!FuzzWrite(scratch.Path(), data + 1, size - 1))
        return 0;
    CFile file;
    if (!file.Open(scratch.Path().c_str(), CFile::ModeRead))
        return 0;
    file.Seek(data[0], 0);
    CPalette palette;
    if (!palette.LoadAt(file.GetHandle()) || palette.GetCount() != 256)
        __builtin_trap();
    // Read back through the conversions that use it.
    CImageData image;
    image.Create(16, 16, Index8);
    for (int i = 0; i < 256; ++i)
        image.GetData()[i] = uint8_t(i);
    image.SetPalette(new CPalette(palette));
    image.ConvertSelfTo(R8G8B8);
    return 0;
}
