// The generated sounds through the sound plug-in, on SDL's disk driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

#include "drivers/audiodrv/SoundDriver.h"
#include "drivers/audiodrv/WavData.h"
#include "tools/assettool/generate/GameData.h"
#include "tools/assettool/generate/GameSounds.h"

using namespace assetgen;

namespace {

class GeneratedSoundPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        folder = ::testing::TempDir() + "quorrel-sound-" + std::to_string(random()) + std::to_string(random());
        std::filesystem::create_directories(folder);
        files = BuildGameSounds();
        ASSERT_TRUE(WriteGameData(folder, files));
        output = folder + "/out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        ASSERT_TRUE(driver.Init(nullptr, nullptr, 16));
    }
    void TearDown() override
    {
        driver.Shutdown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::remove_all(folder);
    }

    // Waits for the device thread, not for time; the deadline only guards
    // against a stalled device.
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
    // Mixed output as left/right frames averaged to one channel.
    std::vector<int> Captured()
    {
        driver.Shutdown();
        std::ifstream in(output, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int> mono;
        for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
            int16_t l, r;
            std::memcpy(&l, &bytes[i], 2);
            std::memcpy(&r, &bytes[i + 2], 2);
            mono.push_back((l + r) / 2);
        }
        return mono;
    }
    std::string Path(const char* name) const { return folder + "/" + name; }

    std::string folder, output;
    std::vector<GeneratedFile> files;
    SoundDriver driver;
};

} // namespace

TEST_F(GeneratedSoundPlayback, EveryFileParsesAsTheSoundItWasMadeFrom)
{
    struct Case {
        const char* name;
        PcmSound (*make)();
    } cases[] = {{"collectcoin.wav", MakeCoinSound},
                 {"roll.wav", MakeRollSound},
                 {"eggcrack.wav", MakeCrackSound},
                 {"chicken.wav", MakeChickenSound},
                 {"rooster2.wav", MakeRoosterSound}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ifstream in(Path(c.name), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        WavData wav;
        std::string error;
        ASSERT_TRUE(ParseWav(bytes.data(), bytes.size(), &wav, &error)) << error;
        PcmSound made = c.make();
        EXPECT_EQ(wav.rate, made.rate);
        ASSERT_EQ(wav.Frames(), made.samples.size());
        for (size_t i = 0; i < made.samples.size(); i += 97)
            ASSERT_EQ(wav.samples[2 * i], made.samples[i]) << i;
        EXPECT_NE(driver.LoadSound(Path(c.name).c_str(), 0, 1), 0);
    }
}

TEST_F(GeneratedSoundPlayback, OneShotPlaysOnceAndTheRollLoopKeepsGoing)
{
    int32_t chicken = driver.LoadSound(Path("chicken.wav").c_str(), 0, 1);
    int32_t roll = driver.LoadSound(Path("roll.wav").c_str(), 0, 1);
    ASSERT_NE(chicken, 0);
    ASSERT_NE(roll, 0);
    ASSERT_TRUE(driver.Play(chicken, 0));
    ASSERT_TRUE(WaitFor([&] { return driver.ActiveVoices() == 0; }));

    // The game plays the roll at speed x 8000 Hz: 2.6 x 8000 at the start.
    ASSERT_TRUE(driver.SetFrequency(roll, 20800));
    ASSERT_TRUE(driver.PlayLooped(roll));
    uint64_t rollStart = driver.FramesMixed();
    ASSERT_TRUE(WaitFor([&] { return driver.FramesMixed() >= rollStart + 44100 * 5 / 2; }));
    ASSERT_TRUE(driver.Stop(roll));
    // The device may write silence before its first mix, so the output is
    // judged by where the sound is, not by frame counts.
    std::vector<int> out = Captured();
    size_t first = 0, last = out.size();
    while (first < out.size() && std::abs(out[first]) < 200)
        ++first;
    while (last > first && std::abs(out[last - 1]) < 200)
        --last;
    ASSERT_GE(last - first, 44100u * 3);

    // The cluck at the start, loud and about as long as the file.
    int peak = 0;
    for (size_t i = first; i < first + 44100 / 2; ++i)
        peak = std::max(peak, std::abs(out[i]));
    EXPECT_GT(peak, 4000);
    // The last two seconds are the loop: sound all the way, no gap at the joins.
    for (size_t start = last - 44100 * 2; start + 441 < last - 441; start += 441) {
        int windowPeak = 0;
        for (size_t i = start; i < start + 441; ++i)
            windowPeak = std::max(windowPeak, std::abs(out[i]));
        ASSERT_GT(windowPeak, 500) << "silence " << last - start << " frames before the end";
    }
}
