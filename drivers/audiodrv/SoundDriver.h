// The sound plug-in: ISound on an SDL audio device fed by AudioMixer. The
// loudness follows the application's console variable "volume" (0..100),
// read whenever a sound starts or changes its rate.
#pragma once

#include "drivers/audiodrv/AudioMixer.h"
#include "framework/plugins/ISound.h"

#include <cstdint>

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
    bool HasDevice() const { return m_device != 0; }
    int Volume() const { return m_mixer.Volume(); }

private:
    static void Callback(void* self, uint8_t* stream, int length);
    void Lock();
    void Unlock();
    // Takes the volume from the application's variables (under the lock).
    void ApplyVolume();

    AudioMixer m_mixer;
    IEnvironment* m_environment = nullptr;
    uint32_t m_device = 0;
    bool m_audioInitialised = false;
    uint64_t m_framesMixed = 0;
};
