// The input a replay plays back: an IInput that answers from recorded input
// records instead of the keyboard. It keeps the same held and pressed keys as
// the input plug-in that delivered the records (a key down while already held
// is the keyboard's repeat and presses nothing) and hands every record to its
// listeners, so the GUI sees what it saw when the run was recorded.
#pragma once

#include "framework/plugins/IInput.h"

#include <bitset>

class ReplayInput : public IInput {
public:
    bool Init(IEnvironment*, HWND) override
    {
        ClearKeys();
        return true;
    }
    void Shutdown() override { ClearKeys(); }
    bool IsKeyDown(int key) override { return key >= 0 && key < 256 && m_down[key]; }
    bool WasKeyPressed(int key) override
    {
        if (key < 0 || key >= 256)
            return false;
        return m_inFixedStep ? m_pressedSinceStep[key] : m_pressedBeforeUpdate[key];
    }
    void SetFixedStep(bool running) override
    {
        m_inFixedStep = running;
        if (!running)
            m_pressedSinceStep.reset();
    }
    bool IsTabReversed() override { return m_down[kKeyLeftShift] || m_down[kKeyRightShift]; }
    const int32_t* GetMousePosition(int32_t* buffer) override
    {
        if (buffer) {
            buffer[0] = m_pointer[0];
            buffer[1] = m_pointer[1];
        }
        return buffer;
    }
    void Update(float) override
    {
        m_pressedBeforeUpdate = m_pressedSinceUpdate;
        m_pressedSinceUpdate.reset();
    }

    // Applies one record as the plug-in did when it sent it, then dispatches it.
    void Feed(const InputEvent& record)
    {
        const int code = record.a;
        if ((record.kind == kInputKeyDown || record.kind == kInputKeyUp) && code > 0 && code < 256) {
            if (record.kind == kInputKeyUp) {
                m_down[code] = false;
            } else {
                if (!m_down[code]) {
                    m_pressedSinceUpdate[code] = true;
                    m_pressedSinceStep[code] = true;
                }
                m_down[code] = true;
            }
        } else if (record.kind == kInputPointerMoved) {
            m_pointer[0] = record.b;
            m_pointer[1] = record.a;
        }
        Dispatch(&record);
    }

private:
    void ClearKeys()
    {
        m_down.reset();
        m_pressedSinceUpdate.reset();
        m_pressedBeforeUpdate.reset();
        m_pressedSinceStep.reset();
        m_inFixedStep = false;
    }

    std::bitset<256> m_down;
    std::bitset<256> m_pressedSinceUpdate;
    std::bitset<256> m_pressedBeforeUpdate;
    std::bitset<256> m_pressedSinceStep;
    bool m_inFixedStep = false;
    int32_t m_pointer[2] = {0, 0};
};
