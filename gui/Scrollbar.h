/// @file
/// The scroll bar as drawn: a grey ground under its buttons and slider.
#pragma once

#include "gui/ScrollbarBehaviour.h"

/// The scroll bar as drawn: a grey ground under its buttons and slider. Owned by its parent node.
class Scrollbar : public ScrollbarBehaviour {
public:
    Scrollbar(int x, int y, int width, int height, uint32_t style, int id);

    Component* Clone() const override { return new Scrollbar(*this); }
    void Paint(IRenderer* renderer, int x, int y) override;

protected:
    Scrollbar(const Scrollbar& other) = default;
};
