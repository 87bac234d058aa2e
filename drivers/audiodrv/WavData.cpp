/*
 * Turns a WAV file held in memory into 16-bit stereo samples. ParseWav walks the RIFF chunks to
 * find the first format and data chunks, checks the format, and only then writes to out, so a
 * failed parse leaves out unchanged. Numbers are put together byte by byte as little-endian,
 * whatever the host's byte order or the data's alignment.
 */
#include "drivers/audiodrv/WavData.h"

#include <cstring>

namespace {

uint32_t Read32(const uint8_t* p)
{
    // The top byte is widened first: 0x80 or more shifted by 24 would not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool Fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool ParseWav(const uint8_t* bytes, size_t size, WavData* out, std::string* error)
{
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    const uint8_t* fmt = nullptr;
    uint32_t fmtSize = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    size_t offset = 12;
    while (offset + 8 <= size) {
        const uint8_t* chunk = bytes + offset;
        uint32_t length = Read32(chunk + 4);
        // Compared with the bytes left, which the loop condition keeps from wrapping below zero.
        if (length > size - offset - 8)
            return Fail(error, "a chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !fmt) {
            fmt = chunk + 8;
            fmtSize = length;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !data) {
            data = chunk + 8;
            dataSize = length;
        }
        // Chunks are padded to an even length: one of 5 bytes advances the offset by 8 + 5 + 1 =
        // 14.
        offset += 8 + static_cast<size_t>(length) + (length & 1);
    }
    if (!fmt || fmtSize < 16)
        return Fail(error, "no format chunk");
    if (!data)
        return Fail(error, "no data chunk");
    uint16_t tag = Read16(fmt), channels = Read16(fmt + 2), blockAlign = Read16(fmt + 12), bits = Read16(fmt + 14);
    uint32_t rate = Read32(fmt + 4);
    // The extensible layout names its real format in the first two bytes of
    // the sub-format GUID.
    if (tag == 0xFFFE && fmtSize >= 40)
        tag = Read16(fmt + 24);
    if (tag != 1)
        return Fail(error, "not PCM");
    if (channels != 1 && channels != 2)
        return Fail(error, "only mono and stereo are played");
    if (bits != 8 && bits != 16)
        return Fail(error, "only 8 and 16 bit samples are played");
    if (rate < 1 || rate > 384000)
        return Fail(error, "unplayable sample rate");
    // Also rules out zero before the division below; 16-bit stereo must give 4.
    if (blockAlign != channels * bits / 8)
        return Fail(error, "block size does not match the format");
    // A partial frame at the end is dropped: 10 bytes at 4 per frame give 2 frames.
    size_t frames = dataSize / blockAlign;
    if (frames == 0)
        return Fail(error, "no samples");

    out->rate = static_cast<int>(rate);
    out->samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* f = data + i * blockAlign;
        int16_t s[2];
        for (int c = 0; c < channels; ++c) {
            if (bits == 8)
                s[c] = static_cast<int16_t>((int(f[c]) - 128) << 8);
            else
                s[c] = static_cast<int16_t>(Read16(f + 2 * c));
        }
        out->samples[2 * i] = s[0];
        out->samples[2 * i + 1] = channels == 2 ? s[1] : s[0];
    }
    return true;
}
