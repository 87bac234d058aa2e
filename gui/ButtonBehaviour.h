/// @file
/// Push button behaviour: presses and clicks by the left pointer button (with
/// capture, so dragging out and back in works), Space and Enter.
#pragma once

#include "gui/Widget.h"

enum ButtonStyle : uint32_t {
    BS_Pushed = 0x1,
    BS_EnteredUp = 0x2,
    BS_Tracking = 0x4,
    BS_NoAutoEdge = 0x80000000u,
};

enum ButtonNotification : int32_t {
    BN_Clicked = 0x3000,
    BN_Pushed = 0x3001,
    BN_Released = 0x3002,
};

/// Push button behaviour without drawing: presses and clicks by the pointer (with capture) and by Space and Enter,
/// reported as notifications. Owned by its parent node.
class ButtonBehaviour : public Widget {
public:
    ButtonBehaviour(int x, int y, int width, int height, int id, uint32_t style);

    bool HandleEvent(const GuiEvent& e) override;
    virtual bool IsPushed() const { return (m_style & BS_Pushed) != 0; }

protected:
    bool IsUsable() const { return IsEnabled() && IsVisible(); }
};
