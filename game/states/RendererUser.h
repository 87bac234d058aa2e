// A game state that sets the renderer up beyond what it draws each frame
// (the play state's light). After a renderer switch the new renderer knows
// nothing of it; the application hands it to the state again once the
// game's assets have been loaded from it.
#pragma once

class IRenderer;

class RendererUser {
public:
    virtual void SetUpRenderer(IRenderer* renderer) = 0;

protected:
    ~RendererUser() = default;
};
