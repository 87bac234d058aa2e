/// @file
/// The application's stack of states; the first part of the application
/// object. The last element is the top; the stack owns its states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GameState;
struct Event;
struct GuiNotification;

/// The application's stack of states, the first part of the application object. The stack owns its states: it enters
/// them when they are pushed, exits and deletes them when they are popped, and carries out the queue's state requests.
class StateMachine {
public:
    /// Registers "App.StateInitialized" and "App.StateExited" on the global queue.
    StateMachine();
    /// Pops every remaining state and unregisters the two events.
    virtual ~StateMachine();

    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    /// Hands a GUI notification to the top state's OnNotify; returns true.
    virtual bool OnEvent(const GuiNotification* notification);
    /// Pauses the top, pushes state, enters it and posts "App.StateInitialized".
    /// A null state is ignored.
    virtual void PushState(GameState* state);
    /// Takes the top off, exits it, posts "App.StateExited", deletes it and
    /// resumes the new top. Nothing on an empty stack.
    virtual void PopState();
    /// Pop, then push (only the pop with a null state).
    virtual void ChangeState(GameState* state);

    /// "App.ChangeState": the state in p1, or, with p1 null and a text, the
    /// state the text requests ("Play( Level=7 )"), created through the class
    /// registry with the parsed parameters. An unregistered name is warned
    /// about and leaves the stack as it is.
    void ExecuteChangeRequest(const Event& event);
    /// "App.PushState": the state in p1, or the one named exactly by the text
    /// (no parameters); an unregistered name is warned about.
    void ExecutePushRequest(const Event& event);

    /// Updates every state bottom to top; only the top one gets seconds.
    void UpdateStates(float seconds);
    /// The top state's Tick, if there is a state.
    void TickTopState();
    void PopAllStates();

    GameState* TopState() const { return m_states.empty() ? nullptr : m_states.back(); }
    size_t StateCount() const { return m_states.size(); }
    const std::vector<GameState*>& States() const { return m_states; }

protected:
    int32_t m_stateInitializedId = 0;
    int32_t m_stateExitedId = 0;
    std::vector<GameState*> m_states;
};
