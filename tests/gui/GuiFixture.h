// Shared pieces of the GUI tests: a widget that records the events it gets,
// a listener that records notifications, a fake input service, and a
// fixture that leaves the one GUI root empty after every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/IEnvironment.h"
#include "framework/plugins/IInput.h"
#include "gui/GuiRoot.h"
#include "gui/Widget.h"
#include "platform/Win32Types.h"
#include "support/FixedFont.h"
#include "support/RecordingRenderer.h"

class ProbeWidget : public Widget {
public:
    ProbeWidget(int x, int y, int w, int h, int id) : Widget(x, y, w, h, id) {}

    // Copies the event before the base class handles it, so an event is on record whatever Widget
    // makes of it and whatever result comes back.
    bool HandleEvent(const GuiEvent& e) override
    {
        received.push_back(e);
        return Widget::HandleEvent(e);
    }
    // Records only the position it was asked to paint at. It neither draws nor calls
    // Widget::Paint().
    void Paint(IRenderer*, int x, int y) override { paints.push_back({x, y}); }
    // The copy constructor is protected, so outside code copies a probe through here. The copy
    // takes the recorded events and paints along with it.
    Component* Clone() const override { return new ProbeWidget(*this); }

    std::vector<int> Types() const
    {
        std::vector<int> t;
        for (const GuiEvent& e : received)
            t.push_back(e.type);
        return t;
    }
    // Searches from the newest event back and returns null when none has that type. The pointer
    // leads into received, so the next recorded event may invalidate it.
    const GuiEvent* Last(int type) const
    {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->type == type)
                return &*it;
        return nullptr;
    }
    std::vector<GuiEvent> received;
    std::vector<POINT> paints;

protected:
    ProbeWidget(const ProbeWidget&) = default;
};

class NoteLog : public IListener<GuiNotification> {
public:
    bool OnEvent(const GuiNotification* n) override
    {
        // Stores a copy, since the notification itself need not outlive the call. The sender in it
        // is still a plain pointer: compare it, but do not follow it once the widget is gone.
        notes.push_back(*n);
        return false;
    }
    std::vector<int> Codes() const
    {
        std::vector<int> c;
        for (const auto& n : notes)
            c.push_back(n.code);
        return c;
    }
    int Count(int code) const
    {
        int k = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& n : notes)
            k += n.code == code;
        return k;
    }
    std::vector<GuiNotification> notes;
};

// An input service with nothing pressed: tabReversed is the one answer a test can change.
// GetMousePosition() returns the caller's buffer without writing to it.
class FakeInput : public IInput {
public:
    bool Init(IEnvironment*, HWND) override { return true; }
    void Shutdown() override {}
    bool IsKeyDown(int) override { return false; }
    bool WasKeyPressed(int) override { return false; }
    bool IsTabReversed() override { return tabReversed; }
    const int32_t* GetMousePosition(int32_t* buffer) override { return buffer; }
    void Update(float) override {}
    bool tabReversed = false;
};

class GuiFixture : public ::testing::Test {
protected:
    GuiRoot& root = GuiRoot::Instance();
    RecordingRenderer renderer;
    FixedFont font;
    NoteLog rootNotes;

    void SetUp() override
    {
        root.SetRenderer(&renderer);
        root.SetScreenSize(640, 480);
        root.AddListener(&rootNotes);
    }
    void TearDown() override
    {
        // The root lives on after the fixture, whose log and renderer it points to, so both are
        // detached. The log goes first and hears nothing of the clean-up; focus, capture and modal
        // state are cleared before the widgets they may refer to are deleted.
        root.RemoveListener(&rootNotes);
        root.SetActive(nullptr);
        root.ReleaseCapture();
        root.SetModal(nullptr);
        root.EnableInput(true);
        root.DeleteChildren(false);
        root.FlushDeleted();
        // Needs the EnableInput(true) above, in case a test had switched input off.
        Move(-1000, -1000, 0); // forget the button state and any drag
        root.SetRenderer(nullptr);
    }

    template <class T>
    T* Add(T* c, Component* parent = nullptr)
    {
        // The root or the parent holds the widget from here on, so a test must not delete it
        // directly. The return value keeps the concrete type, which lets a test create and add in
        // one expression.
        if (parent)
            parent->AddChild(c);
        else
            root.AddChild(c);
        return c;
    }
    bool Move(int x, int y, int buttons)
    {
        // InputEvent takes y before x, and both are cut to 16 bits.
        InputEvent e{kInputPointerMoved, static_cast<int16_t>(y), static_cast<int16_t>(x), buttons};
        return root.HandleInput(e);
    }
    bool Wheel(int x, int y, bool forward)
    {
        InputEvent e{forward ? kInputWheelForward : kInputWheelBack, static_cast<int16_t>(y), static_cast<int16_t>(x),
                     0};
        return root.HandleInput(e);
    }
    bool KeyDown(int key, int mods = 0)
    {
        InputEvent e{kInputKeyDown, static_cast<int16_t>(key), 0, mods};
        return root.HandleInput(e);
    }
    bool KeyUp(int key, int mods = 0)
    {
        InputEvent e{kInputKeyUp, static_cast<int16_t>(key), 0, mods};
        return root.HandleInput(e);
    }
    bool Char(int c)
    {
        // Takes an int so that codes above 127 arrive as positive values.
        InputEvent e{kInputCharacter, 0, 0, c};
        return root.HandleInput(e);
    }
    // An arrow key as the input plug-in delivers it: the key down, then its
    // scan code as a character marked as a navigation key's.
    bool Arrow(int key, int mods = 0)
    {
        // The key down's result is dropped; the caller gets the result of the character record.
        KeyDown(key, mods);
        InputEvent e{kInputCharacter, 0, 0, key | kInputNavigationKey};
        return root.HandleInput(e);
    }
    void Type(const std::string& text)
    {
        // Where char is signed, byte 0xCB would otherwise arrive as -53 instead of 203.
        for (char c : text)
            Char(static_cast<unsigned char>(c));
    }
};
