// The road: a grid of tiles nine lanes wide that moves toward the camera one
// row at a time, and the generator of every new far row. All its choices come
// from the road's random sequence seeded with the road number, so the same
// number always yields the same rows. The play state turns each generated row
// into objects; --dump-road prints them.
#pragma once

#include "game/play/RoadRandom.h"
#include "game/play/TileGrid.h"

#include <vector>

class Road {
public:
    // What the generator placed in the newest row, in creation order.
    struct GeneratedObject {
        const char* kind; // "coin", "moai", "tree", "rock", "fence"
        int lane;
        float angle; // degrees; moai, tree and rock only
    };

    static constexpr int kWidth = 9;
    static constexpr int kRows = 22;

    Road();

    // The first screen of road number: chessboard tiles with the start line
    // on row 18, no rows generated yet, the sequence seeded with the number.
    void Start(int number);
    // One more row: the tiles move one row toward the camera and the new far
    // row 0 is generated.
    void Scroll();

    const TileGrid& Tiles() const { return m_tiles; }
    // Rows generated since Start.
    int Rows() const { return m_rows; }
    const std::vector<GeneratedObject>& LastRow() const { return m_lastRow; }

private:
    // Writes row 0 for the current row count and lists the objects placed in it.
    void GenerateRow();

    RoadRandom m_random;
    TileGrid m_tiles;
    float m_rowHeights[23] = {};
    int m_rows = 0;
    int m_fencePause = 0;
    std::vector<GeneratedObject> m_lastRow;
};
