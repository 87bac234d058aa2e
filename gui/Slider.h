// The slider as drawn: a grey track with the thumb in the highlight colour.
#pragma once

#include "gui/SliderBase.h"

class Slider : public SliderBase {
public:
    Slider(int x, int y, int width, int height, uint32_t style, int id);

    Component* Clone() const override { return new Slider(*this); }
    void Paint(IRenderer* renderer, int x, int y) override;

protected:
    Slider(const Slider& other) = default;
};
