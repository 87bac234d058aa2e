// The autopilot's planner on small hand-made scenes: what it steers toward
// and away from, first on a view alone, then in the play state itself, where
// its keys reach the egg through the input a pass late as in the program.
#include "support/ScratchHome.h"

#include "game/maths/GameRandom.h"
#include "game/autopilot/Autopilot.h"
#include "game/play/Coin.h"
#include "game/play/Egg.h"
#include "game/states/GSGame.h"
#include "game/play/Moai.h"
#include "game/autopilot/Survey.h"
#include "game/play/XmasTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Placed {
    PilotView::Thing::Kind kind;
    int lane; // -4..4
    float y;  // the objects of the road stand on half rows
};

PilotView ViewOf(float eggX, float eggY, const std::vector<Placed>& things)
{
    PilotView view;
    view.eggX = eggX;
    view.eggY = eggY;
    view.speed = 2.6f;
    view.lagPasses = 1;
    for (const Placed& placed : things)
        view.things.push_back({placed.kind, static_cast<float>(placed.lane), placed.y});
    return view;
}

constexpr auto kCoin = PilotView::Thing::kCoin;
constexpr auto kObstacle = PilotView::Thing::kObstacle;

} // namespace

// Scenes in which only one first move will do: a tree close ahead with the
// lanes on one side blocked turns the egg at once to the other; a coin
// close to one side that only a turn made now reaches turns it that way.
TEST(AutopilotChoice, TurnsAwayFromTreesAndTowardCoins)
{
    struct Case {
        const char* name;
        float eggX, eggY;
        std::vector<Placed> things;
        Steer expected;
    };
    const std::vector<Case> cases = {
        {"tree ahead, rocks to the left",
         0,
         20.0f,
         {{kObstacle, 0, 17.5f}, {kObstacle, -1, 17.5f}, {kObstacle, -2, 17.5f}},
         Steer::kRight},
        {"tree ahead, rocks to the right",
         0,
         20.0f,
         {{kObstacle, 0, 17.5f}, {kObstacle, 1, 17.5f}, {kObstacle, 2, 17.5f}},
         Steer::kLeft},
        {"coin to the right", 0, 18.65f, {{kCoin, 1, 17.5f}}, Steer::kRight},
        {"coin to the left", 0, 18.65f, {{kCoin, -1, 17.5f}}, Steer::kLeft},
        {"nothing near", 0, 20.0f, {{kObstacle, 3, 8.5f}}, Steer::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseSteer(ViewOf(c.eggX, c.eggY, c.things)), c.expected);
    }
}

// What the autopilot saw on road 18 just before it broke the egg: a stone
// head ahead to the right about to fire a ring across the egg's lane, a tree
// nearer by on the left. The way past the ring on its left is wide open if
// taken now; a way between the ring and the head, begun by turning right, is
// as good in the plans but narrow, and put off from one decision to the
// next it closed. The first move that leaves more ways open wins: not Right.
TEST(AutopilotChoice, PrefersTheMoveThatLeavesMoreWaysOpen)
{
    PilotView view = ViewOf(0.208f, 20.094f,
                            {{kObstacle, -1, 18.5f},
                             {kObstacle, 3, 17.5f},
                             {kObstacle, 4, 16.5f},
                             {kObstacle, -4, 15.5f},
                             {kObstacle, 2, 14.5f}});
    view.heading = -18;
    view.speed = 3.8f;
    view.things.push_back({PilotView::Thing::kHead, 1, 16.5f, -0.934f, -0.358f, 0.75f});
    EXPECT_NE(ChooseSteer(view), Steer::kRight);
}

class AutopilotFlight : public ::testing::Test {
protected:
    void SetUp() override { GameRandom::Seed(1); }

    // Road 1 with its own objects taken away and these put in their place,
    // the egg rolling from (0, 20) as it does from the start.
    PilotRun Fly(const std::vector<Placed>& things, double seconds, const std::function<void(GSGame&)>& more = nullptr,
                 const std::function<void(const GSGame&)>& watch = nullptr)
    {
        return FlyRoad(
            1, seconds,
            [&](GSGame& game) {
                game.KeepOnlyEgg();
                game.GetEgg()->transform.SetPosition(vector3(0, 20, 0.4f));
                for (const Placed& placed : things) {
                    GameObject* object = nullptr;
                    if (placed.kind == kCoin)
                        object = new Coin;
                    else
                        object = new XmasTree;
                    object->transform.SetPosition(vector3(static_cast<float>(placed.lane), placed.y, 0));
                    game.AddObject(object);
                }
                if (more)
                    more(game);
            },
            watch);
    }

    ScratchHome home;
};

// A narrow way, as the autopilot met it on road 1: a tree just ahead to the
// left, the next rows closing in from the left and from the right, so that
// only a hard right turn begun at once passes between them; then a coin
// beyond. What the egg does is the play state's own motion and contacts.
TEST_F(AutopilotFlight, TakesTheOnlyWayThroughAndTheCoinBeyond)
{
    const PilotRun run = Fly({{kObstacle, -4, 20.5f},
                              {kObstacle, 0, 19.5f},
                              {kObstacle, 4, 18.5f},
                              {kObstacle, 1, 18.5f},
                              {kObstacle, -2, 17.5f},
                              {kObstacle, 2, 17.5f},
                              {kCoin, 3, 16.5f},
                              {kObstacle, 2, 15.5f}},
                             3, [](GSGame& game) {
                                 Egg& egg = *game.GetEgg();
                                 egg.transform.SetPosition(vector3(0.751f, 20.459f, 0.4f));
                                 egg.heading = 21;
                                 egg.speed = 3.4f;
                             });
    EXPECT_EQ(run.message, "out of time");
    EXPECT_EQ(run.coins, 1u);
}

// A stone head a lane to the egg's left fires a ring across the egg's lane
// just as the egg comes by, too late to dodge it once it is there: the egg
// keeps out of its way beforehand.
TEST_F(AutopilotFlight, KeepsOutOfTheWayOfARing)
{
    const PilotRun run = Fly({}, 3, [](GSGame& game) {
        Moai* head = new Moai;
        head->heading = 0; // the rings fly toward +x
        head->fireTime = 1.45f;
        head->transform.SetPosition(vector3(-1, 15.5f, 0));
        game.AddObject(head);
    });
    EXPECT_EQ(run.message, "out of time");
}

// The keys the autopilot decides on reach the egg a pass later, as the
// program types them after the pass's update: faced with a tree close ahead
// and rocks to its left, it holds Right from its first decision on, and the
// egg turns from the second pass on, a degree a pass.
TEST_F(AutopilotFlight, ItsKeysSteerFromThePassAfterTheDecision)
{
    std::vector<float> headings;
    Fly({{kObstacle, 0, 17.5f}, {kObstacle, -1, 17.5f}, {kObstacle, -2, 17.5f}}, 4.0 / 60, nullptr,
        [&](const GSGame& game) { headings.push_back(game.GetEgg()->heading); });
    ASSERT_EQ(headings.size(), 4u);
    EXPECT_EQ(headings[0], 0);
    EXPECT_NEAR(headings[1], 1, 1e-4);
    EXPECT_NEAR(headings[2], 2, 1e-4);
}
