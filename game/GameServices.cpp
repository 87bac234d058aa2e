/*
 * Process-wide state the game shares: the service pointers, two switches for what may be stored,
 * and the replay asked for. The key queries look up the input pointer on each call, so a refreshed
 * plug-in takes effect at once.
 */
#include "game/GameServices.h"

#include "framework/plugins/IInput.h"

GameServices& GetGameServices()
{
    static GameServices services;
    return services;
}

bool GameKeyPressed(int key)
{
    IInput* input = GetGameServices().input;
    return input != nullptr && input->WasKeyPressed(key);
}

bool GameKeyDown(int key)
{
    IInput* input = GetGameServices().input;
    return input != nullptr && input->IsKeyDown(key);
}

VariableRegistry* GameVariables()
{
    return GetGameServices().variables;
}

namespace {
bool g_userFilesWritable = true;
bool g_playerResultsKept = true;
std::string g_watchRequest;
} // namespace

void SetUserFilesWritable(bool writable)
{
    g_userFilesWritable = writable;
}

bool UserFilesWritable()
{
    return g_userFilesWritable;
}

void SetPlayerResultsKept(bool kept)
{
    g_playerResultsKept = kept;
}

bool PlayerResultsKept()
{
    return g_playerResultsKept;
}

void SetWatchRequest(const std::string& replayPath)
{
    g_watchRequest = replayPath;
}

// The reference is to the stored string itself, so a later SetWatchRequest changes what a holder
// of it sees.
const std::string& WatchRequest()
{
    return g_watchRequest;
}
