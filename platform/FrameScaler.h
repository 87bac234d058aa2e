// Scales 32-bit frames into a rectangle of a larger (or equal) picture, the
// way a window shows the presentation surface: a whole-number factor
// repeats each pixel as a square (nearest), any other factor filters
// bilinearly, one is a copy. The tables for a pair of sizes are kept, so
// that scaling frame after frame of the same size only reads and writes
// pixels. The byte order of a pixel does not matter (each of its four
// bytes is scaled alone); the fourth byte of a filtered pixel is that of
// the source's.
#pragma once

#include <cstdint>
#include <vector>

class FrameScaler {
public:
    enum class Method {
        Copy,
        Nearest,
        Bilinear
    };

    // What Scale uses for these sizes.
    static Method MethodFor(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

    // Writes the source (rows sourcePitch pixels apart) scaled to
    // targetWidth x targetHeight at `target` (rows targetPitch pixels
    // apart). False, and nothing written, for empty or negative sizes or
    // pitches shorter than a row.
    bool Scale(const uint32_t* source, int sourceWidth, int sourceHeight, int sourcePitch, uint32_t* target,
               int targetWidth, int targetHeight, int targetPitch);

private:
    void Prepare(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);
    // One source row widened to the target's width (bilinear).
    const uint32_t* WideRow(const uint32_t* source, int sourcePitch, int row);

    int m_sourceWidth = 0, m_sourceHeight = 0, m_targetWidth = 0, m_targetHeight = 0;
    // Per target column: the two source columns it lies between and their
    // weights in 256ths (eight: four for each, one a byte); per target row
    // the upper source row and the lower one's weight.
    std::vector<int32_t> m_left, m_right;
    std::vector<uint16_t> m_columnWeights;
    std::vector<int32_t> m_row;
    std::vector<uint16_t> m_rowWeight;
    // Two widened source rows and which rows they hold (-1: none).
    std::vector<uint32_t> m_wide[2];
    int m_wideRow[2] = {-1, -1};
};
