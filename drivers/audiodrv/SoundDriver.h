// The sound plug-in: ISound on the system's audio device fed by AudioMixer. The
// loudness follows the application's console variable "volume" (0..100),
// read whenever a sound starts or changes its rate.
#pragma once

#include "drivers/audiodrv/AudioDevice.h"
#include "drivers/audiodrv/AudioMixer.h"
#include "framework/plugins/ISound.h"

#include <cstdint>
#include <memory>

class SoundDriver : public ISound {
public:
    SoundDriver() = default;
    ~SoundDriver() override;

    bool Init(IEnvironment* environment, HWND window, int bitsPerSample) override;
    bool Shutdown() override;
    int32_t LoadSound(const char* path, int flags, int voices) override;
    bool Play(int32_t sound, int flags) override;
    bool PlayLooped(int32_t sound) override;
    bool Stop(int32_t sound) override;
    bool StopAll() override;
    bool SetFrequency(int32_t sound, int hertz) override;

    // For tests: voices still sounding and output frames mixed so far.
    size_t ActiveVoices();
    uint64_t FramesMixed();
    bool HasDevice() const { return m_device != nullptr; }
    int Volume() const { return m_mixer.Volume(); }

private:
    static void Fill(void* self, int16_t* out, size_t frames);
    void Lock();
    void Unlock();
    // Takes the volume from the application's variables (under the lock).
    void ApplyVolume();

    AudioMixer m_mixer;
    IEnvironment* m_environment = nullptr;
    std::unique_ptr<AudioDevice> m_device;
    uint64_t m_framesMixed = 0;
};
