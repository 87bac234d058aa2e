// The renderer's bitmap fonts on arbitrary bytes: after the first eight
// bytes the input is the font picture, an IGF file as the game's big font
// is; the first eight place the text anywhere in the int range.
#include "drivers/gfxdrv/GfxDriver.h"
#include "framework/IEnvironment.h"
#include "fuzz/PictureFuzz.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8 + 14)
        return 0;
    int32_t x, y;
    memcpy(&x, data, 4);
    memcpy(&y, data + 4, 4);
    // Large pictures only cost time here: the IGF target reads them.
    const uint8_t* igf = data + 8;
    if ((igf[6] | igf[7] << 8) * int64_t(igf[8] | igf[9] << 8) > (1 << 16))
        return 0;
    const FuzzScratch scratch(".igf");
    if (!FuzzWrite(scratch.Path(), igf, size - 8))
        return 0;
    static GfxDriver driver;
    if (!driver.Init(64, 48, 16, nullptr, 0, GetEnvironment()))
        return 0;
    IFont* font = (x & 1) ? driver.LoadFontImage(scratch.Path().c_str(), 0xFFFF00FF)
                          : driver.LoadFont(scratch.Path().c_str(), 0x22, 0xFF000000);
    if (font) {
        const std::string text = "GET READY\nROAD 1 WON! \x7e\x7f\x80\x1f";
        driver.DrawText(font, x, y, &text, 0xFFFFFFFF, 0);
        driver.DrawTextEx(font, x, y, &text, 0xFFFFFFFF, 0xFF808080, 0xFF000000, 0, 0, 0, 0);
        if (font->TextWidth(text) < 0 || font->TextHeight(text) < 0)
            __builtin_trap();
    }
    driver.Shutdown();
    return 0;
}
