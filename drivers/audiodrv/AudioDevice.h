// The sound plug-in's output device: 16-bit interleaved stereo pulled from a
// fill function on the device's own thread. Each system has one
// implementation (SdlAudioDevice, WaveOutAudioDevice); the driver and its
// mixer are the same on all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class AudioDevice {
public:
    // Writes frames stereo frames into out. Runs on the device's thread with
    // the device locked.
    using Fill = void (*)(void* user, int16_t* out, size_t frames);

    virtual ~AudioDevice() = default;
    // Opens the default output near rate frames per second and starts
    // pulling from fill. False, with a diagnostic line, when there is none.
    virtual bool Open(int rate, Fill fill, void* user) = 0;
    // Stops pulling; fill is not called again once this returns.
    virtual void Close() = 0;
    // The rate the device really plays at (0 while closed).
    virtual int Rate() const = 0;
    // What plays the sound, for the log.
    virtual const char* Name() const = 0;
    // Holds the device's thread off the fill function.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// The system's device, not yet opened.
std::unique_ptr<AudioDevice> CreateAudioDevice();
