// The game's command line. The framework keeps the arguments but does not
// interpret them; these options are the game's own.
#pragma once

#include "game/replay/ReplayOptions.h"

#include <cstdint>
#include <string>
#include <vector>

// One scripted input action: at pass `pass`, press, release, tap a key or
// type text.
struct ScriptedAction {
    int64_t pass = 0;
    enum Kind {
        kDown,
        kUp,
        kTap,
        kText
    } kind = kTap;
    std::string value; // key name (SDL spelling) or text
};

struct GameOptions {
    bool help = false;
    // Quit in order after this many passes of the main loop (0 = never).
    int64_t frames = 0;
    // Every pass advances the clock by this many seconds (0 = real time).
    double fixedDelta = 0;
    bool hasSeed = false;
    unsigned seed = 0;
    // --dump-road N ROWS: print the generated rows of road N and exit.
    bool dumpRoad = false;
    int dumpRoadNumber = 0;
    int dumpRows = 0;
    // --input SCRIPT: keys typed by the program itself at given passes.
    std::vector<ScriptedAction> input;
    // --renderer NAME: the renderer library to start with ("gfxdrv.dll" or
    // "glgfxdrv.dll"); sets the console variable `renderer`. Empty: not given.
    std::string renderer;
    // Replays, autopilot and survey (ReplayOptions.h).
    ReplayOptions replay;
};

// Parses argv (without the program name). On a bad argument returns false
// and puts a one-line explanation into error.
bool ParseGameOptions(const std::vector<std::string>& args, GameOptions& options, std::string& error);

const char* GameUsage();

// Parses "PASS:ACTION:VALUE;..." with ACTION down, up, tap or text.
bool ParseInputScript(const std::string& script, std::vector<ScriptedAction>& actions, std::string& error);

// Prints one JSON line per generated row of road, for rows 1..rows.
void DumpRoad(int road, int rows);
