// A player made of code. It sees what a player sees of the road, the rows on
// the screen ahead of the egg with what stands on them, and steers for coins
// and away from trees, rocks, fences, stone heads and their rings. Every
// decision tries many steering plans over the next seconds, moving the egg a
// pass at a time as the play state does (its turning, its speed and the
// speed-up, the contacts, the rings' flight and the next ring of every head
// in sight), and keeps the first move of the best. It plays through the
// keyboard: the keys it decides on at a fixed step are pressed and released
// as typed keys (the same input records a player's keys produce) where the
// program types its scripted keys, so they steer from the next pass on.
#pragma once

#include "platform/Win32Window.h"

#include <cstdint>
#include <string>
#include <vector>

class GSGame;
class GameApp;

// What the autopilot sees: the egg and the objects on screen ahead of it.
struct PilotView {
    struct Thing {
        enum Kind {
            kCoin,
            kObstacle,
            kShot, // a ring: moves by (dx, dy) a second
            kHead  // a stone head: an obstacle that fires rings along (dx, dy)
        } kind;
        float x, y;
        float dx = 0, dy = 0; // rings: units a second; stone heads: their heading
        float fireIn = 0;     // stone heads: seconds to the next ring
    };
    float eggX = 0, eggY = 0;
    float heading = 0; // degrees, negative to the left
    float speed = 0;
    // Rows still to scroll before the egg speeds up (every hundred rows).
    int rowsToSpeedUp = 100;
    std::vector<Thing> things;
    // The keys held now and how many passes they still steer before the
    // keys chosen now take over (the program types them after this pass).
    int held = 0; // -1 left, 1 right
    int lagPasses = 0;
};

enum class Steer {
    kNone,
    kLeft,
    kRight
};

// The objects of the play state that are on screen: rows at most
// kPilotSightRows ahead of the egg, and a little behind it.
constexpr float kPilotSightRows = 16;
PilotView LookAtRoad(const GSGame& game);

// One pass of the program, the step the planner moves the egg by.
constexpr float kPilotPass = 1.0f / 60;
// Passes between two decisions of the autopilot (its fixed step, 0.05 s).
constexpr int kPilotPassesPerDecision = 3;

// The steering for the next fixed step.
Steer ChooseSteer(const PilotView& view);

class Autopilot {
public:
    // At every fixed step: what to hold or tap next (the menu's P, Space to
    // skip the pauses, Left or Right on the road). Reports each finished road
    // and each failed attempt on standard output when told to.
    void Decide(const GameApp& app);
    // Where the program types its keys: presses and releases what Decide
    // chose, through the window's keyboard.
    void Type(HWND window);

    void SetReporting(bool on) { m_report = on; }
    // A last line: the road, row and coins of the attempt it was playing.
    void Summarize() const;
    int RoadsFinished() const { return m_roadsFinished; }
    int Failures() const { return m_failures; }

private:
    bool m_holdLeft = false;
    bool m_holdRight = false;
    bool m_wantLeft = false;
    bool m_wantRight = false;
    std::string m_tap;
    std::vector<std::string> m_release;
    bool m_report = true;
    bool m_wasFailed = false;
    bool m_wasWellDone = false;
    int m_roadsFinished = 0;
    int m_failures = 0;
    int m_road = 0;
    int m_row = 0;
    uint32_t m_coins = 0;
};
