/*
 * Stores the grid row by row in one vector, cell (x, y) at x + y * width. Set and Get both pass
 * their coordinates through Locate, which wraps them and tells whether they hit a cell; a miss
 * drops the write or yields the scratch cell. Create and Resize replace the storage, so a pointer
 * from Get must not be kept across them.
 */
#include "game/play/TileGrid.h"

#include <algorithm>

namespace {

int WrapInto(int value, int size)
{
    // The remainder keeps the sign of value: -1 in a size of 9 leaves -1 and becomes 8. Size must
    // not be zero, which Locate checks beforehand.
    value %= size;
    return value < 0 ? value + size : value;
}

} // namespace

void TileGrid::Create(int width, int height)
{
    // A negative size counts as 0 and gives an empty grid, in which every lookup misses.
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_cells.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), m_default);
}

void TileGrid::Fill(int32_t value)
{
    std::fill(m_cells.begin(), m_cells.end(), value);
}

// Changes x and y in place; the callers index with the wrapped values. An axis that does not wrap
// is only range-checked.
bool TileGrid::Locate(int& x, int& y) const
{
    if (m_width <= 0 || m_height <= 0 || m_cells.empty())
        return false;
    if (m_wrapX)
        x = WrapInto(x, m_width);
    if (m_wrapY)
        y = WrapInto(y, m_height);
    return x >= 0 && x < m_width && y >= 0 && y < m_height;
}

void TileGrid::Set(int x, int y, int32_t value)
{
    if (Locate(x, y))
        m_cells[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width)] = value;
}

int32_t* TileGrid::Get(int x, int y)
{
    if (!Locate(x, y)) {
        // Reset on each miss, so a value written through an earlier scratch pointer does not show
        // up in later reads.
        m_scratch = m_default;
        return &m_scratch;
    }
    return &m_cells[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width)];
}

const int32_t* TileGrid::Get(int x, int y) const
{
    if (!Locate(x, y)) {
        m_scratch = m_default;
        return &m_scratch;
    }
    return &m_cells[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width)];
}

void TileGrid::Resize(int width, int height)
{
    if (width <= 0 || height <= 0 || (width == m_width && height == m_height))
        return;
    std::vector<int32_t> cells(static_cast<size_t>(width) * static_cast<size_t>(height), m_default);
    int keepWidth = std::min(width, m_width);
    int keepHeight = std::min(height, m_height);
    // Copied cell by cell because a new width moves the indices: (1, 1) sits at 4 in a grid 3 wide
    // and at 6 in one 5 wide. The size members change only afterwards, as the old width is needed
    // here.
    for (int y = 0; y < keepHeight; ++y)
        for (int x = 0; x < keepWidth; ++x)
            cells[static_cast<size_t>(x) + static_cast<size_t>(y) * width] =
                m_cells[static_cast<size_t>(x) + static_cast<size_t>(y) * m_width];
    m_cells.swap(cells);
    m_width = width;
    m_height = height;
}

void TileGrid::SetDefault(int32_t value)
{
    // Existing cells keep their values; only misses and cells created later see the new default.
    m_default = value;
    m_scratch = value;
}

void TileGrid::Shift(int firstColumn, int lastColumn, int count, int32_t fillValue)
{
    if (m_cells.empty() || count == 0)
        return;
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, m_width - 1);
    for (int x = firstColumn; x <= lastColumn; ++x) {
        if (count > 0) {
            // Runs from the last row up so that each source row is read before it is overwritten;
            // the other direction would smear row 0 over the column. The negative case runs the
            // opposite way for the same reason.
            for (int y = m_height - 1; y >= 0; --y)
                *Get(x, y) = y >= count ? *Get(x, y - count) : fillValue;
        } else {
            int n = -count;
            for (int y = 0; y < m_height; ++y)
                *Get(x, y) = y + n < m_height ? *Get(x, y + n) : fillValue;
        }
    }
}
