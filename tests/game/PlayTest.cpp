#include "GameFakes.h"

#include "framework/CEventQueue.h"
#include "game/Coin.h"
#include "game/Egg.h"
#include "game/Fence.h"
#include "game/GSGame.h"
#include "game/GameAssets.h"
#include "game/GameKeys.h"
#include "game/Moai.h"
#include "game/MoaiShot.h"
#include "game/Rock.h"
#include "game/Splat.h"
#include "framework/plugins/MeshData.h"

#include <memory>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum Sounds { kCoin = 11, kRoll = 12, kCrack = 13, kChicken = 14, kRooster = 15 };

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
        srand(1);
    }

    // A game on road, past GET READY, sounds recorded from here on.
    void StartPlaying(int road = 1)
    {
        game.SetRoadNumber(road);
        game.StartAttempt();
        fakes.input.pressed = {kKeySpace};
        game.Update(0.01f);
        fakes.input.pressed.clear();
        ASSERT_FALSE(game.GetReady());
    }

    FakeServices fakes;
    GSGame game;
};

struct RowObject {
    int kind;
    float x;
    float angle;
    bool operator==(const RowObject& o) const { return kind == o.kind && x == o.x && angle == o.angle; }
};

// The objects of the first rows of a road, as the generator makes them.
std::vector<std::vector<RowObject>> GenerateRoad(int road, int rows)
{
    GSGame game;
    game.SetRoadNumber(road);
    game.StartAttempt();
    std::vector<std::vector<RowObject>> result;
    for (int r = 0; r < rows; ++r) {
        size_t before = game.Objects().size();
        game.ScrollOnce();
        std::vector<RowObject> row;
        for (size_t i = before; i < game.Objects().size(); ++i) {
            const GameObject& object = *game.Objects()[i];
            float angle = object.kind == kKindMoai ? static_cast<const Moai&>(object).heading : 0;
            row.push_back({object.kind, object.Position().x, angle});
        }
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
    EXPECT_EQ(*game.Road().Get(0, 18), 4);
    EXPECT_EQ(*game.Road().Get(0, 17), 1);
    EXPECT_EQ(*game.Road().Get(1, 17), 2);
    EXPECT_TRUE(game.GetReady());
    EXPECT_FLOAT_EQ(game.PhaseTime(), 5);
    EXPECT_EQ(game.Target(), 52u);
    EXPECT_EQ(fakes.sound.Count("StopAll"), 1);
    EXPECT_EQ(fakes.sound.Count("Play", kChicken), 1);
}

TEST_F(PlayTest, SpaceEndsGetReadyAndStartsTheRollingSound)
{
    game.StartAttempt();
    game.Update(1.0f);
    EXPECT_TRUE(game.GetReady());
    EXPECT_EQ(fakes.sound.Count("PlayLooped"), 0);
    fakes.input.pressed = {kKeySpace};
    game.Update(0.01f);
    EXPECT_FALSE(game.GetReady());
    ASSERT_EQ(fakes.sound.Count("PlayLooped", kRoll), 1);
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
    EXPECT_GE(game.GetEgg()->Position().y, 19.5f);
    EXPECT_EQ(*game.Road().Get(0, 19), 4); // the start line moved one row
}

TEST_F(PlayTest, SteeringClampsAtFortyFiveDegrees)
{
    Egg egg;
    for (int i = 0; i < 20; ++i) {
        egg.SteerLeft(0.05f);
        if (i == 14) {
            EXPECT_NEAR(egg.heading, -45, 1e-4); // 0.75 s
        }
    }
    EXPECT_FLOAT_EQ(egg.heading, -45);
    for (int i = 0; i < 40; ++i)
        egg.SteerRight(0.05f);
    EXPECT_FLOAT_EQ(egg.heading, 45);
}

TEST_F(PlayTest, EggRollsForwardAndTurns208DegreesPerSecond)
{
    Egg egg;
    for (int i = 0; i < 100; ++i)
        egg.Update(0.01f, game);
    EXPECT_NEAR(egg.Position().y, -2.6f, 1e-3);
    EXPECT_NEAR(egg.Position().x, 0, 1e-5);
    const vector3& d = egg.transform.GetDirection();
    const double t = 208 * 3.14159265358979 / 180;
    EXPECT_NEAR(d.y, -std::sin(t), 2e-3);
    EXPECT_NEAR(d.z, std::cos(t), 2e-3);
}

TEST_F(PlayTest, RoadEdgeLimits)
{
    struct Case {
        float x;
        bool fails;
    };
    const Case cases[] = {{4.3f, true}, {4.29f, false}, {-4.3f, false}, {-4.31f, true}, {0, false}};
    for (const Case& c : cases) {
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
        Coin* coin = new Coin;
        vector3 egg = game.GetEgg()->Position();
        coin->transform.SetPosition(egg + vector3(offset, offset, 0));
        game.AddObject(coin);
        game.CollisionPass();
        bool collected = offset < 0.5f;
        EXPECT_EQ(coin->dead, collected) << offset;
        EXPECT_EQ(game.Coins(), collected ? 1u : 0u);
        EXPECT_EQ(fakes.sound.Count("Play", kCoin), collected ? 1 : 0);
        fakes.sound.calls.clear();
    }
}

TEST_F(PlayTest, ObstacleBreaksTheEggTwice)
{
    StartPlaying();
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
    EXPECT_EQ(splats, 20);
    EXPECT_EQ(fakes.sound.Count("Play", kCrack), 2);
    EXPECT_EQ(fakes.sound.Count("Stop", kRoll), 2);
}

TEST_F(PlayTest, FailureRestartsTheSameRoadAfterSpace)
{
    StartPlaying(7);
    game.Fail("YOU BROKE THE EGG!");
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
    StartPlaying(1);
    // 49 coins collected; the 50th lies on the egg together with a rock.
    for (int i = 0; i < 49; ++i) {
        Coin* coin = new Coin;
        coin->transform.SetPosition(game.GetEgg()->Position());
        game.AddObject(coin);
        game.CollisionPass();
    }
    ASSERT_EQ(game.Coins(), 49u);
    Coin* coin = new Coin;
    coin->transform.SetPosition(game.GetEgg()->Position() + vector3(0, -0.01f, 0));
    game.AddObject(coin);
    Fence* fence = new Fence;
    fence->transform.SetPosition(game.GetEgg()->Position() + vector3(0, -0.01f, 0));
    game.AddObject(fence);
    fakes.sound.calls.clear();
    game.Update(0.001f);
    EXPECT_EQ(game.Coins(), 50u);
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
    auto road5 = GenerateRoad(5, 700);
    EXPECT_EQ(road5, GenerateRoad(5, 700));
    EXPECT_EQ(road5, GenerateRoad(5 + 65536, 700));
    EXPECT_NE(road5, GenerateRoad(6, 700));
}

TEST_F(PlayTest, OnlyTheMoaiMayShareTheCoinsLane)
{
    GSGame generator;
    generator.SetRoadNumber(11);
    generator.StartAttempt();
    int moaiOnCoin = 0;
    for (int r = 0; r < 4000; ++r) {
        size_t first = generator.Objects().size();
        generator.ScrollOnce();
        std::vector<const GameObject*> row;
        for (size_t i = first; i < generator.Objects().size(); ++i)
            row.push_back(generator.Objects()[i].get());
        for (size_t i = 0; i < row.size(); ++i)
            for (size_t j = i + 1; j < row.size(); ++j)
                if (row[i]->Position().x == row[j]->Position().x) {
                    EXPECT_EQ(row[i]->kind, kKindCoin) << "row " << r + 1;
                    EXPECT_EQ(row[j]->kind, kKindMoai) << "row " << r + 1;
                    ++moaiOnCoin;
                }
        // Keep the list short: this test only looks at each new row.
        generator.KeepOnlyEgg();
    }
    EXPECT_GT(moaiOnCoin, 0);
}

TEST_F(PlayTest, SpeedUpEveryHundredRowsWithFrequencyCap)
{
    StartPlaying();
    fakes.sound.calls.clear();
    std::vector<int> frequencies;
    for (int r = 1; r <= 1200; ++r) {
        game.ScrollOnce();
        if (r % 100 == 0) {
            EXPECT_FLOAT_EQ(game.SpeedUpTime(), 3);
            ASSERT_FALSE(fakes.sound.calls.empty());
            EXPECT_EQ(fakes.sound.calls.back().operation, "SetFrequency");
            frequencies.push_back(fakes.sound.calls.back().value);
        }
    }
    EXPECT_NEAR(game.GetEgg()->speed, 2.6f + 12 * 0.4f, 1e-4);
    ASSERT_EQ(frequencies.size(), 12u);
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
    moai->heading = 90;
    moai->transform.SetPosition(vector3(2, 5, 0));
    moai->transform.TurnZ(90);
    game.AddObject(moai);
    game.Update(0.001f);
    const MoaiShot* shot = nullptr;
    for (const auto& object : game.Objects())
        if (object->kind == kKindMoaiShot)
            shot = static_cast<const MoaiShot*>(object.get());
    ASSERT_NE(shot, nullptr);
    // Heading 90 fires toward +y, the camera.
    EXPECT_GT(shot->Position().y, moai->Position().y + 0.9f);
    EXPECT_NEAR(shot->Position().z, 0.4f, 1e-5);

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
    queue->RegisterEvent("App.ChangeState");
    queue->AddListener(&catcher);
    StartPlaying();
    fakes.input.pressed = {kKeyEscape};
    game.Update(0.01f);
    queue->Dispatch();
    queue->RemoveListener(&catcher);
    queue->Dispatch();
    ASSERT_EQ(catcher.texts.size(), 1u);
    EXPECT_EQ(catcher.texts[0], "GSMenu");
}

TEST_F(PlayTest, WithoutScoreFileEveryAttemptHasTenEmptyEntries)
{
    game.SetRoadNumber(987654);
    game.StartAttempt();
    EXPECT_EQ(game.Scores().Entries().size(), 10u);
    game.StartAttempt();
    EXPECT_EQ(game.Scores().Entries().size(), 10u);
}

TEST_F(PlayTest, LeavingThePlayStateSilencesAndClears)
{
    StartPlaying();
    fakes.sound.calls.clear();
    game.Exit();
    EXPECT_EQ(fakes.sound.Count("StopAll"), 1);
    EXPECT_TRUE(game.Objects().empty());
}

TEST(CoinMesh, DiscOfRadiusPointThreeAndThicknessPointOne)
{
    std::unique_ptr<MeshData> coin(BuildCoinMesh());
    EXPECT_EQ(coin->vertices.size(), 26u);
    ASSERT_EQ(coin->faces.size(), 48u);
    EXPECT_NEAR(coin->bounds.max[0], 0.3f, 1e-5);
    EXPECT_NEAR(coin->bounds.min[1], -0.05f, 1e-6);
    EXPECT_NEAR(coin->bounds.max[1], 0.05f, 1e-6);
    EXPECT_NEAR(coin->bounds.max[2], 0.3f, 1e-5);
    for (const MeshFace& face : coin->faces)
        for (uint32_t index : face.index)
            EXPECT_LT(index, 26u);
    EXPECT_EQ(coin->faces[0].color[0], 0xFFFFFF00u);
    EXPECT_EQ(coin->faces[2].color[2], 0xFFFFA000u);
    // The top face's normals point along +y or -y (the disc's axis).
    EXPECT_NEAR(std::fabs(coin->faces[0].normal[0][1]), 1.0f, 1e-4);
}
