// The plug-in's one export.
#include "drivers/gfxdrv/GfxDriver.h"

extern "C" __attribute__((visibility("default"))) IRenderer* GetInterface() {
    static GfxDriver driver;
    return &driver;
}
