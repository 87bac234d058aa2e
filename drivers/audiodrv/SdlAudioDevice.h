// The output device on SDL's audio: its callback thread pulls the frames.
#pragma once

#include "drivers/audiodrv/AudioDevice.h"

// Holds the SDL device id, zero while closed, and the fill function that the static Callback
// reaches through its self pointer. Rate gives the frequency SDL granted, and zero again after
// Close.
class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;

    bool Open(int rate, Fill fill, void* user) override;
    void Close() override;
    int Rate() const override { return m_rate; }
    const char* Name() const override;
    void Lock() override;
    void Unlock() override;

private:
    static void Callback(void* self, uint8_t* stream, int length);

    uint32_t m_device = 0;
    bool m_subsystem = false;
    int m_rate = 0;
    Fill m_fill = nullptr;
    void* m_user = nullptr;
};
