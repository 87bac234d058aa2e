/// @file
/// The text field as drawn: sunken frame, caret, selection and text.
#pragma once

#include "gui/EditBehaviour.h"

/// The text field as drawn: sunken frame, caret, selection and text. Owned by its parent node.
class Edit : public EditBehaviour {
public:
    Edit(int x, int y, int width, int height, uint32_t style, int id);

    Component* Clone() const override { return new Edit(*this); }
    void Paint(IRenderer* renderer, int x, int y) override;

protected:
    Edit(const Edit& other) = default;
};
