// What main does for --replay, --verify and --survey before the window opens.
#pragma once

class GameApp;
struct GameOptions;

// Loads the replay to play back (refusing, with a message, a file that is
// none), makes --verify headless. False when the program should end with
// exit code 1.
bool StartReplayModes(GameApp& app, const GameOptions& options);
