/*
 * Turns the sound calls into operations on one mixer, which the device's thread drains through
 * Fill. The mixer and the frame count are shared with that thread, so loading, playing, stopping
 * and counting take the device's lock around them. Init opens the device before storing it, and
 * Shutdown closes it before clearing the mixer.
 */
#include "drivers/audiodrv/SoundDriver.h"

#include "drivers/PluginPath.h"
#include "framework/Log.h"
#include "framework/plugins/ConsoleVariable.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long kMaxWavBytes = 64L << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    // ftell gives -1 on failure, which is refused here before the cast to size_t could turn it
    // into a huge length.
    ok = ok && size >= 0 && size <= kMaxWavBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        // An empty file counts as read; ParseWav then rejects it for its size.
        ok = size == 0 || std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    }
    std::fclose(f);
    return ok;
}

} // namespace

SoundDriver::~SoundDriver()
{
    Shutdown();
}

void SoundDriver::Lock()
{
    // Until Init has stored the device this does nothing, which is why Init locks the device
    // directly.
    if (m_device)
        m_device->Lock();
}

void SoundDriver::Unlock()
{
    if (m_device)
        m_device->Unlock();
}

void SoundDriver::ApplyVolume()
{
    const std::string* value = FindConsoleVariable(m_environment, "volume");
    if (value == nullptr || value->empty())
        return;
    char* end = nullptr;
    const long percent = std::strtol(value->c_str(), &end, 10);
    // Text that is not wholly a number leaves the volume as it was: "80" sets 80, "150" sets 100,
    // "-5" sets 0 and "80%" changes nothing.
    if (end != nullptr && *end == 0)
        m_mixer.SetVolume(percent < 0 ? 0 : (percent > 100 ? 100 : static_cast<int>(percent)));
}

bool SoundDriver::Init(IEnvironment* environment, HWND, int)
{
    // Taken before the early return, so a repeated Init switches to the new environment but keeps
    // the open device.
    m_environment = environment;
    if (m_device)
        return true;
    std::unique_ptr<AudioDevice> device = CreateAudioDevice();
    if (!device->Open(44100, &SoundDriver::Fill, this))
        return false;
    // The device already pulls: the rate changes under its lock.
    device->Lock();
    // The device may run at another rate than the 44100 asked for, and the mixer has to produce
    // frames at the rate they are played.
    m_mixer.SetOutputRate(device->Rate());
    m_framesMixed = 0;
    device->Unlock();
    m_device = std::move(device);
    Log("SoundDriver: %d Hz stereo on %s", m_device->Rate(), m_device->Name());
    return true;
}

bool SoundDriver::Shutdown()
{
    if (m_device) {
        // Closing ends the calls to Fill, so the mixer can be cleared below without the lock.
        m_device->Close();
        m_device.reset();
    }
    m_mixer.Clear();
    return true;
}

// Runs on the device's thread with the device's lock already held, so the mixer and the count are
// changed without locking here.
void SoundDriver::Fill(void* self, int16_t* out, size_t frames)
{
    SoundDriver* driver = static_cast<SoundDriver*>(self);
    driver->m_mixer.Mix(out, frames);
    driver->m_framesMixed += frames;
}

int32_t SoundDriver::LoadSound(const char* path, int, int)
{
    if (!path)
        return 0;
    std::string full = ResolvePluginPath(path);
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(full, &bytes)) {
        LogError("SoundDriver::LoadSound cannot read %s", full.c_str());
        return 0;
    }
    WavData wav;
    std::string why;
    if (!ParseWav(bytes.data(), bytes.size(), &wav, &why)) {
        LogError("SoundDriver::LoadSound %s: %s", full.c_str(), why.c_str());
        return 0;
    }
    Lock();
    // The file was read and parsed before taking the lock, so a slow disk does not hold up the
    // device's thread.
    int32_t handle = m_mixer.Add(std::move(wav));
    Unlock();
    return handle;
}

bool SoundDriver::Play(int32_t sound, int)
{
    Lock();
    // Set under the same lock as the start, so the sound's first frames already have the current
    // volume.
    ApplyVolume();
    bool ok = m_mixer.Play(sound, false);
    Unlock();
    return ok;
}

bool SoundDriver::PlayLooped(int32_t sound)
{
    Lock();
    ApplyVolume();
    bool ok = m_mixer.Play(sound, true);
    Unlock();
    return ok;
}

bool SoundDriver::Stop(int32_t sound)
{
    Lock();
    bool ok = m_mixer.Stop(sound);
    Unlock();
    return ok;
}

bool SoundDriver::StopAll()
{
    Lock();
    m_mixer.StopAll();
    Unlock();
    return true;
}

bool SoundDriver::SetFrequency(int32_t sound, int hertz)
{
    Lock();
    ApplyVolume();
    bool ok = m_mixer.SetFrequency(sound, hertz);
    Unlock();
    return ok;
}

size_t SoundDriver::ActiveVoices()
{
    Lock();
    size_t n = m_mixer.ActiveVoices();
    Unlock();
    return n;
}

uint64_t SoundDriver::FramesMixed()
{
    Lock();
    uint64_t n = m_framesMixed;
    Unlock();
    return n;
}
