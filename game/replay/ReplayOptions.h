// The command-line options of replays, the autopilot and the survey; part of
// the game's options (GameOptions.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ReplayOptions {
    // --record FILE: the run is written to FILE when the program ends.
    std::string recordPath;
    // --replay FILE: the run recorded in FILE is played back.
    std::string replayPath;
    // --verify (with --replay): headless, as fast as it goes, compares every
    // pass with the recording.
    bool verify = false;
    // --then-play (with --replay): when the playback is over the program
    // starts again for a game; the menu's "watch the best run" asks for it.
    bool thenPlay = false;
    // --no-draw: the loop draws no frames.
    bool noDraw = false;
    // --autopilot: the game steers itself.
    bool autopilot = false;
    // --survey FIRST LAST: the fairness table of roads FIRST..LAST.
    bool survey = false;
    int surveyFirst = 0;
    int surveyLast = 0;
};

// One of the options above at args[i]: 1 when it was taken (i moved past its
// values), -1 with error set when it was given wrongly, 0 when args[i] is
// none of them.
int ParseReplayOption(const std::vector<std::string>& args, size_t& i, ReplayOptions& options, std::string& error);

// The lines of --help that describe these options.
const char* ReplayUsage();
