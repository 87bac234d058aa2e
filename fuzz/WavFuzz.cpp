// The sound plug-in's WAV reader on arbitrary bytes; whatever it accepts is
// mixed once so the sample data is touched too.
#include "drivers/audiodrv/AudioMixer.h"
#include "drivers/audiodrv/WavData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WavData wav;
    if (!ParseWav(data, size, &wav, nullptr))
        return 0;
    AudioMixer mixer(44100);
    int32_t h = mixer.Add(std::move(wav));
    mixer.SetFrequency(h, 1 + static_cast<int>(size % 96000));
    mixer.Play(h, false);
    int16_t out[2 * 256];
    mixer.Mix(out, 256);
    return 0;
}
