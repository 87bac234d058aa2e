#include "tools/assettool/generate/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/assettool/generate/Raster.h"

namespace assetgen {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Scales the signal to the given peak and converts it to 16 bits. A one-shot
// sound fades out over its last fadeSeconds, so that it never ends in a click.
PcmSound ToPcm(std::vector<double> signal, int rate, double peak, double fadeSeconds = 0.04)
{
    size_t fade = std::min(signal.size(), static_cast<size_t>(fadeSeconds * rate));
    for (size_t i = 0; i < fade; ++i)
        signal[signal.size() - 1 - i] *= static_cast<double>(i) / fade;
    double maxAbs = 0.0;
    for (double v : signal)
        maxAbs = std::max(maxAbs, std::fabs(v));
    double scale = maxAbs > 0.0 ? peak * 32767.0 / maxAbs : 0.0;
    PcmSound out;
    out.rate = rate;
    out.samples.reserve(signal.size());
    for (double v : signal)
        out.samples.push_back(static_cast<int16_t>(std::lround(std::clamp(v * scale, -32767.0, 32767.0))));
    return out;
}

// Two-pole resonant band-pass filter.
class BandPass {
public:
    BandPass(double centre, double q, int rate) { Tune(centre, q, rate); }
    void Tune(double centre, double q, int rate)
    {
        double w = kTwoPi * centre / rate;
        double alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        m_b0 = alpha / a0;
        m_b2 = -alpha / a0;
        m_a1 = -2.0 * std::cos(w) / a0;
        m_a2 = (1.0 - alpha) / a0;
    }
    double Run(double x)
    {
        double y = m_b0 * x + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    double m_b0 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

double Noise(NoiseSource& rng)
{
    return rng.NextFloat() * 2.0 - 1.0;
}

// A voiced, bird-like tone through two formants: pitch and loudness follow
// the given curves of time within the note.
template <typename Pitch, typename Loud>
void Voice(std::vector<double>& out, int rate, double start, double length, Pitch pitch, Loud loud, double f1,
           double f2, double breath, uint32_t seed)
{
    BandPass a(f1, 4.0, rate), b(f2, 6.0, rate);
    NoiseSource rng(seed);
    double phase = 0.0;
    size_t first = static_cast<size_t>(start * rate);
    size_t count = static_cast<size_t>(length * rate);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / count;
        phase += pitch(t) / rate;
        phase -= std::floor(phase);
        // A buzzy pulse wave is rich in harmonics for the formants to shape.
        double source = (phase < 0.3 ? 1.0 : -0.43) + breath * Noise(rng);
        double v = 1.6 * a.Run(source) + 1.0 * b.Run(source);
        out[first + i] += v * loud(t);
    }
}

} // namespace

std::vector<uint8_t> EncodeWav(const PcmSound& sound)
{
    const uint32_t dataSize = static_cast<uint32_t>(sound.samples.size() * 2);
    std::vector<uint8_t> bytes(44 + static_cast<size_t>(dataSize));
    size_t at = 0;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        bytes[at++] = static_cast<uint8_t>(v);
        bytes[at++] = static_cast<uint8_t>(v >> 8);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            bytes[at++] = static_cast<uint8_t>(t[i]);
    };
    tag("RIFF");
    u32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<uint32_t>(sound.rate));
    u32(static_cast<uint32_t>(sound.rate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataSize);
    for (int16_t s : sound.samples)
        u16(static_cast<uint16_t>(s));
    return bytes;
}

PcmSound MakeCoinSound()
{
    const int rate = 22050;
    std::vector<double> s(static_cast<size_t>(0.55 * rate));
    // Two notes a fourth apart, each a bell-like stack of partials.
    struct Note {
        double start, freq;
    };
    const Note notes[] = {{0.0, 987.77}, {0.07, 1318.51}};
    for (const Note& n : notes)
        for (size_t i = static_cast<size_t>(n.start * rate); i < s.size(); ++i) {
            double t = static_cast<double>(i) / rate - n.start;
            double attack = std::min(1.0, t / 0.003);
            double v = std::sin(kTwoPi * n.freq * t) * std::exp(-t * 7.0) +
                       0.45 * std::sin(kTwoPi * n.freq * 2.0 * t) * std::exp(-t * 12.0) +
                       0.2 * std::sin(kTwoPi * n.freq * 3.01 * t) * std::exp(-t * 18.0);
            s[i] += v * attack;
        }
    return ToPcm(s, rate, 0.8);
}

PcmSound MakeRollSound()
{
    // Played at about 20 kHz; one second long, and every part of it repeats a
    // whole number of times per second so the loop has no seam.
    const int rate = 20800;
    const size_t n = static_cast<size_t>(rate);
    NoiseSource rng(77);
    std::vector<double> white(n);
    for (double& v : white)
        v = Noise(rng);
    // Low-pass the noise around the loop twice so that its end flows into
    // its start: the second pass starts from the state the first one ended in.
    std::vector<double> rumble(n);
    double state1 = 0.0, state2 = 0.0;
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < n; ++i) {
            state1 += 0.05 * (white[i] - state1);
            state2 += 0.05 * (state1 - state2);
            rumble[i] = state2;
        }
    std::vector<double> s(n);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        // Bumps of the shell on the road, five per loop, with a low hum.
        double bump = 0.65 + 0.35 * std::pow(0.5 + 0.5 * std::cos(kTwoPi * 5.0 * t), 3.0);
        double hum = 0.25 * std::sin(kTwoPi * 55.0 * t) + 0.12 * std::sin(kTwoPi * 110.0 * t + 0.5);
        s[i] = (rumble[i] * 6.0 + hum) * bump;
    }
    return ToPcm(s, rate, 0.7, 0.0); // a loop: no fade
}

PcmSound MakeCrackSound()
{
    const int rate = 22050;
    std::vector<double> s(static_cast<size_t>(0.5 * rate));
    NoiseSource rng(5);
    // Sharp cracks of the shell, close together, then the wet splat.
    const double cracks[] = {0.0, 0.018, 0.031, 0.05, 0.085, 0.11};
    for (size_t c = 0; c < std::size(cracks); ++c) {
        BandPass tone(2500.0 + 700.0 * c, 3.0, rate);
        double strength = 1.0 - 0.12 * c;
        for (size_t i = static_cast<size_t>(cracks[c] * rate); i < s.size(); ++i) {
            double t = static_cast<double>(i) / rate - cracks[c];
            if (t > 0.05)
                break;
            s[i] += strength * tone.Run(Noise(rng)) * 3.0 * std::exp(-t * 140.0);
        }
    }
    BandPass splat(450.0, 1.2, rate);
    for (size_t i = static_cast<size_t>(0.09 * rate); i < s.size(); ++i) {
        double t = static_cast<double>(i) / rate - 0.09;
        double env = std::min(1.0, t / 0.01) * std::exp(-t * 14.0);
        s[i] += 0.9 * splat.Run(Noise(rng)) * env;
    }
    return ToPcm(s, rate, 0.85);
}

PcmSound MakeChickenSound()
{
    const int rate = 22050;
    std::vector<double> s(static_cast<size_t>(1.1 * rate));
    // "buk, buk, buk-BAAK": short low clucks and a long high one.
    struct Cluck {
        double start, length, low, high, loud;
    };
    const Cluck clucks[] = {{0.0, 0.09, 420, 520, 0.6},
                            {0.17, 0.08, 440, 540, 0.55},
                            {0.32, 0.1, 430, 560, 0.65},
                            {0.5, 0.42, 600, 900, 1.0}};
    uint32_t seed = 1;
    for (const Cluck& c : clucks) {
        Voice(
            s, rate, c.start, c.length,
            [c](double t) { return c.low + (c.high - c.low) * std::sin(3.14159 * std::min(1.0, t * 1.6)); },
            [c](double t) { return c.loud * std::min(1.0, t * 12.0) * std::pow(1.0 - t, 1.5); }, 900.0, 1900.0, 0.25,
            seed++);
    }
    return ToPcm(s, rate, 0.8);
}

PcmSound MakeRoosterSound()
{
    const int rate = 22050;
    std::vector<double> s(static_cast<size_t>(1.9 * rate));
    // Cock-a-doodle-doo: four rising syllables and a long falling last one.
    struct Syllable {
        double start, length, from, to, loud;
    };
    const Syllable parts[] = {{0.0, 0.16, 520, 640, 0.7},
                              {0.2, 0.12, 600, 700, 0.65},
                              {0.36, 0.2, 680, 820, 0.85},
                              {0.6, 1.15, 880, 640, 1.0}};
    uint32_t seed = 11;
    for (const Syllable& p : parts) {
        Voice(
            s, rate, p.start, p.length,
            [p](double t) {
                double vibrato = 1.0 + 0.025 * std::sin(kTwoPi * 6.0 * t * p.length);
                double shape = p.from + (p.to - p.from) * (p.length > 0.5 ? t * t : t);
                return shape * vibrato;
            },
            [p](double t) { return p.loud * std::min(1.0, t * 10.0) * std::min(1.0, (1.0 - t) * 5.0); }, 1100.0, 2600.0,
            0.35, seed++);
    }
    return ToPcm(s, rate, 0.85);
}

} // namespace assetgen
