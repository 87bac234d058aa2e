// The fairness survey: for each road, whether steering with full knowledge
// of the road can collect the road's coin target before anything blocks
// every way on, and how the autopilot, seeing only the screen, does on it.
// Both run the play state itself, headless, at sixty passes a second.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class GSGame;

// One attempt of the autopilot at a road: the play state on its own, keys
// reaching it as input records (the input the program's keyboard gives),
// a decision every third pass, sixty passes a second; as in the program, the
// keys decided on reach the input after the pass's update.
struct PilotRun {
    bool finished = false;
    int rows = 0;
    uint32_t coins = 0;
    uint32_t target = 0;
    double seconds = 0;  // game seconds played
    std::string message; // why the attempt ended, when it failed
    // The autopilot's decisions and the processor time they took, in all
    // and at most for one.
    long decisions = 0;
    double planSeconds = 0;
    double worstPlanSeconds = 0;
};
// setUp, when given, may change the road's objects once GET READY is over,
// before the autopilot's first decision; watch sees the game after every
// pass's update.
PilotRun FlyRoad(int road, double maxSeconds, const std::function<void(GSGame&)>& setUp = nullptr,
                 const std::function<void(const GSGame&)>& watch = nullptr);

// What a search that knows every row of the road finds. The egg is taken to
// pass each row in one lane and to change lanes by at most one per row (at
// its steering limit of 45 degrees it moves one lane sideways per row); a lane
// is open in a row when nothing stands in it there. The model is generous to
// the egg (it turns at once, the rings of the stone heads are left out), so a
// road it cannot finish cannot be finished by any steering; one it can
// finish may still ask for more than a player can do.
struct RoadVerdict {
    bool finishable = false;
    // The first row no lane of which can be reached, when there is one
    // before the target is met (0 otherwise).
    int firstBlockedRow = 0;
    // The most coins a way through can collect, and the row where the best
    // way meets the target (or the rows searched).
    uint32_t bestCoins = 0;
    int rows = 0;
};
RoadVerdict SearchRoad(int road, int maxRows);

// --survey FIRST LAST: one line per road on standard output. Returns the exit
// code.
int RunSurvey(int first, int last);
