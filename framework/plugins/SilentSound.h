/// @file
/// The sound the application uses when no sound library could be loaded:
/// every operation does nothing and succeeds, LoadSound hands out 0. It is
/// never registered as a service.
#pragma once

#include "framework/plugins/ISound.h"

/// The sound the application uses when no sound library could be loaded: every operation does nothing and succeeds. The
/// application owns it; it is never registered as a service.
class SilentSound : public ISound {
public:
    bool Init(IEnvironment*, HWND, int) override { return true; }
    bool Shutdown() override { return true; }
    int32_t LoadSound(const char*, int, int) override { return 0; }
    bool Play(int32_t, int) override { return true; }
    bool PlayLooped(int32_t) override { return true; }
    bool Stop(int32_t) override { return true; }
    bool StopAll() override { return true; }
    bool SetFrequency(int32_t, int) override { return true; }
};

/// The one silent sound of the process, made on first use, destroyed at exit.
SilentSound* GetSilentSound();
