// The plug-in's two exports: its object and what kind of plug-in it is.
#include "drivers/glgfxdrv/GlDriver.h"
#include "framework/plugins/PluginKind.h"

extern "C" __attribute__((visibility("default"))) IRenderer* GetInterface()
{
    static GlDriver driver;
    return &driver;
}

VARNEK_PLUGIN_KIND(kRendererPluginKind)
