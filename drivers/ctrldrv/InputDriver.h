// The input plug-in: IInput on the keyboard, pointer and game controllers of
// the game's window. The system's event source (InputEventSource: SDL's
// events on Linux, the window's messages and XInput on Windows) reports what
// happens through the On... calls as it happens; the driver keeps the key
// state and sends the records to the listeners.
//
// Game controllers, plugged in before or while the game runs, press keys
// like the keyboard does and send the same records: the D-pad and the left
// stick (past a dead zone) the arrow keys, A Space, B Enter, Start P and
// Back Escape.
#pragma once

#include "drivers/ctrldrv/InputEventSource.h"
#include "framework/plugins/IInput.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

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
    size_t ControllerCount() const { return m_source ? m_source->ControllerCount() : 0; }

    // The stick's travel (of 32767) below which it presses nothing.
    static constexpr int kStickDeadZone = 12000;

    // What the event source reports. Modifiers: bit 0 Ctrl, bit 1 Shift.
    void OnKey(int code, int32_t mods, bool down, bool repeat);
    // A typed character in Windows-1252 (control characters are not text).
    void OnCharacter(unsigned char character);
    // The pointer in drawing-surface pixels, with the buttons held (bit 0
    // left, bit 1 right, bit 2 middle).
    void OnPointer(int surfaceX, int surfaceY, int32_t buttons);
    void OnWheel(bool forward);
    void OnControllerButton(ControllerButton button, bool down);
    // One axis of the left stick, -32768..32767, growing rightwards and
    // downwards.
    void OnControllerStick(bool vertical, int value);
    // A controller went away: whatever it held is let go.
    void OnControllerGone();

private:
    void ClearKeys();
    void Send(int32_t kind, int a, int b, int32_t c);
    void PressKey(int code, int32_t mods, bool repeat);
    void ReleaseKey(int code, int32_t mods);
    // A controller source (bit) holds or lets go of a key; the key is down
    // while any source holds it.
    void HoldFromController(int code, uint8_t source, bool held);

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

    std::unique_ptr<InputEventSource> m_source;
    // Per key: which controller sources hold it (buttons, stick).
    std::array<uint8_t, 256> m_controllerHeld{};
};
