// The input plug-in: IInput on SDL's keyboard and pointer events, read through
// an event watch that Init attaches and Shutdown removes, so records reach
// the listeners as the events arrive.
#pragma once

#include "framework/plugins/IInput.h"

#include <SDL.h>

#include <bitset>
#include <cstdint>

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

private:
    void ClearKeys();
    static int Watch(void* self, SDL_Event* event);
    void Handle(const SDL_Event& event);
    bool FromOurWindow(uint32_t windowId) const;
    void MovePointer(int windowX, int windowY);
    void Send(int32_t kind, int a, int b, int32_t c);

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
};
