// bricks-data: writes the pictures and sounds bricks loads, made here by
// code: ball.tga (a shaded ball whose corners are transparent, 32-bit TGA
// with alpha) and hit.wav (a short falling blip, 8-bit mono PCM).
//   bricks-data FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lowest byte first, whatever the machine's own order: 1873 (0x751) in four bytes becomes 51 07 00
// 00.
void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail only then.
    return std::fclose(file) == 0 && written;
}

// size fills just the low byte of the header's width and height, so it must stay within 1..255.
std::vector<uint8_t> Ball(int size)
{
    std::vector<uint8_t> tga;
    const uint8_t header[18] = {
        0, 0,  2,   0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(size), 0, static_cast<uint8_t>(size),
        0, 32, 0x28}; // top-down rows, 8 alpha bits
    tga.assign(header, header + sizeof header);
    const float radius = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Measured from the pixel's centre. With size 16 the first pixel is at -7.5, -7.5,
            // about 1.33 radii out, and so transparent.
            const float dx = x + 0.5f - radius, dy = y + 0.5f - radius;
            const float distance = std::sqrt(dx * dx + dy * dy) / radius;
            // Lit from the top left: brighter towards that side.
            const float light = std::fmax(0.0f, 1.0f - std::hypot(dx + radius / 3, dy + radius / 3) / (1.6f * radius));
            const auto channel = [&](float base) {
                // Capped because a lit red channel, 230 + 160 * light, can exceed a byte.
                return static_cast<uint8_t>(std::fmin(255.0f, base + 160 * light));
            };
            tga.push_back(channel(60));  // blue
            tga.push_back(channel(150)); // green
            tga.push_back(channel(230)); // red
            tga.push_back(distance <= 1.0f ? 255 : 0);
        }
    }
    return tga;
}

std::vector<uint8_t> Blip(int rate)
{
    const int samples = rate / 12;
    std::vector<uint8_t> wav;
    for (char c : std::string("RIFF"))
        wav.push_back(static_cast<uint8_t>(c));
    // The bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data header, then
    // the samples.
    PutLittleEndian(wav, 36 + samples, 4);
    for (char c : std::string("WAVEfmt "))
        wav.push_back(static_cast<uint8_t>(c));
    PutLittleEndian(wav, 16, 4);
    PutLittleEndian(wav, 1, 2); // PCM
    PutLittleEndian(wav, 1, 2); // mono
    PutLittleEndian(wav, rate, 4);
    // Bytes per second, equal to the rate because each sample is one byte.
    PutLittleEndian(wav, rate, 4);
    PutLittleEndian(wav, 1, 2);
    PutLittleEndian(wav, 8, 2);
    for (char c : std::string("data"))
        wav.push_back(static_cast<uint8_t>(c));
    PutLittleEndian(wav, samples, 4);
    double phase = 0;
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / samples;
        // Summed step by step, so the pitch slides from 880 towards 440 without jumps in the wave.
        phase += 2 * 3.14159265358979 * (880 - 440 * t) / rate;
        // The first 40 samples ramp up from silence to avoid a click.
        const double fade = (1 - t) * std::fmin(1.0, i / 40.0);
        // 8-bit samples are unsigned with silence at 128, so values stay within 38..218.
        wav.push_back(static_cast<uint8_t>(128 + 90 * fade * std::sin(phase)));
    }
    return wav;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bricks-data FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    // The folder must already exist, and a failed first file stops the second from being tried.
    if (!WriteFile(folder + "ball.tga", Ball(16)) || !WriteFile(folder + "hit.wav", Blip(22050))) {
        std::fprintf(stderr, "bricks-data: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
