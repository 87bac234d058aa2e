// The road chooser: a heading, two lines of text and an edit field for the
// road number. Enter in the field starts that road; Escape returns to the
// menu.
#pragma once

#include "framework/GameState.h"
#include "framework/IListener.h"
#include "gui/GuiEvent.h"

#include <cstdint>

class Edit;

class GSChooseNumber : public GameState, public IListener<GuiNotification> {
public:
    GSChooseNumber() { name = "GSChooseNumber"; }

    GameState* Clone() override;
    void Enter() override;
    void Exit() override;
    void Render(IRenderer* renderer) override;
    void Update(float seconds) override;
    bool OnNotify(const GuiNotification* notification) override;
    bool OnEvent(const GuiNotification* notification) override { return OnNotify(notification); }

    int32_t Road() const { return m_road; }
    Edit* Field() const { return m_field; }

private:
    int32_t m_road = 0;
    // Owned by the GUI root, which deletes it on Exit.
    Edit* m_field = nullptr;
};
