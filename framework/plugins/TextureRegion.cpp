/*
 * Turns a region's pixel rectangle into fractions of its texture's size.
 */
#include "framework/plugins/TextureRegion.h"

#include "framework/plugins/Texture.h"

void TextureRegion::UpdateCoordinates()
{
    // Also keeps the divisions below from dividing by zero.
    if (texture == nullptr || texture->width <= 0 || texture->height <= 0) {
        umin = umax = vmin = vmax = 0.0f;
        return;
    }
    const float w = static_cast<float>(texture->width);
    const float h = static_cast<float>(texture->height);
    // With texture width 64, x 16 and width 32, umin is 0.25 and umax 0.75.
    umin = static_cast<float>(x) / w;
    umax = static_cast<float>(x + width) / w;
    vmin = static_cast<float>(y) / h;
    vmax = static_cast<float>(y + height) / h;
}
