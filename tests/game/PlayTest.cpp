/*
 * Plays the game without a window, sound device or real keyboard and checks its rules: phases,
 * steering, contacts, road generation, speed, scores and saved results. The fixture gives each
 * test a scratch home folder, recording services and a fresh game. Most tests bring the game into
 * the playing phase, place objects on or near the egg, run a frame or a collision pass and read
 * back state and recorded sounds. Time passes only through the seconds given to the updates. Some
 * tests also change global assets or switches and set them back themselves.
 */
#include "GameFakes.h"
#include "support/FixedFont.h"
#include "support/RecordingRenderer.h"
#include "support/ScratchDir.h"
#include "support/ScratchHome.h"

#include "framework/CEventQueue.h"
#include "framework/plugins/KeyCodes.h"
#include "framework/plugins/MeshData.h"
#include "game/maths/GameRandom.h"
#include "game/player/BestResults.h"
#include "game/play/Coin.h"
#include "game/play/Egg.h"
#include "game/play/Fence.h"
#include "game/states/GSGame.h"
#include "game/GameAssets.h"
#include "game/play/Moai.h"
#include "game/play/MoaiShot.h"
#include "game/play/Road.h"
#include "game/play/Rock.h"
#include "game/formats/ScoreTable.h"
#include "game/play/Splat.h"
#include "gui/Edit.h"
#include "gui/EditBehaviour.h"

#include <memory>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Distinct ids, so a recorded call tells which sound was meant. None is 0, which is recorded for
// StopAll, or -1, which matches any sound when counting.
enum Sounds {
    kCoin = 11,
    kRoll = 12,
    kCrack = 13,
    kChicken = 14,
    kRooster = 15
};

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameAssets& assets = GetGameAssets();
        assets.coinSound = kCoin;
        assets.rollSound = kRoll;
        assets.crackSound = kCrack;
        assets.chickenSound = kChicken;
        assets.roosterSound = kRooster;
        // A fixed seed, so that what draws on this generator runs the same way each time.
        GameRandom::Seed(1);
    }

    // A game on road, past GET READY, sounds recorded from here on.
    void StartPlaying(int road = 1)
    {
        game.SetRoadNumber(road);
        game.StartAttempt();
        fakes.input.pressed = {kKeySpace};
        game.Update(0.01f);
        // The fake keeps a key pressed until the set is emptied, and the next frame would see
        // Space again.
        fakes.input.pressed.clear();
        // A fatal check in a helper leaves just the helper. The calling test goes on after it.
        ASSERT_FALSE(game.GetReady());
    }

    // The road's table holds ten results of `coins` coins.
    static void FillBestResults(int road, uint32_t coins)
    {
        // Loading comes first because it names the road, while Save takes no argument.
        BestResults best;
        best.Load(road);
        for (int i = 0; i < 10; ++i)
            best.Insert({"FULL", coins, 1000, 20260101});
        ASSERT_TRUE(best.Save());
    }

    // Members are destroyed in reverse order, so the game goes first, while its services and the
    // home folder still exist.
    ScratchHome home;
    FakeServices fakes;
    GSGame game;
};

// Holds the kind as a string, so that comparing two rows compares the text and not the address of
// a literal.
struct RowObject {
    std::string kind;
    int lane;
    float angle;
    bool operator==(const RowObject& o) const { return kind == o.kind && lane == o.lane && angle == o.angle; }
};

// The objects of the first rows of a road, as the generator makes them.
std::vector<std::vector<RowObject>> GenerateRoad(int number, int rows)
{
    Road road;
    road.Start(number);
    std::vector<std::vector<RowObject>> result;
    for (int r = 0; r < rows; ++r) {
        // The last row is copied after each scroll, because the next one replaces it.
        road.Scroll();
        std::vector<RowObject> row;
        for (const Road::GeneratedObject& object : road.LastRow())
            row.push_back({object.kind, object.lane, object.angle});
        result.push_back(row);
    }
    return result;
}

} // namespace

TEST_F(PlayTest, AttemptStartsWithEggCoinStartLineAndChicken)
{
    game.SetRoadNumber(3);
    game.StartAttempt();
    ASSERT_EQ(game.Objects().size(), 2u);
    EXPECT_EQ(game.Objects()[0]->kind, kKindEgg);
    EXPECT_FLOAT_EQ(game.GetEgg()->Position().y, 18.5f);
    EXPECT_EQ(game.Objects()[1]->kind, kKindCoin);
    EXPECT_EQ(*game.GetRoad().Tiles().Get(0, 18), 4);
    EXPECT_EQ(*game.GetRoad().Tiles().Get(0, 17), 1);
    EXPECT_EQ(*game.GetRoad().Tiles().Get(1, 17), 2);
    EXPECT_TRUE(game.GetReady());
    EXPECT_FLOAT_EQ(game.PhaseTime(), 5);
    // The number of coins needed grows by one a road: 50 on road 1, 51 on road 2 and 52 here.
    EXPECT_EQ(game.Target(), 52u);
    EXPECT_EQ(fakes.sound.Count("StopAll"), 1);
    EXPECT_EQ(fakes.sound.Count("Play", kChicken), 1);
}

TEST_F(PlayTest, SpaceEndsGetReadyAndStartsTheRollingSound)
{
    game.StartAttempt();
    // A second without a key is less than the five of the phase, so GET READY must still be
    // showing.
    game.Update(1.0f);
    EXPECT_TRUE(game.GetReady());
    EXPECT_EQ(fakes.sound.Count("PlayLooped"), 0);
    fakes.input.pressed = {kKeySpace};
    game.Update(0.01f);
    EXPECT_FALSE(game.GetReady());
    ASSERT_EQ(fakes.sound.Count("PlayLooped", kRoll), 1);
    // The frequency follows the start of the loop, so it must be the last call recorded.
    const auto& last = fakes.sound.calls.back();
    EXPECT_EQ(last.operation, "SetFrequency");
    EXPECT_EQ(last.value, 20800); // 2.6 * 8000
}

TEST_F(PlayTest, FirstPlayFrameScrollsOnceAndGeneratesRowZero)
{
    StartPlaying();
    EXPECT_EQ(game.Rows(), 0);
    // The egg starts one row short of the scroll line: a frame without
    // motion scrolls exactly once; any motion forward makes it twice.
    game.Update(0);
    EXPECT_EQ(game.Rows(), 1);
    // The start position is 18.5, and a scroll carries the egg along with the road by one row.
    EXPECT_GE(game.GetEgg()->Position().y, 19.5f);
    EXPECT_EQ(*game.GetRoad().Tiles().Get(0, 19), 4); // the start line moved one row
}

TEST_F(PlayTest, SteeringClampsAtFortyFiveDegrees)
{
    Egg egg;
    for (int i = 0; i < 20; ++i) {
        egg.SteerLeft(0.05f);
        if (i == 14) {
            // Fifteen steps of 0.05 s at 60 degrees a second reach exactly 45. The five further
            // steps must not add to it.
            EXPECT_NEAR(egg.heading, -45, 1e-4); // 0.75 s
        }
    }
    EXPECT_FLOAT_EQ(egg.heading, -45);
    // Two seconds would be enough for 120 degrees. The way from -45 to 45 takes 90, so the upper
    // limit is tested too.
    for (int i = 0; i < 40; ++i)
        egg.SteerRight(0.05f);
    EXPECT_FLOAT_EQ(egg.heading, 45);
}

TEST_F(PlayTest, EggRollsForwardAndTurns208DegreesPerSecond)
{
    Egg egg;
    // A hundred small steps make one second: at speed 2.6 the egg moves to y = -2.6, as forward is
    // -y.
    for (int i = 0; i < 100; ++i)
        egg.Update(0.01f, game);
    EXPECT_NEAR(egg.Position().y, -2.6f, 1e-3);
    EXPECT_NEAR(egg.Position().x, 0, 1e-5);
    const vector3& d = egg.transform.GetDirection();
    const double t = 208 * 3.14159265358979 / 180;
    // The direction starts at +z and rolls about x towards -y. The tolerance leaves room for the
    // error that a hundred small turns add up.
    EXPECT_NEAR(d.y, -std::sin(t), 2e-3);
    EXPECT_NEAR(d.z, std::cos(t), 2e-3);
}

TEST_F(PlayTest, RoadEdgeLimits)
{
    struct Case {
        float x;
        bool fails;
    };
    // The limits differ in one point: exactly 4.3 on the right already fails, while exactly -4.3
    // on the left is still on the road.
    const Case cases[] = {{4.3f, true}, {4.29f, false}, {-4.3f, false}, {-4.31f, true}, {0, false}};
    for (const Case& c : cases) {
        // Starting again for each case also removes the failure of the one before.
        StartPlaying();
        vector3 p = game.GetEgg()->Position();
        p.x = c.x;
        game.GetEgg()->transform.SetPosition(p);
        game.Update(0); // no motion: only the checks
        EXPECT_EQ(game.Failed(), c.fails) << c.x;
        if (c.fails) {
            EXPECT_EQ(game.Message(), "YOU LEFT THE SAFE ROAD!");
        }
    }
}

TEST_F(PlayTest, CoinContactBoundary)
{
    for (float offset : {0.49f, 0.5f}) {
        StartPlaying();
        // The game takes over the object, so the test does not delete it.
        Coin* coin = new Coin;
        vector3 egg = game.GetEgg()->Position();
        coin->transform.SetPosition(egg + vector3(offset, offset, 0));
        game.AddObject(coin);
        game.CollisionPass();
        bool collected = offset < 0.5f;
        // The collision pass marks the coin as dead but does not free it, so the pointer can still
        // be read here.
        EXPECT_EQ(coin->dead, collected) << offset;
        EXPECT_EQ(game.Coins(), collected ? 1u : 0u);
        EXPECT_EQ(fakes.sound.Count("Play", kCoin), collected ? 1 : 0);
        // The recorder is shared by both rounds, and the sound of the first coin must not count in
        // the second.
        fakes.sound.calls.clear();
    }
}

TEST_F(PlayTest, ObstacleBreaksTheEggTwice)
{
    StartPlaying();
    // Drops what starting the attempt recorded, so the counts below belong to the contact alone.
    fakes.sound.calls.clear();
    Rock* rock = new Rock;
    rock->transform.SetPosition(game.GetEgg()->Position());
    game.AddObject(rock);
    game.CollisionPass();
    EXPECT_TRUE(game.Failed());
    EXPECT_EQ(game.Message(), "YOU BROKE THE EGG!");
    int splats = 0;
    for (const auto& object : game.Objects())
        splats += object->kind == kKindSplat;
    // One pass treats the contact twice, which shows in the doubled crack and stop calls. The 20
    // splats are the total after both.
    EXPECT_EQ(splats, 20);
    EXPECT_EQ(fakes.sound.Count("Play", kCrack), 2);
    EXPECT_EQ(fakes.sound.Count("Stop", kRoll), 2);
}

TEST_F(PlayTest, FailureRestartsTheSameRoadAfterSpace)
{
    StartPlaying(7);
    // No coin was collected, so there is no result to name and Space is free to end the pause.
    game.Fail("YOU BROKE THE EGG!");
    // A second without a key must not end the pause.
    game.Update(1);
    EXPECT_TRUE(game.Failed());
    fakes.input.pressed = {kKeySpace};
    game.Update(0.01f);
    EXPECT_FALSE(game.Failed());
    EXPECT_TRUE(game.GetReady());
    EXPECT_EQ(game.RoadNumber(), 7);
}

TEST_F(PlayTest, WellDoneWinsOverFailureInTheSameFrame)
{
    // A table full of better runs: no name is asked, Space ends the pause.
    FillBestResults(1, 100);
    StartPlaying(1);
    // 49 coins collected; the 50th lies on the egg together with a rock.
    for (int i = 0; i < 49; ++i) {
        Coin* coin = new Coin;
        coin->transform.SetPosition(game.GetEgg()->Position());
        game.AddObject(coin);
        // A pass for each coin collects them one by one without moving the egg or the road.
        game.CollisionPass();
    }
    ASSERT_EQ(game.Coins(), 49u);
    Coin* coin = new Coin;
    // Slightly ahead of the egg in its rolling direction and far within contact range. The frame
    // below moves the egg by just 2.6 * 0.001.
    coin->transform.SetPosition(game.GetEgg()->Position() + vector3(0, -0.01f, 0));
    game.AddObject(coin);
    Fence* fence = new Fence;
    fence->transform.SetPosition(game.GetEgg()->Position() + vector3(0, -0.01f, 0));
    game.AddObject(fence);
    fakes.sound.calls.clear();
    game.Update(0.001f);
    EXPECT_EQ(game.Coins(), 50u);
    // Both flags are set by the one frame. What follows shows which of them counts: the rooster
    // plays and the road number goes up.
    EXPECT_TRUE(game.Failed());
    EXPECT_TRUE(game.WellDone());
    EXPECT_EQ(fakes.sound.Count("Play", kRooster), 1);
    fakes.input.pressed = {kKeySpace};
    game.Update(0.01f);
    EXPECT_EQ(game.RoadNumber(), 2);
    EXPECT_TRUE(game.GetReady());
    EXPECT_FALSE(game.Failed());
    EXPECT_EQ(game.Target(), 51u);
}

TEST_F(PlayTest, EqualRoadsAndRoadsApartBy65536AreIdentical)
{
    // 700 rows go past row 500, where fences begin, so the comparison covers them too.
    auto road5 = GenerateRoad(5, 700);
    EXPECT_EQ(road5, GenerateRoad(5, 700));
    // 65541 and 5 share their low 16 bits, and the generator must not tell them apart.
    EXPECT_EQ(road5, GenerateRoad(5 + 65536, 700));
    EXPECT_NE(road5, GenerateRoad(6, 700));
}

TEST_F(PlayTest, OnlyTheMoaiMayShareTheCoinsLane)
{
    Road road;
    road.Start(11);
    int moaiOnCoin = 0;
    for (int r = 0; r < 4000; ++r) {
        road.Scroll();
        const std::vector<Road::GeneratedObject>& row = road.LastRow();
        for (size_t i = 0; i < row.size(); ++i)
            for (size_t j = i + 1; j < row.size(); ++j)
                if (row[i].lane == row[j].lane) {
                    // The order within the row matters: the coin comes first and the moai is added
                    // to its lane later.
                    EXPECT_STREQ(row[i].kind, "coin") << "row " << r + 1;
                    EXPECT_STREQ(row[j].kind, "moai") << "row " << r + 1;
                    ++moaiOnCoin;
                }
    }
    // Without one such meeting the checks in the loop would never have run and the test would
    // prove nothing.
    EXPECT_GT(moaiOnCoin, 0);
}

// Past row 500 every kind has appeared: each scroll adds the generated row's
// objects, in its order, on their lanes in row 0 moved along one row, the
// moai, trees and rocks turned by their angles.
TEST_F(PlayTest, ScrollCreatesTheObjectsOfTheGeneratedRow)
{
    // Trees and rocks share one object kind. A name missing here makes the lookup throw, so a new
    // generator kind is noticed.
    const std::map<std::string, int> kinds = {{"coin", kKindCoin},
                                              {"moai", kKindMoai},
                                              {"tree", kKindRockOrTree},
                                              {"rock", kKindRockOrTree},
                                              {"fence", kKindFence}};
    game.SetRoadNumber(11);
    game.StartAttempt();
    std::map<std::string, int> seen;
    for (int r = 0; r < 700; ++r) {
        // New objects are added at the end, so those of this scroll start at the old size.
        const size_t first = game.Objects().size();
        game.ScrollOnce();
        const std::vector<Road::GeneratedObject>& row = game.GetRoad().LastRow();
        ASSERT_EQ(game.Objects().size() - first, row.size()) << "row " << r + 1;
        for (size_t i = 0; i < row.size(); ++i) {
            const GameObject& object = *game.Objects()[first + i];
            const std::string kind = row[i].kind;
            ++seen[kind];
            EXPECT_EQ(object.kind, kinds.at(kind)) << kind;
            // Lane 4 is the middle of the nine: lanes 0 to 8 lie at x = -4 to 4.
            EXPECT_FLOAT_EQ(object.Position().x, static_cast<float>(row[i].lane - 4)) << kind;
            EXPECT_FLOAT_EQ(object.Position().y, 1.5f) << kind;
            // The same turn on a fresh transform gives the expected up vector. Fences and coins
            // are compared with an unturned one.
            Transform3D turned;
            if (kind == "moai" || kind == "tree" || kind == "rock")
                turned.TurnZ(row[i].angle);
            EXPECT_NEAR(object.transform.GetUp().x, turned.GetUp().x, 1e-6) << kind << " " << row[i].angle;
            EXPECT_NEAR(object.transform.GetUp().y, turned.GetUp().y, 1e-6) << kind << " " << row[i].angle;
            if (kind == "moai") {
                EXPECT_EQ(static_cast<const Moai&>(object).heading, row[i].angle);
            }
        }
        // Empties the list down to the egg, so it does not grow over 700 rows.
        game.KeepOnlyEgg();
    }
    EXPECT_EQ(seen.size(), kinds.size());
}

TEST_F(PlayTest, CloneTakesTheAttemptButNoObjects)
{
    StartPlaying(7);
    Coin* coin = new Coin;
    coin->transform.SetPosition(game.GetEgg()->Position());
    game.AddObject(coin);
    // A frame without motion is enough to collect the coin, so that the copy has a count to take
    // over.
    game.Update(0);
    // The hundredth row starts a speed-up, which gives the copy a running timer of 3 to carry.
    while (game.Rows() < 100)
        game.ScrollOnce();
    game.Fail("YOU BROKE THE EGG!");
    game.name = "play";
    game.parameters["Road"] = "7";

    // Clone returns a plain pointer to the base state, and the caller must free it.
    std::unique_ptr<GSGame> copy(static_cast<GSGame*>(game.Clone()));
    EXPECT_EQ(copy->name, "play");
    EXPECT_EQ(copy->parameters, game.parameters);
    EXPECT_EQ(copy->RoadNumber(), 7);
    EXPECT_EQ(copy->Coins(), 1u);
    EXPECT_EQ(copy->Rows(), 100);
    EXPECT_TRUE(copy->Failed());
    EXPECT_EQ(copy->Message(), "YOU BROKE THE EGG!");
    EXPECT_FLOAT_EQ(copy->PhaseTime(), 5);
    EXPECT_FLOAT_EQ(copy->SpeedUpTime(), 3);
    EXPECT_EQ(copy->Scores().Rows(), game.Scores().Rows());
    EXPECT_EQ(copy->Scores().Entries().size(), game.Scores().Entries().size());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(copy->GetCamera().GetViewMatrix().m[i], game.GetCamera().GetViewMatrix().m[i]) << i;
    for (int y = 0; y < Road::kRows; ++y)
        for (int x = 0; x < Road::kWidth; ++x)
            EXPECT_EQ(*copy->GetRoad().Tiles().Get(x, y), *game.GetRoad().Tiles().Get(x, y)) << x << "," << y;
    EXPECT_TRUE(copy->Objects().empty());
    // With no objects there is no egg either, so code that uses a copy has to expect null here.
    EXPECT_EQ(copy->GetEgg(), nullptr);

    // The copy goes on with the same road: the sequence and the fence pause
    // came along (fences start at row 500).
    for (int r = 0; r < 600; ++r) {
        game.ScrollOnce();
        copy->ScrollOnce();
        const auto& a = game.GetRoad().LastRow();
        const auto& b = copy->GetRoad().LastRow();
        ASSERT_EQ(a.size(), b.size()) << "row " << game.Rows();
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_STREQ(a[i].kind, b[i].kind);
            EXPECT_EQ(a[i].lane, b[i].lane);
            EXPECT_EQ(a[i].angle, b[i].angle);
        }
        // Both games drop their new objects after each row. What is compared is the generated row,
        // not the objects.
        game.KeepOnlyEgg();
        copy->KeepOnlyEgg();
    }
}

TEST_F(PlayTest, SpeedUpEveryHundredRowsWithFrequencyCap)
{
    StartPlaying();
    fakes.sound.calls.clear();
    std::vector<int> frequencies;
    for (int r = 1; r <= 1200; ++r) {
        game.ScrollOnce();
        if (r % 100 == 0) {
            // The timer is set anew at each hundredth row. No time passes in this loop, so it
            // still reads 3.
            EXPECT_FLOAT_EQ(game.SpeedUpTime(), 3);
            ASSERT_FALSE(fakes.sound.calls.empty());
            EXPECT_EQ(fakes.sound.calls.back().operation, "SetFrequency");
            frequencies.push_back(fakes.sound.calls.back().value);
        }
    }
    // Twelve hundreds of rows add 0.4 each: 2.6 + 4.8 = 7.4. The speed has no cap at this point,
    // unlike the frequency.
    EXPECT_NEAR(game.GetEgg()->speed, 2.6f + 12 * 0.4f, 1e-4);
    ASSERT_EQ(frequencies.size(), 12u);
    // The frequency is the speed times 8000: 3.0 gives 24000, while 5.8 would give 46400 and is
    // held at 44000.
    EXPECT_EQ(frequencies[0], 24000);
    EXPECT_EQ(frequencies[6], 43200); // speed 5.4
    EXPECT_EQ(frequencies[7], 44000); // speed 5.8 is past the cap
    EXPECT_EQ(frequencies.back(), 44000);
    EXPECT_LE(frequencies[5], 44000);
}

TEST_F(PlayTest, MoaiFiresRingsThatVanishOnObstaclesAndPassCoins)
{
    StartPlaying();
    Moai* moai = new Moai;
    // The heading and the turn of the model are separate values, and the test sets both to the
    // same angle.
    moai->heading = 90;
    moai->transform.SetPosition(vector3(2, 5, 0));
    moai->transform.TurnZ(90);
    game.AddObject(moai);
    game.Update(0.001f);
    const MoaiShot* shot = nullptr;
    for (const auto& object : game.Objects())
        if (object->kind == kKindMoaiShot)
            shot = static_cast<const MoaiShot*>(object.get());
    // Stops the test before the null pointer would be used: the first frame has to fire already.
    ASSERT_NE(shot, nullptr);
    // Heading 90 fires toward +y, the camera.
    EXPECT_GT(shot->Position().y, moai->Position().y + 0.9f);
    EXPECT_NEAR(shot->Position().z, 0.4f, 1e-5);

    // Local objects that are never added to the game. The contact rule is called directly, with
    // the shot as first argument.
    MoaiShot ring;
    Coin coin;
    Fence fence;
    game.HandleContact(ring, coin);
    EXPECT_FALSE(ring.dead);
    game.HandleContact(ring, fence);
    EXPECT_TRUE(ring.dead);
}

TEST_F(PlayTest, EscapeRequestsTheMenu)
{
    struct Catcher : IListener<Event> {
        std::vector<std::string> texts;
        bool OnEvent(const Event* event) override
        {
            texts.push_back(event->text);
            return false;
        }
    } catcher;
    CEventQueue* queue = GetGlobalQueue();
    // Made known to the queue before the frame that sends it.
    queue->RegisterEvent("App.ChangeState");
    queue->AddListener(&catcher);
    StartPlaying();
    fakes.input.pressed = {kKeyEscape};
    game.Update(0.01f);
    // The request waits in the queue during the frame and reaches the listener here.
    queue->Dispatch();
    queue->RemoveListener(&catcher);
    // Runs the queue once more without the catcher. The count of one below covers this call as
    // well.
    queue->Dispatch();
    ASSERT_EQ(catcher.texts.size(), 1u);
    EXPECT_EQ(catcher.texts[0], "GSMenu");
}

TEST_F(PlayTest, WithoutScoreFileEveryAttemptHasTenEmptyEntries)
{
    game.SetRoadNumber(987654);
    game.StartAttempt();
    EXPECT_EQ(game.Scores().Entries().size(), 10u);
    // Starting again must replace the table. Appending would give 20 entries.
    game.StartAttempt();
    EXPECT_EQ(game.Scores().Entries().size(), 10u);
}

// A run that breaks the egg with coins enters the road's best results under
// the offered name at once; the pause then waits for the name, Space being a
// letter of it, and Enter writes the typed name. A later, poorer run enters
// lower and is no new best.
TEST_F(PlayTest, ResultEntersTheBestResultsAndAsksForAName)
{
    // The offered name comes from this variable, so it is fixed to make the expected caption the
    // same on any machine.
    SetTestVariable("USER", "tester");
    StartPlaying(3);
    for (int i = 0; i < 4; ++i) {
        Coin* coin = new Coin;
        coin->transform.SetPosition(game.GetEgg()->Position());
        game.AddObject(coin);
        game.CollisionPass();
    }
    game.Update(0.25f);
    game.Update(0.25f);
    Fence* fence = new Fence;
    fence->transform.SetPosition(game.GetEgg()->Position() + vector3(0, -0.01f, 0));
    game.AddObject(fence);
    game.Update(0.01f);
    ASSERT_TRUE(game.Failed());
    // Places are counted from 0, so this is the best result.
    EXPECT_EQ(game.NewPlace(), 0);
    ASSERT_NE(game.NameField(), nullptr);
    EXPECT_EQ(game.NameField()->GetCaption(), "tester");

    ScoreTable table;
    table.Create(0, BestResults::kBlobSize, 0);
    const std::string path = BestResults::UserPath(3);
    ASSERT_TRUE(table.Load(path.c_str()));
    ASSERT_EQ(table.Entries().size(), 1u);
    EXPECT_EQ(table.Entries()[0].name, "tester");
    EXPECT_EQ(table.Entries()[0].score, 4u);
    // The run's time in milliseconds, low byte first: 0.25 + 0.25 + 0.01 s is 510. The frame that
    // ended GET READY does not count.
    EXPECT_EQ(table.Entries()[0].blob[0] | table.Entries()[0].blob[1] << 8, 510);

    fakes.input.pressed = {kKeySpace};
    // Ten seconds is longer than the five of the phase, so neither the time nor the key may end
    // the pause.
    game.Update(10);
    EXPECT_TRUE(game.Failed()) << "the pause waits for the name";

    // The spaces around the name must be gone when it is stored, while the one inside stays.
    game.NameField()->SetCaption(" Egg Master ");
    // Stands for the Enter key of the edit field: the game is given the notification directly,
    // with the field as its sender.
    GuiNotification submitted;
    submitted.code = EN_Submitted;
    submitted.sender = game.NameField();
    game.OnNotify(&submitted);
    EXPECT_EQ(game.NameField(), nullptr);
    ASSERT_TRUE(table.Load(path.c_str()));
    EXPECT_EQ(table.Entries()[0].name, "Egg Master");

    // Space is still in the pressed set. With the field gone it is no longer a letter and the
    // pause can end.
    game.Update(0.01f);
    EXPECT_FALSE(game.Failed());
    EXPECT_EQ(game.Best().Best()->name, "Egg Master");

    // Two coins this time: second place, no new best.
    fakes.input.pressed = {kKeySpace};
    game.Update(0.01f);
    fakes.input.pressed.clear();
    for (int i = 0; i < 2; ++i) {
        Coin* coin = new Coin;
        coin->transform.SetPosition(game.GetEgg()->Position());
        game.AddObject(coin);
        game.CollisionPass();
    }
    game.Fail("YOU LEFT THE SAFE ROAD!");
    game.Update(0.01f);
    EXPECT_EQ(game.NewPlace(), 1);
    ASSERT_TRUE(table.Load(path.c_str()));
    // The first run keeps its entry, and the second is added below it.
    EXPECT_EQ(table.Entries().size(), 2u);
}

// A run whose result enters as the road's best keeps the run's replay so far
// as the road's best replay at once, beside the table: a program killed
// afterwards leaves the two together.
TEST_F(PlayTest, BestResultKeepsTheRunsReplayAtOnce)
{
    // Supplies known bytes in place of a recorded run. The fixture's services reset this member
    // when the test ends.
    GetGameServices().recordedRun = [] { return std::vector<uint8_t>{'r', 'u', 'n'}; };
    StartPlaying(4);
    Coin* coin = new Coin;
    coin->transform.SetPosition(game.GetEgg()->Position());
    game.AddObject(coin);
    game.CollisionPass();
    game.Fail("YOU BROKE THE EGG!");
    game.Update(0.01f);
    ASSERT_EQ(game.NewPlace(), 0);
    // The file name carries the road number, so each road has its own replay.
    const auto replay = ScratchDir::Bytes(home.DataFolder() + "/best_4.qrp");
    EXPECT_EQ(std::string(replay.begin(), replay.end()), "run");
}

// The folder is named through the XDG variables of Linux.
#ifndef _WIN32
// A result that cannot be written (here the data folder cannot be made:
// a file stands where it would go) is said on standard error and on the
// screen beside NEW BEST, with the reason.
TEST_F(PlayTest, ResultThatCannotBeKeptIsSaidWithWhy)
{
    FixedFont font;
    GetGameAssets().smallFont = &font;
    GetGameAssets().bigFont = &font;
    std::ofstream(home.Path() + "/blocker") << "a file where the folder would go";
    // Points the data folder at a path below a plain file, where no folder can be created.
    setenv("XDG_DATA_HOME", (home.Path() + "/blocker").c_str(), 1);
    StartPlaying(6);
    Coin* coin = new Coin;
    coin->transform.SetPosition(game.GetEgg()->Position());
    game.AddObject(coin);
    game.CollisionPass();
    game.Fail("YOU BROKE THE EGG!");
    ::testing::internal::CaptureStderr();
    // The failed write must be reported during this frame, so the capture of standard error
    // surrounds just this call.
    game.Update(0.01f);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The place is given although the file could not be written: the result still counts for the
    // running game.
    ASSERT_EQ(game.NewPlace(), 0);
    const std::string why = "the folder " + home.Path() + "/blocker/quorrel cannot be made";
    EXPECT_EQ(game.KeepFailure(), why);
    EXPECT_NE(errors.find("quorrel: the result on road 6 could not be kept: " + why), std::string::npos) << errors;
    RecordingRenderer renderer;
    game.Render(&renderer);
    std::vector<std::string> texts;
    for (const auto& call : renderer.calls)
        if (call.op == RecordingRenderer::Op::Text)
            texts.push_back(call.text);
    // The assets are global and the font is local, so the pointers are cleared once rendering no
    // longer needs them.
    GetGameAssets().smallFont = nullptr;
    GetGameAssets().bigFont = nullptr;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "NEW BEST!"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "NOT SAVED: " + why), texts.end());
}
#endif

// A run without a coin enters nothing and asks nothing.
TEST_F(PlayTest, RunWithoutCoinsAsksNoName)
{
    StartPlaying(5);
    game.Fail("YOU BROKE THE EGG!");
    game.Update(0.01f);
    // -1 says that the run took no place, since 0 is already the first one.
    EXPECT_EQ(game.NewPlace(), -1);
    EXPECT_EQ(game.NameField(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(BestResults::UserPath(5)));
}

// The menu's demo and the autopilot play with coins like a player, but their
// results enter no best results and ask for no name.
TEST_F(PlayTest, DemoAndAutopilotKeepNoResult)
{
    for (bool demo : {true, false}) {
        SCOPED_TRACE(demo ? "demo" : "autopilot");
        StartPlaying(7);
        game.SetDemo(demo);
        // One round sets the demo flag with results allowed, the other forbids results without the
        // demo flag. Each of the two must be enough on its own.
        SetPlayerResultsKept(demo);
        Coin* coin = new Coin;
        coin->transform.SetPosition(game.GetEgg()->Position());
        game.AddObject(coin);
        game.CollisionPass();
        game.Fail("YOU BROKE THE EGG!");
        game.Update(0.01f);
        // Both switches go back before the checks, as the first one is shared by the whole program
        // and would affect later tests.
        SetPlayerResultsKept(true);
        game.SetDemo(false);
        EXPECT_EQ(game.NewPlace(), -1);
        EXPECT_EQ(game.NameField(), nullptr);
        EXPECT_FALSE(std::filesystem::exists(BestResults::UserPath(7)));
    }
}

TEST_F(PlayTest, LeavingThePlayStateSilencesAndClears)
{
    StartPlaying();
    // Starting an attempt also stops all sounds, and that call must not be mistaken for the one
    // made on leaving.
    fakes.sound.calls.clear();
    game.Exit();
    EXPECT_EQ(fakes.sound.Count("StopAll"), 1);
    EXPECT_TRUE(game.Objects().empty());
}

TEST(CoinMesh, DiscOfRadiusPointThreeAndThicknessPointOne)
{
    // The builder fills in the bounds itself, since nothing is computed between this call and the
    // checks.
    std::unique_ptr<MeshData> coin(BuildCoinMesh());
    EXPECT_EQ(coin->vertices.size(), 26u);
    // A closed surface of triangles without holes has 2 * 26 - 4 = 48 faces for 26 vertices.
    ASSERT_EQ(coin->faces.size(), 48u);
    EXPECT_NEAR(coin->bounds.max[0], 0.3f, 1e-5);
    EXPECT_NEAR(coin->bounds.min[1], -0.05f, 1e-6);
    EXPECT_NEAR(coin->bounds.max[1], 0.05f, 1e-6);
    EXPECT_NEAR(coin->bounds.max[2], 0.3f, 1e-5);
    // An index of 26 or more would read past the vertices.
    for (const MeshFace& face : coin->faces)
        for (uint32_t index : face.index)
            EXPECT_LT(index, 26u);
    EXPECT_EQ(coin->faces[0].color[0], 0xFFFFFF00u);
    EXPECT_EQ(coin->faces[2].color[2], 0xFFFFA000u);
    // The top face's normals point along +y or -y (the disc's axis).
    EXPECT_NEAR(std::fabs(coin->faces[0].normal[0][1]), 1.0f, 1e-4);
}
