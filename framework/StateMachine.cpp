/*
 * Keeps a stack of game states and calls their enter, pause, resume and exit hooks as it changes.
 * Direct calls act at once; requests from the event queue are first turned into a state object and
 * then take the same PushState and ChangeState path. Each completed push or pop is announced on
 * the global queue with the state's name.
 */
#include "framework/StateMachine.h"

#include "framework/CEventQueue.h"
#include "framework/ClassRegistry.h"
#include "framework/GameState.h"
#include "framework/Log.h"
#include "framework/StateRequest.h"

StateMachine::StateMachine()
{
    m_stateInitializedId = GetGlobalQueue()->RegisterEvent("App.StateInitialized");
    m_stateExitedId = GetGlobalQueue()->RegisterEvent("App.StateExited");
}

StateMachine::~StateMachine()
{
    // Runs after the derived parts are gone, so only the base pop applies.
    while (!m_states.empty())
        StateMachine::PopState();
    // The events go last because the pops above still post "App.StateExited".
    GetGlobalQueue()->UnregisterEvent(m_stateInitializedId);
    GetGlobalQueue()->UnregisterEvent(m_stateExitedId);
}

bool StateMachine::OnEvent(const GuiNotification* notification)
{
    if (!m_states.empty())
        m_states.back()->OnNotify(notification);
    return true;
}

void StateMachine::PushState(GameState* state)
{
    if (state == nullptr)
        return;
    if (!m_states.empty())
        m_states.back()->Pause();
    m_states.push_back(state);
    // The owner is set before Enter, so that Enter can already reach the application.
    state->owner = this;
    state->Enter();
    GetGlobalQueue()->Post("App.StateInitialized", state->name);
}

void StateMachine::PopState()
{
    if (m_states.empty())
        return;
    GameState* top = m_states.back();
    // The state leaves the stack before its Exit runs, so Exit sees the state below as the top and
    // cannot pop itself a second time.
    m_states.pop_back();
    top->Exit();
    // Posted before the delete, because the name belongs to the state.
    GetGlobalQueue()->Post("App.StateExited", top->name);
    delete top;
    if (!m_states.empty())
        m_states.back()->Resume();
}

void StateMachine::ChangeState(GameState* state)
{
    // A state underneath is resumed and paused again on the way: with A below B, changing to C
    // runs B's Exit, A's Resume, A's Pause and C's Enter.
    PopState();
    PushState(state);
}

void StateMachine::ExecuteChangeRequest(const Event& event)
{
    // An event with neither pointer nor text also comes here and only pops the top.
    if (event.p1 != 0 || event.text.empty()) {
        ChangeState(reinterpret_cast<GameState*>(event.p1));
        return;
    }
    StateRequest request = ParseStateRequest(event.text);
    GameState* state = GetClassRegistry()->Create(request.name);
    if (state == nullptr) {
        LogError("VarnekApp: Trying to change to unregistered state %s", event.text.c_str());
        return;
    }
    // Set before the change, so that Enter finds its parameters.
    state->parameters = std::move(request.parameters);
    ChangeState(state);
}

void StateMachine::ExecutePushRequest(const Event& event)
{
    GameState* state = reinterpret_cast<GameState*>(event.p1);
    if (state == nullptr && !event.text.empty()) {
        state = GetClassRegistry()->Create(event.text);
        if (state == nullptr) {
            LogError("VarnekApp: Trying to push unregistered state %s", event.text.c_str());
            return;
        }
    }
    PushState(state);
}

// With three states and 0.02 seconds, the states get 0, 0 and 0.02 from bottom to top.
void StateMachine::UpdateStates(float seconds)
{
    // By index: a state may change the stack from its Update.
    for (size_t i = 0; i < m_states.size(); ++i)
        m_states[i]->Update(i + 1 == m_states.size() ? seconds : 0.0f);
}

void StateMachine::TickTopState()
{
    if (!m_states.empty())
        m_states.back()->Tick();
}

void StateMachine::PopAllStates()
{
    // Unlike the destructor this calls the virtual PopState, so an override sees each pop. A lower
    // state is resumed just before its own turn to exit.
    while (!m_states.empty())
        PopState();
}
