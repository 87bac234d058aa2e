// The plug-in's one export.
#include "drivers/audiodrv/SoundDriver.h"

extern "C" __attribute__((visibility("default"))) ISound* GetInterface() {
    static SoundDriver driver;
    return &driver;
}
