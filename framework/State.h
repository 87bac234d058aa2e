/// @file
/// A state base that writes Clone itself and reaches its application by type,
/// a registration that gives a state its name, and the state requests of the
/// global queue under names of their own. Header-only and optional: GameState,
/// ClassRegistration and the queue's events stay as they are.
#pragma once

#include "framework/CEventQueue.h"
#include "framework/ClassRegistry.h"
#include "framework/GameState.h"
#include "framework/VarnekApp.h"

#include <string>

namespace varnek {

/// Asks for the top state to be replaced by the state request names ("Play" or "Play( Level=3 )"), at the next
/// dispatch of the queue ("App.ChangeState").
inline void RequestChangeState(const std::string& request)
{
    GetGlobalQueue()->Post("App.ChangeState", request);
}
/// Asks for the state named to be pushed over the top one ("App.PushState"); a pushed state takes no parameters.
inline void RequestPushState(const std::string& name)
{
    GetGlobalQueue()->Post("App.PushState", name);
}
/// Asks for the top state to be popped; the one below it resumes ("App.PopState").
inline void RequestPopState()
{
    GetGlobalQueue()->Post("App.PopState");
}
/// Asks for the main loop to end after the current pass ("App.ShutDown").
inline void RequestShutDown()
{
    GetGlobalQueue()->Post("App.ShutDown");
}

/// Base of a state class Derived of application App: Clone, an empty Render and typed access to the application are
/// written once here. Derive as `class Title : public varnek::State<Title, MyApp>` and register the class with
/// StateRegistration, which names it.
template <class Derived, class App = VarnekApp>
class State : public GameState {
public:
    /// A new state of the same class with the same name (the state machine's copies of a registered state).
    GameState* Clone() override
    {
        Derived* copy = new Derived;
        copy->name = name;
        return copy;
    }
    /// Draws nothing; a state that draws overrides it.
    void Render(IRenderer* renderer) override { static_cast<void>(renderer); }

    /// The application whose stack holds the state, from Enter on; null before the state is pushed or when the stack
    /// belongs to another class than App.
    App* GetApp() const { return dynamic_cast<App*>(owner); }
};

/// Registers the state class T under a name during static initialisation, like ClassRegistration, and gives every
/// state created by that name the name (GameState::name), so that the state sets none itself. One name per class.
template <class T>
struct StateRegistration {
    /// Registers T as name, replacing a class registered under that name before.
    explicit StateRegistration(const char* stateName)
    {
        Name() = stateName;
        GetClassRegistry()->Register(
            stateName,
            []() -> GameState* {
                GameState* state = new T;
                state->name = Name();
                return state;
            },
            true);
    }
    /// The name T was registered under.
    static std::string& Name()
    {
        static std::string name;
        return name;
    }
};

} // namespace varnek
