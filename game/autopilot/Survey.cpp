/*
 * Tests a range of roads in two independent ways and prints the results as a Markdown table. One
 * way walks the generated rows lane by lane and keeps the most coins that can be carried to each
 * lane; headings, speed and rings play no part in it. The other plays the real play state pass by
 * pass, with the autopilot's choices fed in as key records. That second way swaps the global game
 * services for its own while it runs, so nothing else may rely on them meanwhile.
 */
#include "game/autopilot/Survey.h"

#include "framework/plugins/KeyCodes.h"
#include "game/autopilot/Autopilot.h"
#include "game/states/GSGame.h"
#include "game/GameServices.h"
#include "game/player/KeyBindings.h"
#include "game/replay/ReplayInput.h"
#include "game/play/Road.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr float kPass = 1.0f / 60;

void Press(ReplayInput& input, int key, bool down)
{
    input.Feed({down ? kInputKeyDown : kInputKeyUp, static_cast<int16_t>(key), 0, 0});
}

} // namespace

// maxSeconds is game time, not waiting time: 900 allows 54000 passes. setUp runs once, after the
// opening pass; watch runs after each later one. Either may be empty.
PilotRun FlyRoad(int road, double maxSeconds, const std::function<void(GSGame&)>& setUp,
                 const std::function<void(const GSGame&)>& watch)
{
    PilotRun run;
    // The services point at the local input from here on, so any exit added below has to put this
    // copy back first.
    GameServices saved = GetGameServices();
    ReplayInput input;
    input.Init(nullptr, nullptr);
    GetGameServices() = GameServices();
    GetGameServices().input = &input;
    {
        // The inner block destroys the game while its input is still installed, before the old
        // services return.
        GSGame game;
        game.SetRoadNumber(road);
        game.StartAttempt();
        run.target = game.Target();
        // Space ends the get-ready pause. It stays down over one input and game update so that the
        // game can see it; the loop's first input update takes in the release. This pass isn't
        // counted in run.seconds.
        Press(input, BoundKey(GameAction::Space), true);
        input.Update(0);
        game.Update(kPass);
        Press(input, BoundKey(GameAction::Space), false);
        if (setUp)
            setUp(game);
        // As in the program: the autopilot decides at the fixed step, before
        // the pass's update, which still steers with the keys held; the keys
        // it chose reach the input after the update, for the next pass.
        bool left = false, right = false;
        bool wantLeft = false, wantRight = false;
        const long passes = static_cast<long>(maxSeconds * 60);
        for (long pass = 0; pass < passes && !game.Failed() && !game.WellDone(); ++pass) {
            const bool decide = pass % kPilotPassesPerDecision == 0;
            if (decide) {
                PilotView view = LookAtRoad(game);
                view.held = left ? -1 : right ? 1 : 0;
                // A choice made in pass 3 is fed after that pass's update, so it steers passes 4,
                // 5 and 6, and pass 3 still belongs to the held keys.
                view.lagPasses = 1;
                // Processor time: what the decision costs whatever else runs.
                const std::clock_t start = std::clock();
                const Steer steer = ChooseSteer(view);
                const double took = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
                ++run.decisions;
                run.planSeconds += took;
                run.worstPlanSeconds = std::max(run.worstPlanSeconds, took);
                wantLeft = steer == Steer::kLeft;
                wantRight = steer == Steer::kRight;
            }
            input.Update(kPass);
            game.Update(kPass);
            run.seconds += kPass;
            if (watch)
                watch(game);
            if (decide) {
                // Only changes are fed, so a key held over several decisions gives one press. The
                // assignment in the argument also records the new state.
                if (wantLeft != left)
                    Press(input, BoundKey(GameAction::Left), left = wantLeft);
                if (wantRight != right)
                    Press(input, BoundKey(GameAction::Right), right = wantRight);
            }
        }
        run.finished = game.WellDone();
        run.rows = game.Rows();
        run.coins = game.Coins();
        if (game.Failed())
            run.message = game.Message();
        else if (!run.finished)
            run.message = "out of time";
    }
    GetGameServices() = saved;
    return run;
}

RoadVerdict SearchRoad(int road, int maxRows)
{
    RoadVerdict verdict;
    // Road 1 needs 50 coins. The table prints the same sum, so the two must change together.
    const uint32_t target = static_cast<uint32_t>(road + 49);
    Road generator;
    generator.Start(road);
    constexpr int W = Road::kWidth;
    // best[l]: most coins on a way that reaches lane l in the current row;
    // -1 where no way does. The egg starts in the middle lane.
    std::vector<int> best(W, -1), next(W, -1);
    best[W / 2] = 0;
    // The row the egg stands on when the road starts is free; the rows come
    // toward it one by one.
    for (int row = 1; row <= maxRows; ++row) {
        generator.Scroll();
        bool blocked[W] = {};
        bool coin[W] = {};
        for (const Road::GeneratedObject& object : generator.LastRow()) {
            const std::string kind = object.kind;
            if (object.lane < 0 || object.lane >= W)
                continue;
            if (kind == "coin") {
                coin[object.lane] = true;
            } else {
                // An obstacle wins over a coin in the same lane, since blocked lanes are skipped
                // before coins are counted.
                blocked[object.lane] = true;
            }
        }
        std::fill(next.begin(), next.end(), -1);
        for (int from = 0; from < W; ++from) {
            if (best[from] < 0)
                continue;
            // A way shifts one lane at most per row. With 3 coins in lane 4 and 5 in lane 5, a
            // coin in the next row's lane 4 makes that lane 5 + 1 = 6.
            for (int to = std::max(0, from - 1); to <= std::min(W - 1, from + 1); ++to) {
                if (blocked[to])
                    continue;
                const int coins = best[from] + (coin[to] ? 1 : 0);
                next[to] = std::max(next[to], coins);
            }
        }
        best.swap(next);
        const int most = *std::max_element(best.begin(), best.end());
        verdict.rows = row;
        // bestCoins keeps the figure of the row before, the last one that could be reached.
        if (most < 0) {
            verdict.firstBlockedRow = row;
            return verdict;
        }
        // This can fall from row to row: if the lane holding 30 coins is walled off and another
        // carries 27, it becomes 27.
        verdict.bestCoins = static_cast<uint32_t>(most);
        if (verdict.bestCoins >= target) {
            verdict.finishable = true;
            return verdict;
        }
    }
    return verdict;
}

// Both ends of the range are included, and the result is 0 however the roads turn out.
int RunSurvey(int first, int last)
{
    std::printf("| Road | Target | Finishable | First blocked row | Best coins (row) | Autopilot |\n");
    std::printf("|---:|---:|---|---:|---:|---|\n");
    int finishable = 0, piloted = 0;
    long decisions = 0;
    double planSeconds = 0, worst = 0;
    for (int road = first; road <= last; ++road) {
        const RoadVerdict verdict = SearchRoad(road, 20000);
        const PilotRun run = FlyRoad(road, 900);
        finishable += verdict.finishable ? 1 : 0;
        piloted += run.finished ? 1 : 0;
        decisions += run.decisions;
        planSeconds += run.planSeconds;
        worst = std::max(worst, run.worstPlanSeconds);
        char pilot[128];
        if (run.finished)
            std::snprintf(pilot, sizeof pilot, "finished at row %d", run.rows);
        else
            std::snprintf(pilot, sizeof pilot, "%u coins, row %d: %s", run.coins, run.rows, run.message.c_str());
        std::printf("| %d | %d | %s | %s | %u (%d) | %s |\n", road, road + 49, verdict.finishable ? "yes" : "no",
                    verdict.firstBlockedRow > 0 ? std::to_string(verdict.firstBlockedRow).c_str() : "-",
                    verdict.bestCoins, verdict.rows, pilot);
        // Shows each road's line as soon as it is done, as a long range takes a while.
        std::fflush(stdout);
    }
    std::printf("\n%d of %d roads can be finished; the autopilot finished %d.\n", finishable, last - first + 1,
                piloted);
    std::printf(
        "The autopilot's decisions (one every third pass) took %.3f ms on average, %.3f ms at most (processor time).\n",
        decisions > 0 ? planSeconds * 1000 / static_cast<double>(decisions) : 0.0, worst * 1000);
    return 0;
}
