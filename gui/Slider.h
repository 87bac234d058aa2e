/// @file
/// The slider as drawn: a grey track with the thumb in the highlight colour.
#pragma once

#include "gui/SliderBehaviour.h"

/// The slider as drawn: a grey track with the thumb in the highlight colour. Owned by its parent node.
class Slider : public SliderBehaviour {
public:
    Slider(int x, int y, int width, int height, uint32_t style, int id);

    Component* Clone() const override { return new Slider(*this); }
    void Paint(IRenderer* renderer, int x, int y) override;

protected:
    Slider(const Slider& other) = default;
};
