// The plug-in objects the game's states talk to. The application refreshes
// them every pass from its plug-in slots; tests fill them with their own
// recording objects. Every pointer may be null: the game then goes on
// without that service.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IInput;
class IRenderer;
class ISound;
class VarnekApp;
class VariableRegistry;

struct GameServices {
    IRenderer* renderer = nullptr;
    ISound* sound = nullptr;
    IInput* input = nullptr;
    // The application, for its console and plug-in switches.
    VarnekApp* app = nullptr;
    // The console variables (the application's, or a test's).
    VariableRegistry* variables = nullptr;
    // The replay of the run as recorded so far; empty (or unset) when the
    // run is not recorded.
    std::function<std::vector<uint8_t>()> recordedRun;
};

GameServices& GetGameServices();

// Input queries that answer false without an input plug-in.
bool GameKeyPressed(int key);
bool GameKeyDown(int key);

// The console variables, or null without them.
VariableRegistry* GameVariables();

// While a replay plays back, the player's best results and settings are read
// but never written: what a replay does is not the player's doing.
void SetUserFilesWritable(bool writable);
bool UserFilesWritable();

// Whether the play state enters results into the best results at all; the
// autopilot's runs are not the player's. On by default.
void SetPlayerResultsKept(bool kept);
bool PlayerResultsKept();

// A best replay the player asked to watch from the menu; the program ends
// and starts again playing it back. Empty when none was asked for.
void SetWatchRequest(const std::string& replayPath);
const std::string& WatchRequest();
