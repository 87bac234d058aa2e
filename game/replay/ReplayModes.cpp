/*
 * Checks the replay options and hands the loaded replay to the app's director; a refusal prints
 * its reason and returns before the director is touched.
 */
#include "game/replay/ReplayModes.h"

#include "game/GameApp.h"
#include "game/GameOptions.h"
#include "game/formats/ReplayFile.h"
#include "game/autopilot/Survey.h"
#include "platform/Win32Env.h"

#include <cstdio>
#include <cstdlib>

bool StartReplayModes(GameApp& app, const GameOptions& options)
{
    const ReplayOptions& replay = options.replay;
    if (replay.verify && replay.replayPath.empty()) {
        std::fprintf(stderr, "quorrel: --verify needs --replay FILE\n");
        return false;
    }
    if (replay.replayPath.empty())
        return true;
    ReplayData data;
    std::string error;
    if (!LoadReplayFile(replay.replayPath, data, error)) {
        std::fprintf(stderr, "quorrel: cannot play the replay: %s\n", error.c_str());
        return false;
    }
    // A file can load and still hold no pass, which leaves nothing to play or compare.
    if (data.passes.empty()) {
        std::fprintf(stderr, "quorrel: cannot play the replay: %s holds no pass\n", replay.replayPath.c_str());
        return false;
    }
    // SDL looks these up when its video and audio start, so they must be set before then.
    if (replay.verify) {
        SetEnvironmentVariableA("SDL_VIDEODRIVER", "dummy");
        SetEnvironmentVariableA("SDL_AUDIODRIVER", "dummy");
    }
    app.Replay().SetPlayback(std::move(data), replay.verify);
    return true;
}
