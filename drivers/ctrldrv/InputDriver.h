// The input plug-in: IInput on SDL's keyboard and pointer events, read through
// an event watch that Init attaches and Shutdown removes, so records reach
// the listeners as the events arrive.
//
// Game controllers, plugged in before or while the game runs, press keys
// like the keyboard does and send the same records: the D-pad and the left
// stick (past a dead zone) the arrow keys, A Space, B Enter, Start P and
// Back Escape.
#pragma once

#include "framework/plugins/IInput.h"

#include <SDL.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <vector>

class InputDriver : public IInput {
public:
    InputDriver() = default;
    ~InputDriver() override;

    bool Init(IEnvironment* environment, HWND window) override;
    void Shutdown() override;
    bool IsKeyDown(int key) override;
    bool WasKeyPressed(int key) override;
    bool IsTabReversed() override;
    const int32_t* GetMousePosition(int32_t* buffer) override;
    void Update(float seconds) override;
    void SetFixedStep(bool running) override;

    bool IsStarted() const { return m_started; }
    // How many game controllers are open.
    size_t ControllerCount() const { return m_controllers.size(); }

    // The stick's travel (of 32767) below which it presses nothing.
    static constexpr int kStickDeadZone = 12000;

private:
    void ClearKeys();
    static int Watch(void* self, SDL_Event* event);
    void Handle(const SDL_Event& event);
    bool FromOurWindow(uint32_t windowId) const;
    void MovePointer(int windowX, int windowY);
    void Send(int32_t kind, int a, int b, int32_t c);
    void PressKey(int code, int32_t mods, bool repeat);
    void ReleaseKey(int code, int32_t mods);
    // A controller source (bit) holds or lets go of a key; the key is down
    // while any source holds it.
    void HoldFromController(int code, uint8_t source, bool held);
    void HandleController(const SDL_Event& event);
    void OpenController(int deviceIndex);
    void CloseController(SDL_JoystickID id);
    void CloseControllers();

    bool m_started = false;
    HWND m_window = nullptr;
    std::bitset<256> m_down;
    std::bitset<256> m_pressedSinceUpdate;
    std::bitset<256> m_pressedBeforeUpdate;
    // Pressed since the previous fixed step ended; answered while one runs.
    std::bitset<256> m_pressedSinceStep;
    bool m_inFixedStep = false;
    int32_t m_pointer[2] = {0, 0};
    int32_t m_buttons = 0;

    bool m_controllerSystem = false;
    std::map<SDL_JoystickID, SDL_GameController*> m_controllers;
    // Devices announced by the event watch, opened at the next Update.
    std::vector<int> m_devicesToOpen;
    // Per key: which controller sources hold it (buttons, stick).
    std::array<uint8_t, 256> m_controllerHeld{};
};
