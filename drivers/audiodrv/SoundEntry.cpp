// The plug-in's two exports: its object and what kind of plug-in it is.
#include "drivers/audiodrv/SoundDriver.h"
#include "framework/plugins/PluginKind.h"

extern "C" __attribute__((visibility("default"))) ISound* GetInterface()
{
    static SoundDriver driver;
    return &driver;
}

VARNEK_PLUGIN_KIND(kSoundPluginKind)
