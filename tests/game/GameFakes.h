// Recording stand-ins for the sound and input plug-ins, installed as the
// game's services for the length of a test.
#pragma once

#include "framework/plugins/IInput.h"
#include "framework/plugins/ISound.h"
#include "game/GameServices.h"

#include <set>
#include <string>
#include <vector>

// Keeps what the game asks of its sound and input services in plain containers that a test fills
// or reads directly. Sound requests append to one list in call order and report success, while the
// input side answers from two key sets. FakeServices owns one of each and publishes their
// addresses, so it must outlive any code that still uses the services.
class RecordingSound : public ISound {
public:
    bool Init(IEnvironment*, HWND, int) override { return true; }
    bool Shutdown() override { return true; }
    int32_t LoadSound(const char*, int, int) override { return 0; }
    bool Play(int32_t sound, int) override { return Record("Play", sound); }
    bool PlayLooped(int32_t sound) override { return Record("PlayLooped", sound); }
    bool Stop(int32_t sound) override { return Record("Stop", sound); }
    bool StopAll() override { return Record("StopAll", 0); }
    bool SetFrequency(int32_t sound, int hertz) override { return Record("SetFrequency", sound, hertz); }

    struct Call {
        std::string operation;
        int32_t sound;
        int value;
    };
    std::vector<Call> calls;

    // A sound of -1 matches whatever id was recorded, so Count("StopAll") needs no id although
    // that call is stored with sound 0.
    int Count(const std::string& operation, int32_t sound = -1) const
    {
        int n = 0;
        for (const Call& call : calls)
            if (call.operation == operation && (sound == -1 || call.sound == sound))
                ++n;
        return n;
    }

private:
    bool Record(const char* operation, int32_t sound, int value = 0)
    {
        calls.push_back({operation, sound, value});
        return true;
    }
};

class ScriptedInput : public IInput {
public:
    bool Init(IEnvironment*, HWND) override { return true; }
    void Shutdown() override {}
    bool IsKeyDown(int key) override { return held.count(key) != 0; }
    bool WasKeyPressed(int key) override { return pressed.count(key) != 0; }
    bool IsTabReversed() override { return false; }
    const int32_t* GetMousePosition(int32_t* buffer) override
    {
        buffer[0] = buffer[1] = 0;
        return buffer;
    }
    // An update ends key presses but leaves held keys down. A test that never calls it must clear
    // the pressed set itself.
    void Update(float) override { pressed.clear(); }

    std::set<int> held;
    std::set<int> pressed;
};

// Installs the fakes as the game's services and removes them afterwards.
struct FakeServices {
    RecordingSound sound;
    ScriptedInput input;
    FakeServices()
    {
        GetGameServices().sound = &sound;
        GetGameServices().input = &input;
        GetGameServices().renderer = nullptr;
    }
    // Assigning a fresh GameServices resets the whole structure, including members a test set on
    // its own, so nothing keeps pointing at the dying fakes.
    ~FakeServices() { GetGameServices() = GameServices(); }
};
