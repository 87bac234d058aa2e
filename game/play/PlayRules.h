// The numbers of the play state's rules that more than one file uses: the
// play state and the objects apply them, the autopilot models them.
#pragma once

// The road scrolls whenever the egg rolls past this y.
constexpr float kScrollLine = 19.5f;
// Added to the egg's speed every hundred rows.
constexpr float kEggSpeedUp = 0.4f;
// Two objects touch when they are closer than this on both axes.
constexpr float kContactReach = 0.5f;
// The egg turns this many degrees a second while steered, up to the limit
// either side.
constexpr float kEggTurnRate = 60;
constexpr float kEggSteerLimit = 45;
// The egg's own degrees-to-radians factor for its heading.
constexpr float kEggRadiansPerDegree = 0.017453292519444445f;
// Seconds between two rings of a stone head.
constexpr float kRingInterval = 5;
