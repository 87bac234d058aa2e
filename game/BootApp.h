// The program's application until the game's own takes its place: it shows
// the loading screen and runs the loop until its window is closed.
#pragma once

#include "framework/VarnekApp.h"

class BootApp : public VarnekApp {
public:
    void Draw(IRenderer* renderer) override {}
    void Update(float seconds) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
