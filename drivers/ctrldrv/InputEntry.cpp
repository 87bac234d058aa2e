// The plug-in's one export.
#include "drivers/ctrldrv/InputDriver.h"

extern "C" __attribute__((visibility("default"))) IInput* GetInterface() {
    static InputDriver driver;
    return &driver;
}
