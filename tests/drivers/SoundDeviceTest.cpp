// The sound plug-in on the system's own device (SDL's audio on Linux,
// waveOut on Windows): sounds play to their end through the device's thread,
// and a machine without a device goes on silently. Waits are for the
// device's thread, never for time.
#include "drivers/audiodrv/SoundDriver.h"

#include "support/ScratchDir.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Until done() or a deadline that only guards against a stalled device.
bool WaitForDevice(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(SoundDevice, PlaysToTheEndAndStartsAgainAfterShutdown)
{
    ScratchDir dir;
    const std::string wav = dir.Put("tone.wav", MakeWav(WavSpec{}, 2205, 441.0));
    SoundDriver driver;
    const bool opened = driver.Init(nullptr, nullptr, 16);
    EXPECT_EQ(opened, driver.HasDevice());
    const int32_t sound = driver.LoadSound(wav.c_str(), 0, 1);
    ASSERT_NE(sound, 0);
    if (!opened) {
        // Silent, but every call still answers.
        EXPECT_TRUE(driver.Play(sound, 0));
        EXPECT_TRUE(driver.StopAll());
        EXPECT_TRUE(driver.Shutdown());
        GTEST_SKIP() << "no audio device on this machine";
    }
    ASSERT_TRUE(driver.Play(sound, 0));
    ASSERT_TRUE(driver.PlayLooped(sound));
    // A tenth of a second at 22050 Hz: over once the device has pulled it.
    ASSERT_TRUE(WaitForDevice([&] { return driver.ActiveVoices() == 1; }));
    const uint64_t mixed = driver.FramesMixed();
    ASSERT_TRUE(WaitForDevice([&] { return driver.FramesMixed() > mixed + 4096; }));
    EXPECT_EQ(driver.ActiveVoices(), 1u); // the loop goes on
    EXPECT_TRUE(driver.Shutdown());
    EXPECT_FALSE(driver.HasDevice());
    EXPECT_EQ(driver.ActiveVoices(), 0u);

    ASSERT_TRUE(driver.Init(nullptr, nullptr, 16));
    const int32_t again = driver.LoadSound(wav.c_str(), 0, 1);
    ASSERT_TRUE(driver.Play(again, 0));
    ASSERT_TRUE(WaitForDevice([&] { return driver.ActiveVoices() == 0; }));
    EXPECT_TRUE(driver.Shutdown());
}
