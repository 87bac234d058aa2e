// A grid of 32-bit cells, optionally wrapping on either axis. Reads outside
// the grid give a scratch cell holding the default value, so callers never
// need to check bounds.
#pragma once

#include <cstdint>
#include <vector>

class TileGrid {
public:
    TileGrid() = default;
    virtual ~TileGrid() = default;

    // Frees the old cells, sets the size and fills every cell with the default.
    virtual void Create(int width, int height);
    virtual void Fill(int32_t value);
    // Does nothing when (x, y) lies outside the grid after wrapping.
    virtual void Set(int x, int y, int32_t value);
    virtual int32_t* Get(int x, int y);
    virtual const int32_t* Get(int x, int y) const;
    // Keeps the overlapping block at the same coordinates; new cells get the
    // default. A non-positive size or the current size does nothing.
    virtual void Resize(int width, int height);
    virtual void SetDefault(int32_t value);

    // Moves rows of columns first..last toward higher row numbers by count;
    // the rows left free at the top take fillValue. A negative count moves
    // them toward row 0 and fills the bottom rows.
    void Shift(int firstColumn, int lastColumn, int count, int32_t fillValue);

    void SetWrap(bool wrapX, bool wrapY)
    {
        m_wrapX = wrapX;
        m_wrapY = wrapY;
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int32_t DefaultValue() const { return m_default; }

private:
    bool Locate(int& x, int& y) const;

    int32_t m_default = 0;
    mutable int32_t m_scratch = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_wrapX = false;
    bool m_wrapY = false;
    std::vector<int32_t> m_cells;
};
