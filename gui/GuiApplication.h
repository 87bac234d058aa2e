/// @file
/// varnek::Application with the GUI wired in: the GUI root draws over the
/// states, moves on every frame, uses the built-in font, and hands its
/// notifications to the top state's OnNotify. Header-only and optional.
#pragma once

#include "framework/Application.h"
#include "gui/GuiRoot.h"

#include <string>

namespace varnek {

/// An Application whose frames end with the GUI tree (GuiRoot) and whose top state receives the GUI's notifications.
/// A state adds its widgets in Enter (the tree owns them) and removes them in Exit.
class GuiApplication : public Application {
public:
    /// As Application.
    explicit GuiApplication(std::string firstState, int width = 640, int height = 480)
        : Application(std::move(firstState), width, height)
    {}

    /// Starts as Application, then gives the GUI the built-in font and listens to it.
    bool InitInstance() override
    {
        if (!Application::InitInstance())
            return false;
        GuiRoot::Instance().SetDefaultFont(Font());
        GuiRoot::Instance().AddListener(this);
        return true;
    }
    /// Stops listening to the GUI and pops the states.
    void OnDestroy() override
    {
        GuiRoot::Instance().RemoveListener(this);
        Application::OnDestroy();
    }
    /// The states, then the GUI tree over them.
    void Draw(IRenderer* renderer) override
    {
        Application::Draw(renderer);
        GuiRoot& gui = GuiRoot::Instance();
        gui.SetRenderer(renderer);
        gui.SetScreenSize(renderer->GetWidth(), renderer->GetHeight());
        gui.Render();
    }
    /// Moves the GUI on, then Application::Update.
    void Update(float seconds) override
    {
        GuiRoot::Instance().Update(seconds);
        Application::Update(seconds);
    }
};

} // namespace varnek
