/// @file
/// The push button as drawn: raised, sunken while pushed, caption centred.
#pragma once

#include "gui/ButtonBehaviour.h"

/// The push button as drawn: raised, sunken while pushed, caption centred; sends BN_Clicked. Like every component it
/// belongs to the GUI node it is added to.
class Button : public ButtonBehaviour {
public:
    Button(int x, int y, int width, int height, int id, uint32_t style);

    Component* Clone() const override { return new Button(*this); }
    void Paint(IRenderer* renderer, int x, int y) override;

protected:
    Button(const Button& other) = default;
};
