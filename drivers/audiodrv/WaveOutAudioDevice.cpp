/*
 * Plays through waveOut with a small ring of buffers and one thread. Open prepares the buffers and
 * starts the thread, which sleeps on the m_done event until the device finishes something, then
 * has Queue refill and write each free buffer. Close stops the thread before it touches the device
 * or the buffers, and it copes with a partly opened state, so Open also uses it to clean up after
 * a failure.
 */
#include "drivers/audiodrv/WaveOutAudioDevice.h"

#include "framework/Log.h"
#include "platform/Win32Window.h"

std::unique_ptr<AudioDevice> CreateAudioDevice()
{
    return std::make_unique<WaveOutAudioDevice>();
}

WaveOutAudioDevice::~WaveOutAudioDevice()
{
    Close();
}

bool WaveOutAudioDevice::Open(int rate, Fill fill, void* user)
{
    if (m_waveOut)
        return true;
    if (waveOutGetNumDevs() == 0) {
        LogWarning("SoundDriver::Init no audio device: the system has no wave output");
        return false;
    }
    // An auto-reset event: each wait consumes the signal, and several buffers finishing close
    // together may leave just one. Run therefore looks at every buffer after each wake-up.
    m_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m_done) {
        LogWarning("SoundDriver::Init no audio device: no event (error %lu)", GetLastError());
        return false;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    // For 44100 Hz this is 44100 * 4 = 176400 bytes per second.
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    const MMRESULT opened = waveOutOpen(&m_waveOut, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(m_done), 0,
                                        CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
        char why[MAXERRORLENGTH] = "";
        waveOutGetErrorTextA(opened, why, sizeof why);
        LogWarning("SoundDriver::Init no audio device: %s", why);
        // Keeps Close from resetting a device that never opened; it still closes the event.
        m_waveOut = nullptr;
        Close();
        return false;
    }
    m_rate = rate;
    m_fill = fill;
    m_user = user;
    for (size_t i = 0; i < kBuffers; ++i) {
        m_samples[i].assign(kFramesPerBuffer * 2, 0);
        WAVEHDR& header = m_headers[i];
        header = WAVEHDR{};
        // The header keeps a raw pointer into the vector, so the vector must not be resized while
        // the device is open. Its length is 1024 * 2 samples of 2 bytes, 4096 bytes.
        header.lpData = reinterpret_cast<LPSTR>(m_samples[i].data());
        header.dwBufferLength = static_cast<DWORD>(m_samples[i].size() * sizeof(int16_t));
        if (waveOutPrepareHeader(m_waveOut, &header, sizeof header) != MMSYSERR_NOERROR) {
            LogWarning("SoundDriver::Init the wave output refuses its buffers");
            Close();
            return false;
        }
    }
    // The thread starts with every buffer free and queues them all.
    m_stopping = false;
    m_thread = std::thread(&WaveOutAudioDevice::Run, this);
    SetEvent(m_done);
    return true;
}

bool WaveOutAudioDevice::Queue(size_t index)
{
    WAVEHDR& header = m_headers[index];
    {
        // Held for the mixing alone, so a caller of Lock does not wait for waveOutWrite.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_fill(m_user, m_samples[index].data(), kFramesPerBuffer);
    }
    // Run reads this flag as "finished", so the old mark has to go before the buffer is queued
    // again. The prepared flag stays, as waveOutWrite needs it.
    header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    return waveOutWrite(m_waveOut, &header, sizeof header) == MMSYSERR_NOERROR;
}

void WaveOutAudioDevice::Run()
{
    std::array<bool, kBuffers> queued{};
    while (!m_stopping) {
        WaitForSingleObject(m_done, INFINITE);
        if (m_stopping)
            break;
        for (size_t i = 0; i < kBuffers; ++i) {
            // A buffer not yet written has no done flag either; queued tells it from one still
            // playing.
            if (queued[i] && (m_headers[i].dwFlags & WHDR_DONE) == 0)
                continue;
            queued[i] = Queue(i);
            if (!queued[i]) {
                LogWarning("SoundDriver: the wave output stopped taking buffers");
                return;
            }
        }
    }
}

void WaveOutAudioDevice::Close()
{
    if (m_thread.joinable()) {
        // Set before the event, so the woken thread sees it and leaves its loop.
        m_stopping = true;
        SetEvent(m_done);
        m_thread.join();
    }
    if (m_waveOut) {
        // Hands back the buffers still queued; waveOut refuses to unprepare a buffer it is still
        // playing.
        waveOutReset(m_waveOut);
        for (WAVEHDR& header : m_headers)
            if (header.dwFlags & WHDR_PREPARED)
                waveOutUnprepareHeader(m_waveOut, &header, sizeof header);
        waveOutClose(m_waveOut);
        m_waveOut = nullptr;
    }
    if (m_done) {
        CloseHandle(m_done);
        m_done = nullptr;
    }
    m_headers = {};
    m_rate = 0;
}
