#include "drivers/audiodrv/AudioMixer.h"

#include <algorithm>

namespace {

// A rate change reaches its target over this many output frames, so the
// pitch glides instead of jumping (no click).
constexpr double kGlideFrames = 256.0;

}  // namespace

int32_t AudioMixer::Add(WavData sound) {
    Sound s;
    s.rate = sound.rate;
    s.wav = std::move(sound);
    sounds_.push_back(std::move(s));
    return static_cast<int32_t>(sounds_.size());
}

void AudioMixer::Clear() {
    voices_.clear();
    sounds_.clear();
}

bool AudioMixer::Play(int32_t handle, bool looped) {
    if (!IsSound(handle)) return false;
    if (looped && IsLooping(handle)) return true;
    if (voices_.size() >= kMaxVoices) {
        // Make room by dropping the oldest one-shot voice.
        auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.looped; });
        if (oldest == voices_.end()) return false;
        voices_.erase(oldest);
    }
    Voice v;
    v.sound = handle;
    v.looped = looped;
    v.step = sounds_[handle - 1].rate / outputRate_;
    voices_.push_back(v);
    return true;
}

bool AudioMixer::IsLooping(int32_t handle) const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [handle](const Voice& v) { return v.sound == handle && v.looped; });
}

bool AudioMixer::Stop(int32_t handle) {
    if (!IsSound(handle)) return false;
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [handle](const Voice& v) { return v.sound == handle; }),
                  voices_.end());
    return true;
}

void AudioMixer::StopAll() { voices_.clear(); }

bool AudioMixer::SetFrequency(int32_t handle, int hertz) {
    if (!IsSound(handle) || hertz <= 0) return false;
    sounds_[handle - 1].rate = std::min(hertz, 1000000);
    return true;
}

void AudioMixer::Mix(int16_t* out, size_t frames) {
    accumulator_.assign(frames * 2, 0);
    for (Voice& v : voices_) {
        const Sound& s = sounds_[v.sound - 1];
        const int16_t* samples = s.wav.samples.data();
        const size_t count = s.wav.Frames();
        const double target = s.rate / outputRate_;
        const double glide = (target - v.step) / kGlideFrames;
        for (size_t i = 0; i < frames; ++i) {
            if (v.position >= static_cast<double>(count)) {
                if (!v.looped) break;
                v.position -= static_cast<double>(count) * static_cast<size_t>(v.position / count);
            }
            size_t index = static_cast<size_t>(v.position);
            double frac = v.position - static_cast<double>(index);
            size_t next = index + 1 < count ? index + 1 : (v.looped ? 0 : index);
            for (int c = 0; c < 2; ++c) {
                double a = samples[2 * index + c], b = samples[2 * next + c];
                accumulator_[2 * i + c] += static_cast<int32_t>(a + (b - a) * frac);
            }
            if (v.step != target) {
                v.step += glide;
                if ((glide > 0 && v.step > target) || (glide < 0 && v.step < target)) v.step = target;
            }
            v.position += v.step;
        }
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [this](const Voice& v) {
                                     return !v.looped && v.position >= static_cast<double>(sounds_[v.sound - 1].wav.Frames());
                                 }),
                  voices_.end());
    for (size_t i = 0; i < frames * 2; ++i) out[i] = static_cast<int16_t>(std::clamp(accumulator_[i], -32768, 32767));
}
