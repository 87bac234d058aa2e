/*
 * Checks sound playback at three levels: WAV bytes parsed into interleaved 16-bit stereo, the
 * mixer that resamples and sums voices, and the driver that feeds the mixer's output to an SDL
 * device. The mixer tests call Mix themselves, so they know exactly how many frames were produced.
 * The disk tests let the device's thread pull the frames, wait on the driver's frame counter, then
 * shut down and read the file back. Both judge the sound with Measure, which finds where the
 * output is non-silent and estimates its pitch.
 */
#include "drivers/audiodrv/AudioMixer.h"
#include "drivers/audiodrv/SoundDriver.h"
#include "drivers/audiodrv/WavData.h"
#include "framework/IEnvironment.h"
#include "framework/VariableRegistry.h"

#include "framework/LogCapture.h"
#include "support/ScratchDir.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

namespace {

TEST(WavData, ReadsEveryPlayableLayout)
{
    struct Case {
        unsigned channels, bits;
    } cases[] = {{1, 8}, {1, 16}, {2, 8}, {2, 16}};
    for (const Case& c : cases) {
        WavSpec s;
        s.channels = c.channels;
        s.bits = c.bits;
        s.rate = 11025;
        // At 11025 Hz a 551.25 Hz tone has a period of 20 frames, so frame 5 below sits exactly on
        // the first peak.
        Bytes b = MakeWav(s, 100, 551.25);
        WavData wav;
        std::string why;
        ASSERT_TRUE(ParseWav(b.data(), b.size(), &wav, &why)) << why;
        EXPECT_EQ(wav.rate, 11025);
        EXPECT_EQ(wav.Frames(), 100u);
        // A quarter period in: the sine's peak of half scale on both sides.
        EXPECT_NEAR(wav.samples[2 * 5], 16383, c.bits == 8 ? 300 : 2);
        // Samples are stereo pairs whatever the source had, so a mono file must give the same
        // value left and right.
        EXPECT_EQ(wav.samples[2 * 5], wav.samples[2 * 5 + 1]);
    }
}

TEST(WavData, RejectsWhatItCannotPlay)
{
    WavSpec good;
    // Damages the bytes of a finished file, for faults a header writer would not produce; spec
    // below instead builds a file from an unplayable description.
    auto with = [&](const std::function<void(Bytes&)>& change) {
        Bytes b = MakeWav(good, 50);
        change(b);
        return b;
    };
    auto spec = [&](const std::function<void(WavSpec&)>& change) {
        WavSpec s = good;
        change(s);
        return MakeWav(s, 50);
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", with([](Bytes& b) { b[0] = 'X'; })},
        {"truncated", with([](Bytes& b) { b.resize(b.size() - 7); })},
        {"lying data size", with([](Bytes& b) {
             // The data chunk's size is little-endian at offset 40, so these bytes claim
             // 0x7FFFFFFF bytes while only 50 frames follow.
             b[40] = 0xFF;
             b[41] = 0xFF;
             b[42] = 0xFF;
             b[43] = 0x7F;
         })},
        {"lying format size", with([](Bytes& b) { b[16] = 0xF0; })},
        {"float samples", spec([](WavSpec& s) {
             s.tag = 3;
             s.bits = 32;
         })},
        {"compressed", spec([](WavSpec& s) { s.tag = 2; })},
        {"24 bit", spec([](WavSpec& s) { s.bits = 24; })},
        {"three channels", spec([](WavSpec& s) { s.channels = 3; })},
        {"wrong block size", spec([](WavSpec& s) { s.blockAlign = 7; })},
        {"zero rate", spec([](WavSpec& s) { s.rate = 0; })},
        {"no samples", with([](Bytes& b) {
             // 44 bytes are the headers alone; the size is zeroed too, so the file is consistent
             // and merely empty.
             b.resize(44);
             b[40] = b[41] = b[42] = b[43] = 0;
         })},
        {"no data chunk", with([](Bytes& b) { b[36] = 'x'; })},
    };
    ScratchDir dir;
    SoundDriver driver; // no device: loading still works, playing does nothing
    for (const Case& c : cases) {
        WavData wav;
        std::string why;
        EXPECT_FALSE(ParseWav(c.bytes.data(), c.bytes.size(), &wav, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        std::string path = dir.Put("bad.wav", c.bytes);
        // Made anew for each case, so the count below covers this one load: a refused file must
        // log exactly one line, neither silence nor a cascade.
        ScopedLogCapture log;
        EXPECT_EQ(driver.LoadSound(path.c_str(), 0, 1), 0) << c.what;
        EXPECT_EQ(log.Lines().size(), 1u) << c.what;
    }
    ScopedLogCapture log;
    EXPECT_EQ(driver.LoadSound(dir.File("missing.wav").c_str(), 0, 1), 0);
    EXPECT_EQ(log.Lines().size(), 1u);
    // Without a device every call is harmless.
    std::string path = dir.Put("good.wav", MakeWav(good, 50));
    // Handles are non-zero on success, and 0 is what a failed load returns; that is why Play(0, 0)
    // below must be refused even without a device.
    int32_t h = driver.LoadSound(path.c_str(), 0, 1);
    EXPECT_NE(h, 0);
    EXPECT_TRUE(driver.Play(h, 0));
    EXPECT_TRUE(driver.SetFrequency(h, 44000));
    EXPECT_FALSE(driver.Play(0, 0));
    EXPECT_TRUE(driver.StopAll());
}

// The stretch of non-silent frames in interleaved stereo output and the
// frequency of the left channel over it.
struct Segment {
    size_t first = 0, length = 0;
    double hertz = 0;
};

// Silence inside the stretch counts towards its length, because only the first and last non-zero
// frames matter. A tone's own zero samples at either end are lost, so callers allow a few frames
// of tolerance.
Segment Measure(const std::vector<int16_t>& out, int rate)
{
    Segment s;
    size_t frames = out.size() / 2, last = 0;
    bool found = false;
    for (size_t i = 0; i < frames; ++i)
        if (out[2 * i] != 0 || out[2 * i + 1] != 0) {
            if (!found)
                s.first = i;
            found = true;
            last = i;
        }
    // Returning here leaves length and hertz at 0 and avoids dividing by a zero length below.
    if (!found)
        return s;
    s.length = last - s.first + 1;
    int crossings = 0;
    // A period changes sign twice. For 441 Hz over 4410 frames at 44100 Hz there are 88 changes,
    // giving 88 / 2 / 0.1 = 440 Hz; such rounding to whole changes is why the tests allow 3
    // percent.
    for (size_t i = s.first + 1; i <= last; ++i)
        crossings += (out[2 * i - 2] < 0) != (out[2 * i] < 0);
    s.hertz = crossings / 2.0 / (static_cast<double>(s.length) / rate);
    return s;
}

WavData Sine(int rate, size_t frames, double hertz)
{
    WavSpec s;
    s.rate = static_cast<unsigned>(rate);
    Bytes b = MakeWav(s, frames, hertz);
    WavData wav;
    ParseWav(b.data(), b.size(), &wav, nullptr);
    return wav;
}

TEST(AudioMixer, DoubleRateHalvesLengthAndDoublesPitch)
{
    for (int factor : {1, 2}) {
        AudioMixer mixer(44100);
        int32_t h = mixer.Add(Sine(22050, 2205, 441.0)); // 0.1 s
        ASSERT_TRUE(mixer.SetFrequency(h, 22050 * factor));
        ASSERT_TRUE(mixer.Play(h, false));
        // One second of stereo output, far longer than the 0.1 s tone, so the voice must finish
        // inside a single Mix. The expected length is 2205 source frames x 44100 / 22050 = 4410,
        // or 2205 at double rate.
        std::vector<int16_t> out(44100 * 2);
        mixer.Mix(out.data(), 44100);
        Segment s = Measure(out, 44100);
        EXPECT_NEAR(static_cast<double>(s.length), 4410.0 / factor, 3) << factor;
        EXPECT_NEAR(s.hertz, 441.0 * factor, 441.0 * factor * 0.03) << factor;
        EXPECT_EQ(mixer.ActiveVoices(), 0u);
    }
}

// The volume scales the whole mix; 0 silences it.
TEST(AudioMixer, VolumeScalesTheMix)
{
    auto peak = [](int volume) {
        AudioMixer mixer(22050);
        int32_t h = mixer.Add(Sine(22050, 2205, 441.0));
        mixer.SetVolume(volume);
        mixer.Play(h, false);
        std::vector<int16_t> out(2205 * 2);
        mixer.Mix(out.data(), 2205);
        int highest = 0;
        for (int16_t v : out)
            highest = std::max(highest, std::abs(static_cast<int>(v)));
        return highest;
    };
    const int full = peak(100);
    ASSERT_GT(full, 1000);
    EXPECT_NEAR(peak(50), full / 2, 2);
    EXPECT_EQ(peak(0), 0);
    // Volumes above 100 are held to 100, so 250 is no louder than full.
    EXPECT_EQ(peak(250), full);
}

// The driver takes the volume from the application's "volume" variable
// when a sound starts; a value that is no number changes nothing.
TEST(SoundDriverVolume, FollowsTheVolumeVariable)
{
    // Set before Init, since SDL picks its audio driver when audio is opened; the dummy one needs
    // no sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    IEnvironment environment;
    VariableRegistry variables;
    environment.SetService("GlobalRegistry", &variables);
    SoundDriver driver;
    driver.Init(&environment, nullptr, 16);
    variables.Set("volume", "25");
    // No sound was loaded, so handle 1 names nothing; the volume must be taken over even when
    // there is nothing to play.
    driver.Play(1, 0);
    EXPECT_EQ(driver.Volume(), 25);
    variables.Set("volume", "loud");
    driver.PlayLooped(1);
    EXPECT_EQ(driver.Volume(), 25);
    variables.Set("volume", "140");
    // After a frequency change the new value is in force as well, and 140 is held to 100.
    driver.SetFrequency(1, 22050);
    EXPECT_EQ(driver.Volume(), 100);
    driver.Shutdown();
    environment.RemoveService("GlobalRegistry");
}

TEST(AudioMixer, RateChangeWhilePlayingGlidesWithoutAJump)
{
    AudioMixer mixer(44100);
    int32_t h = mixer.Add(Sine(44100, 44100, 200.0));
    mixer.Play(h, false);
    std::vector<int16_t> a(1000 * 2), b(1000 * 2);
    mixer.Mix(a.data(), 1000);
    mixer.SetFrequency(h, 88200);
    mixer.Mix(b.data(), 1000);
    // The first frame after the change continues the wave: no step bigger
    // than the wave's own slope.
    int maxStep = 0;
    // A 200 Hz wave at 44100 Hz repeats every 220.5 frames, so the first block covers over four
    // periods and maxStep has met the steepest part of the wave.
    for (size_t i = 1; i < 1000; ++i)
        maxStep = std::max(maxStep, std::abs(a[2 * i] - a[2 * i - 2]));
    EXPECT_LE(std::abs(b[0] - a[2 * 999]), maxStep + 2);
}

TEST(AudioMixer, OverlapLoopsAndStops)
{
    AudioMixer mixer(22050);
    int32_t h = mixer.Add(Sine(22050, 100, 441.0));
    int32_t other = mixer.Add(Sine(22050, 100, 882.0));
    EXPECT_TRUE(mixer.Play(h, false));
    EXPECT_TRUE(mixer.Play(h, false)); // the same sound overlaps itself
    EXPECT_EQ(mixer.ActiveVoices(), 2u);
    std::vector<int16_t> out(400 * 2);
    // Both voices last 100 frames, so 400 frames outlast them and they must be dropped.
    mixer.Mix(out.data(), 400);
    EXPECT_EQ(mixer.ActiveVoices(), 0u);
    EXPECT_TRUE(mixer.Play(h, true));
    EXPECT_TRUE(mixer.Play(h, true)); // a second loop of the same sound is not started
    EXPECT_EQ(mixer.ActiveVoices(), 1u);
    mixer.Play(other, false);
    mixer.Mix(out.data(), 400);
    EXPECT_TRUE(mixer.IsLooping(h));
    // The other sound ended after 100 frames, so only the loop can sound here. Frame 399 is the
    // loop's frame 99, just short of a whole period of 50 frames, and so not zero.
    EXPECT_NE(out[2 * 399], 0); // still sounding after four lengths
    EXPECT_TRUE(mixer.Stop(h));
    EXPECT_FALSE(mixer.IsLooping(h));
    mixer.Play(h, true);
    mixer.Play(other, true);
    mixer.StopAll();
    mixer.Mix(out.data(), 400);
    // The buffer still held the loop from the earlier Mix, so this also shows that Mix writes
    // silence rather than leaving old samples.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    EXPECT_FALSE(mixer.Play(99, false));
    EXPECT_FALSE(mixer.SetFrequency(h, 0));
}

// The plug-in on SDL's disk driver, which writes the mixed output to a file.
class DiskSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = dir.File("out.raw");
        // These variables must be in place before Init opens the device. The delay of 1 ms between
        // writes lets the tests run faster than real time.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        ASSERT_TRUE(driver.Init(nullptr, nullptr, 16));
        sound = driver.LoadSound(dir.Put("tone.wav", MakeWav(WavSpec{}, 2205, 441.0)).c_str(), 0, 1);
        ASSERT_NE(sound, 0);
    }
    void TearDown() override
    {
        driver.Shutdown();
        // The environment belongs to the whole process, so later tests would otherwise write to
        // disk as well.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Waits for the device thread (not for time): until done() or a generous
    // deadline that only guards against a stalled device.
    bool WaitFor(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    // Counts from the moment of the call and is a minimum, as the device mixes whole buffers. A
    // failed assertion leaves only this helper; the calling test goes on.
    void WaitFrames(uint64_t frames)
    {
        uint64_t target = driver.FramesMixed() + frames;
        ASSERT_TRUE(WaitFor([&] { return driver.FramesMixed() >= target; }));
    }
    std::vector<int16_t> Captured()
    {
        // Shutting down first closes the file, so that the reading below sees all of it. Nothing
        // can be played afterwards, so call this last; TearDown then shuts down a second time.
        driver.Shutdown();
        std::ifstream in(out, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    // Declared before the driver and so destroyed after it: the directory must outlast the device
    // that writes into it.
    ScratchDir dir;
    std::string out;
    SoundDriver driver;
    int32_t sound = 0;
};

TEST_F(DiskSound, PlayedSoundAppearsInTheOutput)
{
    ASSERT_TRUE(driver.Play(sound, 0));
    ASSERT_TRUE(WaitFor([&] { return driver.ActiveVoices() == 0; }));
    // The voice can end before its last buffer reaches the file; the extra frames push the tail
    // out and add silence behind it.
    WaitFrames(2048);
    Segment s = Measure(Captured(), 44100);
    EXPECT_NEAR(static_cast<double>(s.length), 4410.0, 3);
    EXPECT_NEAR(s.hertz, 441.0, 441.0 * 0.03);
}

TEST_F(DiskSound, DoubleFrequencyHalvesLengthAndDoublesPitch)
{
    ASSERT_TRUE(driver.SetFrequency(sound, 44100));
    ASSERT_TRUE(driver.Play(sound, 0));
    ASSERT_TRUE(WaitFor([&] { return driver.ActiveVoices() == 0; }));
    WaitFrames(2048);
    Segment s = Measure(Captured(), 44100);
    EXPECT_NEAR(static_cast<double>(s.length), 2205.0, 3);
    EXPECT_NEAR(s.hertz, 882.0, 882.0 * 0.03);
}

TEST_F(DiskSound, LoopContinuesUntilStop)
{
    ASSERT_TRUE(driver.PlayLooped(sound));
    // 17640 frames are four lengths of the tone at the output rate; the check below asks for
    // three, leaving a margin.
    WaitFrames(4410 * 4);
    EXPECT_EQ(driver.ActiveVoices(), 1u);
    ASSERT_TRUE(driver.Stop(sound));
    WaitFrames(4096);
    Segment s = Measure(Captured(), 44100);
    EXPECT_GE(s.length, 4410u * 3);
    EXPECT_EQ(driver.ActiveVoices(), 0u);
}

TEST_F(DiskSound, StopAllSilencesEverything)
{
    ASSERT_TRUE(driver.PlayLooped(sound));
    ASSERT_TRUE(driver.Play(sound, 0));
    WaitFrames(2048);
    ASSERT_TRUE(driver.StopAll());
    EXPECT_EQ(driver.ActiveVoices(), 0u);
    WaitFrames(4096);
    std::vector<int16_t> samples = Captured();
    // The output ends in the silence mixed after StopAll.
    Segment s = Measure(samples, 44100);
    // Without any sound, first and length would be 0 and the check below would pass on a wholly
    // silent file.
    ASSERT_GT(s.length, 0u);
    EXPECT_GE(samples.size() / 2 - (s.first + s.length), 4096u);
}

} // namespace
