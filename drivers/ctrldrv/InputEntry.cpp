// The plug-in's two exports: its object and what kind of plug-in it is.
#include "drivers/ctrldrv/InputDriver.h"
#include "framework/plugins/PluginKind.h"

extern "C" __attribute__((visibility("default"))) IInput* GetInterface()
{
    static InputDriver driver;
    return &driver;
}

VARNEK_PLUGIN_KIND(kInputPluginKind)
