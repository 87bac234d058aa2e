/*
 * Opens a 16-bit stereo SDL playback device and lets SDL's audio thread pull frames through
 * Callback into the fill function given to Open. m_device and m_subsystem record how far Open got,
 * so Close can undo a partial start as well as a full one. Lock and Unlock hold SDL's device lock,
 * which keeps the callback out while a caller changes what the fill function reads.
 */
#include "drivers/audiodrv/SdlAudioDevice.h"

#include "framework/Log.h"

#include <SDL.h>

#include <cstring>

std::unique_ptr<AudioDevice> CreateAudioDevice()
{
    return std::make_unique<SdlAudioDevice>();
}

SdlAudioDevice::~SdlAudioDevice()
{
    Close();
}

bool SdlAudioDevice::Open(int rate, Fill fill, void* user)
{
    if (m_device)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning("SoundDriver::Init no audio: %s", SDL_GetError());
        return false;
    }
    m_subsystem = true;
    // Stored before the device exists, because Callback reads both from SDL's thread.
    m_fill = fill;
    m_user = user;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // A device that plays to nothing (SDL's dummy and disk drivers) wakes
    // its thread once per buffer by sleeping: a short buffer lets closing
    // it end at once instead of waiting for the sleep.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool silent = driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
    want.samples = silent ? 64 : 1024;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    // Only the frequency may differ from the request. SDL converts any other difference itself, so
    // Callback can count on 16-bit stereo.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!m_device) {
        LogWarning("SoundDriver::Init no audio device: %s", SDL_GetError());
        Close();
        return false;
    }
    m_rate = have.freq;
    // SDL opens a device paused; the callback starts with this call.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlAudioDevice::Close()
{
    if (m_device) {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
    m_rate = 0;
}

const char* SdlAudioDevice::Name() const
{
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "SDL";
}

void SdlAudioDevice::Lock()
{
    if (m_device)
        SDL_LockAudioDevice(m_device);
}

void SdlAudioDevice::Unlock()
{
    if (m_device)
        SDL_UnlockAudioDevice(m_device);
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int length)
{
    SdlAudioDevice* device = static_cast<SdlAudioDevice*>(self);
    // A frame is two 16-bit samples, 4 bytes: a length of 4096 asks for 1024 frames.
    device->m_fill(device->m_user, reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 4);
}
