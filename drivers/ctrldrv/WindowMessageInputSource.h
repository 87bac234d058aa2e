// The input plug-in's events on Windows: the game window's keyboard and
// pointer messages, seen through a subclass of the window that passes every
// message on unchanged, and game pads through XInput, polled at every
// update (a pad not yet plugged in is looked for once a second, because
// asking an empty slot is slow).
#pragma once

#include "drivers/ctrldrv/InputEventSource.h"
#include "platform/Win32Types.h"

#include <windows.h>
#include <xinput.h>

#include <array>
#include <bitset>
#include <string>

class WindowMessageInputSource : public InputEventSource {
public:
    static constexpr int kPads = 4;
    static constexpr float kPadSearchSeconds = 1.0f;

    // How a pad's state is read: XInputGetState's signature.
    using PadReader = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

    // A reader replaces the system's XInput (tests feed pads through it).
    explicit WindowMessageInputSource(PadReader padReader = nullptr) : m_padReader(padReader) {}
    ~WindowMessageInputSource() override;

    bool Start(InputDriver* driver, HWND window) override;
    void Stop() override;
    void Poll(float seconds) override;
    size_t ControllerCount() const override;

private:
    static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
    void Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Key(WPARAM wParam, LPARAM lParam, bool down);
    void Typed(WPARAM wParam);
    void Pointer(LPARAM lParam, WPARAM wParam);
    // Lets go of every key this source holds (the window lost the keyboard).
    void ReleaseHeldKeys();
    void PollPad(int index, bool search);

    InputDriver* m_driver = nullptr;
    HWND m_window = nullptr;
    bool m_subclassed = false;
    std::bitset<256> m_held;
    // Bytes of a character the active code page sends in several messages.
    std::string m_pendingCharacter;

    PadReader m_padReader = nullptr;
    HMODULE m_xinput = nullptr;
    PadReader m_getState = nullptr;
    std::array<bool, kPads> m_padConnected{};
    std::array<XINPUT_GAMEPAD, kPads> m_padState{};
    float m_sinceSearch = 0;
};
