// The output device on the system's waveOut: a few buffers queued on the
// device, each refilled from the mixer by a thread of ours as soon as the
// device is done with it (the device signals an event).
#pragma once

#include "drivers/audiodrv/AudioDevice.h"
#include "platform/Win32Types.h"

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class WaveOutAudioDevice : public AudioDevice {
public:
    // Buffers of 1024 frames each: about 70 ms queued at 44.1 kHz.
    static constexpr size_t kBuffers = 3;
    static constexpr size_t kFramesPerBuffer = 1024;

    WaveOutAudioDevice() = default;
    ~WaveOutAudioDevice() override;

    bool Open(int rate, Fill fill, void* user) override;
    void Close() override;
    int Rate() const override { return m_rate; }
    const char* Name() const override { return "waveOut"; }
    void Lock() override { m_lock.lock(); }
    void Unlock() override { m_lock.unlock(); }

private:
    void Run();
    // Mixes into one buffer and hands it to the device.
    bool Queue(size_t index);

    HWAVEOUT m_waveOut = nullptr;
    HANDLE m_done = nullptr;
    std::array<WAVEHDR, kBuffers> m_headers{};
    std::array<std::vector<int16_t>, kBuffers> m_samples;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::recursive_mutex m_lock;
    int m_rate = 0;
    Fill m_fill = nullptr;
    void* m_user = nullptr;
};
