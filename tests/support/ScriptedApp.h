// An application whose Update runs the test's script, one call per pass, and
// quits at once when there is none. Derived is the test's own application
// class, which the script receives.
#pragma once

#include "framework/VarnekApp.h"

#include <functional>
#include <vector>

template <class Derived>
struct ScriptedApp : VarnekApp {
    void Draw(IRenderer*) override {}
    void Update(float seconds) override
    {
        ++passes;
        deltas.push_back(seconds);
        if (script)
            script(static_cast<Derived&>(*this));
        else
            RequestQuit(0);
    }
    void Tick() override { ++ticks; }

    std::function<void(Derived&)> script;
    int passes = 0;
    int ticks = 0;
    std::vector<float> deltas;
};
