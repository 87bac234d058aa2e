/// @file
/// Map from class name to a factory function; states are created by name
/// through it ("Title", "Play", ...).
#pragma once

#include <map>
#include <string>

class GameState;

using ClassFactory = GameState* (*)();

/// Map from class name to factory function, through which states are created by name ("App.ChangeState" with a state's
/// name). One per process (GetClassRegistry()); the objects it creates belong to the caller, in practice the state
/// stack.
class ClassRegistry {
public:
    /// Stores factory under name. A taken name is kept unless replace is set;
    /// then the call returns false.
    bool Register(const std::string& name, ClassFactory factory, bool replace);
    /// A new object of the named class, or null when the name is unknown.
    GameState* Create(const std::string& name) const;
    bool IsRegistered(const std::string& name) const { return m_factories.count(name) != 0; }

private:
    std::map<std::string, ClassFactory> m_factories;
};

/// The one registry, created on first use and destroyed at process exit.
ClassRegistry* GetClassRegistry();

// Registers T under name during static initialisation:
//   static ClassRegistration<TitleState> s_title("Title");
/// Registers class T under a name during static initialisation, so that a program's states can be requested by name
/// before main runs; one static object per state class.
template <class T>
struct ClassRegistration {
    explicit ClassRegistration(const char* name)
    {
        GetClassRegistry()->Register(
            name, []() -> GameState* { return new T; }, true);
    }
};
