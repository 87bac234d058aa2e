/*
 * Builds the endless road one row at a time. Start lays the first screen and seeds the random
 * sequence; each Scroll then counts a row, shifts the tiles and has GenerateRow fill row 0 and
 * list its objects for LastRow. Start has to come before Scroll, since the grid has no cells until
 * then. Each draw advances the one shared sequence, so adding, dropping or reordering a draw
 * changes everything generated after it.
 */
#include "game/play/Road.h"

#include <cstdint>

Road::Road()
{
    m_tiles.SetDefault(0);
}

void Road::Start(int number)
{
    m_rows = 0;
    m_fencePause = 0;
    m_lastRow.clear();

    m_tiles.Resize(kWidth, kRows);
    // Writes every tile, because Resize leaves the old ones in place when the size is unchanged on
    // a restart.
    for (int y = 0; y < m_tiles.Height(); ++y)
        for (int x = 0; x < m_tiles.Width(); ++x)
            m_tiles.Set(x, y, (x + y) % 2 == 1 ? 1 : 2);
    for (float& height : m_rowHeights)
        height = 0;
    for (int x = 0; x < m_tiles.Width(); ++x)
        m_tiles.Set(x, 18, 4);

    // Only the low 16 bits count, so road 65537 repeats road 1.
    m_random.state = static_cast<uint32_t>(number) & 0xFFFF;
}

void Road::Scroll()
{
    // Counted first, since GenerateRow takes its chances and its tile colours from the new count.
    // The fill value 2 in the shift is overwritten there at once.
    ++m_rows;
    m_tiles.Shift(0, m_tiles.Width() - 1, 1, 2);
    GenerateRow();
}

void Road::GenerateRow()
{
    m_lastRow.clear();
    const int R = m_rows;
    const int W = m_tiles.Width();
    for (int x = 0; x < W; ++x)
        m_tiles.Set(x, 0, (R + x) % 2 == 1 ? 1 : 2);

    // Draws run from 0 to 99 and pass at or above the threshold, so 90 means 10 rows in 100 and
    // 100 means none.
    const uint32_t coinThreshold = 90;
    uint32_t treeThreshold = 80;
    if (R > 200)
        treeThreshold = 60;
    if (R >= 500)
        treeThreshold = 90;
    // No fences appear before row 500, but the draw is still taken there.
    const uint32_t fenceThreshold = R < 500 ? 100 : 95;
    // Rocks grow steadily more frequent: none before row 20, 5 in 100 at row 100, every row from
    // 2000. Later the threshold turns negative, which is why passes compares signed values.
    const int rockThreshold = 100 - R / 20;
    const int moaiThreshold = R >= 300 ? 100 - R / 40 : 100;
    // A threshold at or below 0 always passes.
    auto passes = [](uint32_t draw, int threshold) { return static_cast<int64_t>(draw) >= threshold; };

    bool taken[kWidth] = {};
    auto freeLane = [&]() {
        uint32_t lane;
        do
            lane = m_random.Lane();
        while (taken[lane]);
        taken[lane] = true;
        return lane;
    };

    if (passes(m_random.Percent(), coinThreshold)) {
        uint32_t lane = m_random.Lane();
        taken[lane] = true;
        m_lastRow.push_back({"coin", static_cast<int>(lane), 0});
    }
    if (passes(m_random.Percent(), moaiThreshold)) {
        // Drawn without looking at taken, so a moai can share the coin's lane; trees and rocks go
        // through freeLane and cannot.
        uint32_t lane = m_random.Lane();
        taken[lane] = true;
        float angle = m_random.Angle();
        m_lastRow.push_back({"moai", static_cast<int>(lane), angle});
    }
    if (passes(m_random.Percent(), static_cast<int>(treeThreshold))) {
        uint32_t lane = freeLane();
        float angle = m_random.Angle();
        m_lastRow.push_back({"tree", static_cast<int>(lane), angle});
    }
    if (passes(m_random.Percent(), rockThreshold)) {
        uint32_t lane = freeLane();
        float angle = m_random.Angle();
        m_lastRow.push_back({"rock", static_cast<int>(lane), angle});
    }
    // During a pause the left side fails first and no draw is taken.
    if (m_fencePause == 0 && passes(m_random.Percent(), static_cast<int>(fenceThreshold))) {
        // At most four lanes are taken, so a free run of one lane exists and
        // the draws end the loop by themselves.
        uint32_t length = 0;
        uint32_t start = 0;
        for (;;) {
            length = m_random.FenceLength();
            start = m_random.FenceStart(length);
            bool free = true;
            for (uint32_t k = 0; k < length; ++k)
                free = free && !taken[start + k];
            if (free)
                break;
        }
        for (uint32_t k = 0; k < length; ++k)
            m_lastRow.push_back({"fence", static_cast<int>(start + k), 0});
        // The count drops once in this same row, so a fence of length 3 is followed by two rows
        // without one.
        m_fencePause = static_cast<int>(length);
    }
    if (m_fencePause > 0)
        --m_fencePause;
}
