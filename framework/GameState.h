/// @file
/// Base of every application state (title, menu, play, pause). States live on
/// the application's state stack, which owns them: a popped state is exited
/// and deleted.
#pragma once

#include <map>
#include <string>

class IRenderer;
class StateMachine;
struct GuiNotification;

/// Base of every application state (title, play, pause, ...). States live on the application's state stack, which owns
/// them: a popped state is exited and deleted. A state is created by name through the class registry or handed over
/// with PushState.
class GameState {
public:
    using ParameterMap = std::map<std::string, std::string>;

    virtual ~GameState() = default;

    virtual GameState* Clone() = 0;
    /// Called once the state is on top of the stack.
    virtual void Enter() {}
    /// Called when the state has been taken off the stack, before deletion.
    virtual void Exit() {}
    virtual void Render(IRenderer* renderer) = 0;
    /// Every frame; only the top state receives the elapsed time, the others 0.
    virtual void Update([[maybe_unused]] float seconds) {}
    /// Every fixed step (VarnekApp::GetStepLength, 0.05 s by default), top
    /// state only.
    virtual void Tick() {}
    /// Another state was pushed on top of this one / was popped off it.
    virtual void Pause() {}
    virtual void Resume() {}
    /// A GUI notification while this is the top state.
    virtual bool OnNotify([[maybe_unused]] const GuiNotification* notification) { return false; }

    /// The value of a parameter of the request that created the state, or
    /// null when it was not given.
    const std::string* GetParameter(const std::string& key) const
    {
        auto it = parameters.find(key);
        return it == parameters.end() ? nullptr : &it->second;
    }

    /// Empty unless the derived state sets it; the text of the state events.
    std::string name;
    /// The state machine whose stack holds this state; set on push.
    StateMachine* owner = nullptr;
    /// Filled from a textual change request such as "Play( Level=7 )".
    ParameterMap parameters;
};
