/*
 * Turns loaded sounds into one stereo stream by resampling and summing voices. Add stores a sound
 * and hands out its handle, Play starts voices that refer to it by that handle, and Mix advances
 * them and drops finished one-shots. SetFrequency changes only the sound's rate; Mix compares it
 * with each voice's own step and glides towards it.
 */
#include "drivers/audiodrv/AudioMixer.h"

#include <algorithm>

namespace {

// A rate change reaches its target over this many output frames, so the
// pitch glides instead of jumping (no click).
constexpr double kGlideFrames = 256.0;

} // namespace

int32_t AudioMixer::Add(WavData sound)
{
    Sound s;
    s.rate = sound.rate;
    s.wav = std::move(sound);
    m_sounds.push_back(std::move(s));
    // The size after the push is the index plus one, so 0 is never a valid handle.
    return static_cast<int32_t>(m_sounds.size());
}

// Voices must go with the sounds, since Mix looks sounds up by handle unchecked. Handles start
// again from 1.
void AudioMixer::Clear()
{
    m_voices.clear();
    m_sounds.clear();
}

bool AudioMixer::Play(int32_t handle, bool looped)
{
    if (!IsSound(handle))
        return false;
    // A loop plays once at most per sound, while one-shots of the same sound may overlap.
    if (looped && IsLooping(handle))
        return true;
    // Voices stay in starting order, so the first one-shot found is the oldest; if all 64 loop,
    // Play fails.
    if (m_voices.size() >= kMaxVoices) {
        // Make room by dropping the oldest one-shot voice.
        auto oldest = std::find_if(m_voices.begin(), m_voices.end(), [](const Voice& v) { return !v.looped; });
        if (oldest == m_voices.end())
            return false;
        m_voices.erase(oldest);
    }
    Voice v;
    v.sound = handle;
    v.looped = looped;
    v.step = m_sounds[handle - 1].rate / m_outputRate;
    m_voices.push_back(v);
    return true;
}

bool AudioMixer::IsLooping(int32_t handle) const
{
    return std::any_of(m_voices.begin(), m_voices.end(),
                       [handle](const Voice& v) { return v.sound == handle && v.looped; });
}

bool AudioMixer::Stop(int32_t handle)
{
    if (!IsSound(handle))
        return false;
    m_voices.erase(
        std::remove_if(m_voices.begin(), m_voices.end(), [handle](const Voice& v) { return v.sound == handle; }),
        m_voices.end());
    return true;
}

void AudioMixer::StopAll()
{
    m_voices.clear();
}

bool AudioMixer::SetFrequency(int32_t handle, int hertz)
{
    if (!IsSound(handle) || hertz <= 0)
        return false;
    m_sounds[handle - 1].rate = std::min(hertz, 1000000);
    return true;
}

void AudioMixer::Mix(int16_t* out, size_t frames)
{
    m_accumulator.assign(frames * 2, 0);
    for (Voice& v : m_voices) {
        const Sound& s = m_sounds[v.sound - 1];
        const int16_t* samples = s.wav.samples.data();
        const size_t count = s.wav.Frames();
        const double target = s.rate / m_outputRate;
        const double glide = (target - v.step) / kGlideFrames;
        for (size_t i = 0; i < frames; ++i) {
            if (v.position >= static_cast<double>(count)) {
                if (!v.looped)
                    break;
                // Subtracts whole lengths and keeps the fraction: with 100 frames, 250.5 becomes
                // 50.5.
                v.position -= static_cast<double>(count) * static_cast<size_t>(v.position / count);
            }
            size_t index = static_cast<size_t>(v.position);
            double frac = v.position - static_cast<double>(index);
            // At the last frame a loop blends into its first, while a one-shot repeats the last
            // rather than read past the end.
            size_t next = index + 1 < count ? index + 1 : (v.looped ? 0 : index);
            for (int c = 0; c < 2; ++c) {
                double a = samples[2 * index + c], b = samples[2 * next + c];
                m_accumulator[2 * i + c] += static_cast<int32_t>(a + (b - a) * frac);
            }
            if (v.step != target) {
                v.step += glide;
                if ((glide > 0 && v.step > target) || (glide < 0 && v.step < target))
                    v.step = target;
            }
            v.position += v.step;
        }
    }
    m_voices.erase(std::remove_if(m_voices.begin(), m_voices.end(),
                                  [this](const Voice& v) {
                                      return !v.looped &&
                                             v.position >= static_cast<double>(m_sounds[v.sound - 1].wav.Frames());
                                  }),
                   m_voices.end());
    // Clamped only after summing; 64 full-scale voices times 100 is about 210 million, which fits
    // 32 bits.
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<int16_t>(std::clamp(m_accumulator[i] * m_volume / 100, -32768, 32767));
}
