// The player's best results on disk, which several instances of the game
// may change at once. Every change takes the lock of the data folder (the
// lock file "score.lock" beside the tables), reads the road's table as it
// is on disk now, enters the change and writes the table, so that no
// instance loses another one's result. The replay of a road's best run
// (best_<road>.qrp) is written in the same locked step as the table that
// makes the run the best, so the two never drift apart.
//
// The game's own view of the table (BestResults, held by the run's replay)
// stays the run's: what another instance entered shows from the next read.
#pragma once

#include "game/player/BestResults.h"

#include <cstdint>
#include <string>
#include <vector>

class BestResultsFile {
public:
    struct Outcome {
        // The table on disk holds the change (or has no place for the
        // result: ten better ones are there).
        bool kept = false;
        // The result's place in the table on disk; -1 when not in it.
        int place = -1;
        // Why the table could not be written, as the system says it.
        std::string why;
        // Why the best replay could not be written; empty when it was, or
        // when none was due.
        std::string replayWhy;
    };

    // Enters result into the road's table on disk. When it is the best there
    // and replay is not empty, replay becomes the road's best replay.
    static Outcome Enter(int road, const BestResult& result, const std::vector<uint8_t>& replay);
    // Gives the entry that was entered as `entered` the name.
    static Outcome Rename(int road, const BestResult& entered, const std::string& name);
    // Removes the temporary files that a write of a table or a best replay
    // left behind when the program was killed during it. Returns how many.
    static int RemoveLeftovers();

    // The lock file beside the tables; empty when the user has no data
    // folder.
    static std::string LockPath();
    // The road's best replay; empty when the user has no data folder.
    static std::string BestReplayPath(int road);
};
