// A 64-bit digest of everything the game simulates: the loop's clocks, the
// state stack and what each state holds (the road, every object on it, the
// egg, the phases and their timers, the title's slide, the chosen road), and
// the moving background. Two runs whose digests agree after every pass went
// the same way; the first pass whose digests differ is where they parted.
#pragma once

#include <cstdint>

class GameApp;

// The digest a replay of formatVersion holds (each version keeps its own,
// so that older recordings still verify).
uint64_t HashGameState(const GameApp& app, int formatVersion);
