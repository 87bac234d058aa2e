// Where the input plug-in's events come from. Each system has one source:
// SdlInputSource (SDL's event watch and game controllers) on Linux,
// WindowMessageInputSource (the window's messages and XInput) on Windows.
// A source turns what the system reports into the driver's On... calls:
// key codes as scan codes, pointer positions in drawing-surface pixels,
// controller buttons as ControllerButton.
#pragma once

#include "platform/Win32Types.h"

#include <cstddef>
#include <memory>

class InputDriver;

// The controller buttons the game uses.
enum class ControllerButton { Left, Right, Up, Down, A, B, Start, Back };

class InputEventSource {
public:
    virtual ~InputEventSource() = default;
    // Starts reporting the input of window (null: of every window) to driver.
    virtual bool Start(InputDriver* driver, HWND window) = 0;
    // Stops reporting; no On... call comes once this returns.
    virtual void Stop() = 0;
    // At every update of the driver: controllers plugged in since, pads
    // that are polled.
    virtual void Poll(float seconds) = 0;
    virtual size_t ControllerCount() const = 0;
};

// The system's source, not yet started.
std::unique_ptr<InputEventSource> CreateInputEventSource();
