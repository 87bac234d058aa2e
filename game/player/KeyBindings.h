// The keys the game's three play actions answer to. The play state asks
// through these functions, never for fixed keys, so that a player can bind
// other keys; the bindings are plain scan codes (framework/plugins/KeyCodes.h)
// kept in the console variables key_left, key_right and key_space.
#pragma once

#include <string>

class VariableRegistry;

enum class GameAction {
    Left,
    Right,
    Space, // skips GET READY and the pauses after a road
};

constexpr int kGameActionCount = 3;

// The scan code bound to the action (by default Left arrow, Right arrow,
// Space).
int BoundKey(GameAction action);
// Binds the action to a scan code 1..255; false, binding unchanged, for
// any other code.
bool BindKey(GameAction action, int key);
// Back to the default keys.
void ResetKeyBindings();

// The variable that holds the action's key ("key_left", ...).
const char* KeyBindingVariable(GameAction action);
// Takes the bindings from the variables; a missing or bad value keeps the
// binding it had.
void LoadKeyBindings(const VariableRegistry& variables);
// Writes every binding into its variable.
void StoreKeyBindings(VariableRegistry& variables);

// A short name for a scan code, for the settings screen ("LEFT", "A").
std::string KeyName(int key);

// The input plug-in's answers for the key bound to the action.
bool GameActionDown(GameAction action);
bool GameActionPressed(GameAction action);
