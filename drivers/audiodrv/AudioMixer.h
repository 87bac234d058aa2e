// The sound plug-in's mixer: loaded sounds, voices playing them at each
// sound's own rate, mixed into interleaved 16-bit stereo. Not thread-aware:
// the driver locks the device around every call.
#pragma once

#include "drivers/audiodrv/WavData.h"

#include <cstdint>
#include <vector>

class AudioMixer {
public:
    static constexpr size_t kMaxVoices = 64;

    explicit AudioMixer(int outputRate = 44100) : m_outputRate(outputRate > 0 ? outputRate : 44100) {}
    void SetOutputRate(int rate) { m_outputRate = rate > 0 ? rate : m_outputRate; }
    int OutputRate() const { return m_outputRate; }

    // Returns the handle (from 1).
    int32_t Add(WavData sound);
    bool IsSound(int32_t handle) const { return handle > 0 && static_cast<size_t>(handle) <= m_sounds.size(); }
    void Clear();

    bool Play(int32_t handle, bool looped);
    bool Stop(int32_t handle);
    void StopAll();
    // Playback rate of the sound in frames per second; voices glide to it.
    bool SetFrequency(int32_t handle, int hertz);
    size_t ActiveVoices() const { return m_voices.size(); }
    bool IsLooping(int32_t handle) const;

    // The loudness of the whole mix in percent, 0 (silent) to 100 (as the
    // sounds are); values outside are taken as the nearer end.
    void SetVolume(int percent) { m_volume = percent < 0 ? 0 : (percent > 100 ? 100 : percent); }
    int Volume() const { return m_volume; }

    // Mixes frames stereo frames into out (overwriting it).
    void Mix(int16_t* out, size_t frames);

private:
    struct Sound {
        WavData wav;
        double rate = 0; // playback rate in hertz
    };
    struct Voice {
        int32_t sound = 0;
        double position = 0; // in source frames
        double step = 0;     // source frames per output frame
        bool looped = false;
    };

    int m_volume = 100;
    int m_outputRate;
    std::vector<Sound> m_sounds;
    std::vector<Voice> m_voices;
    std::vector<int32_t> m_accumulator;
};
