// The program entry: the game's options, the main window, the loop.
#include "game/GameApp.h"
#include "game/GameOptions.h"
#include "game/GameServices.h"
#include "game/replay/ReplayModes.h"
#include "game/autopilot/Survey.h"
#include "platform/CommandLine.h"
#include "platform/DisplayCheck.h"
#include "platform/QuitSignals.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

GameApp g_app;

// Starts the program again with the options of this run that set the
// clock, the frames, the seed and the renderer, and the ones given; returns
// only when that fails.
int StartAgain(const std::vector<std::string>& args, std::vector<std::string> given)
{
    for (size_t i = 0; i < args.size(); ++i)
        if ((args[i] == "--frames" || args[i] == "--fixed-delta" || args[i] == "--seed" || args[i] == "--renderer") &&
            i + 1 < args.size()) {
            given.push_back(args[i]);
            given.push_back(args[++i]);
        }
    StartProgramAgain(given);
    std::fprintf(stderr, "quorrel: cannot start again\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    GameOptions options;
    std::string error;
    if (!ParseGameOptions(args, options, error)) {
        std::fprintf(stderr, "quorrel: %s (try --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(GameUsage(), stdout);
        std::fputs(ReplayUsage(), stdout);
        return 0;
    }
    if (options.replay.survey)
        return RunSurvey(options.replay.surveyFirst, options.replay.surveyLast);
    if (!StartReplayModes(g_app, options))
        return 1;
    if (options.dumpRoad) {
        DumpRoad(options.dumpRoadNumber, options.dumpRows);
        return 0;
    }

    // SIGINT and SIGTERM close the main window like its close button; one
    // that arrives while the game starts waits for the window.
    HoldQuitSignals();

    g_app.Configure(options);
    // WS_VISIBLE | WS_SYSMENU | WS_THICKFRAME; 640 x 480 client area, icon 106.
    if (!g_app.CreateMainWindow(0x100C0000, 640, 480, "Quorrel", 0, 106, 0) || !IsDisplayAvailable()) {
        std::fprintf(stderr, "quorrel: cannot open a window (no display?)\n");
        return 1;
    }
    ReleaseQuitSignals();
    const int code = g_app.Run();
    // A playback repeats the W that ended its recording without watching.
    if (code == 0 && !WatchRequest().empty() && options.replay.replayPath.empty()) {
        std::fprintf(stderr, "quorrel: watching %s\n", WatchRequest().c_str());
        return StartAgain(args, {"--replay", WatchRequest(), "--then-play"});
    }
    if (code == 0 && options.replay.thenPlay && !options.replay.verify && !options.replay.replayPath.empty()) {
        std::fprintf(stderr, "quorrel: the replay is over; back to the game\n");
        return StartAgain(args, {});
    }
    return code;
}
