/*
 * Holds a picture's pixels with their format, pitch and optional palette, and converts them
 * between formats. Create allocates zeroed memory that the object owns, Attach borrows a caller's
 * buffer, and one ownership flag decides whether the pixels are freed. ConvertInto clips the
 * rectangle and passes it to a table of rules, one for each supported pair of formats, which a
 * shared loop applies pixel by pixel. ConvertSelfTo converts into a temporary image and then takes
 * over its buffer, so a failed conversion leaves the picture as it was. Colours of 24 and 32 bits
 * lie in memory as blue, green, red.
 */
#include "imaging/CImageData.h"

#include "framework/Log.h"
#include "platform/Win32Types.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Pixels are little-endian words; the host is little-endian too.
inline uint16_t Load16(const BYTE* p)
{
    // Copying the bytes works at any address; a caller's pitch may be odd, which would misalign a
    // direct 16-bit read.
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline void Store16(BYTE* p, uint16_t v)
{
    memcpy(p, &v, 2);
}
inline uint32_t Load32(const BYTE* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline void Store32(BYTE* p, uint32_t v)
{
    memcpy(p, &v, 4);
}

// Drops the low three bits of each channel: 255, 128, 8 become 31, 16, 1, packed as 0x7E01. The
// top bit stays clear, so a rule that wants an opaque pixel must add 0x8000.
inline uint16_t C15(uint32_t r, uint32_t g, uint32_t b)
{
    return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}
// Green keeps six bits here, so it loses two and not three.
inline uint16_t C16(uint32_t r, uint32_t g, uint32_t b)
{
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}
// The top four bits stay clear for the caller to fill with alpha.
inline uint16_t C12(uint32_t r, uint32_t g, uint32_t b)
{
    return uint16_t((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

// 5-bit channel to 8 bits (v * 255 / 31) and 5-bit green to 6 bits.
struct WidenTables {
    BYTE to8[32];
    BYTE to6[32];
    constexpr WidenTables() : to8(), to6()
    {
        for (int v = 0; v < 32; ++v) {
            // Both ends map exactly, 0 to 0 and 31 to 255; between them the division rounds down,
            // so 16 gives 131.
            to8[v] = BYTE(v * 255 / 31);
            // Adding 15, about half the divisor, rounds to the nearest value: 16 gives 1023 / 31 =
            // 33, and 31 gives 63.
            to6[v] = BYTE((v * 63 + 15) / 31);
        }
    }
};
// Built at compile time, so the tables are ready even for code that runs while global objects are
// constructed.
constexpr WidenTables kWiden;

// Red and blue move over unchanged and green is widened through the table. The top bit of the
// source is dropped.
inline uint16_t X555To565(uint16_t p)
{
    return uint16_t(((p >> 10) & 0x1F) << 11 | kWiden.to6[(p >> 5) & 0x1F] << 5 | (p & 0x1F));
}
// The shift by 6 skips the lowest green bit, so the values 20 and 21 both become 10. The result
// has its top bit clear.
inline uint16_t R565To555(uint16_t p)
{
    return uint16_t(((p >> 11) & 0x1F) << 10 | ((p >> 6) & 0x1F) << 5 | (p & 0x1F));
}
// Writes three bytes only. A rule with a four-byte target has to set the fourth itself if its
// value matters.
inline void X555ToBGR(uint16_t p, BYTE* d)
{
    d[0] = kWiden.to8[p & 0x1F];
    d[1] = kWiden.to8[(p >> 5) & 0x1F];
    d[2] = kWiden.to8[(p >> 10) & 0x1F];
}

// The colours a palette source reads through: a copy of its palette, or a
// grey ramp when it has none. 256 slots, so every index byte is safe to look
// up; slots beyond the palette's entries are black.
struct Lut {
    BYTE r[256], g[256], b[256];
    // The size the format allows, not the number of colours the palette holds; it bounds the copy
    // into an Index8 target.
    int entries;
};

void BuildLut(const CImageData& src, Lut& lut)
{
    int size = FormatPaletteSize(src.GetFormat());
    lut.entries = size;
    memset(lut.r, 0, sizeof lut.r);
    memset(lut.g, 0, sizeof lut.g);
    memset(lut.b, 0, sizeof lut.b);
    const CPalette* pal = src.GetPalette();
    if (pal && pal->GetData()) {
        // A palette with more than 256 colours is cut to the slots available; a shorter one leaves
        // black behind it.
        int n = std::min(pal->GetCount(), 256);
        const BYTE* e = pal->GetData();
        for (int i = 0; i < n; ++i) {
            lut.r[i] = e[3 * i];
            lut.g[i] = e[3 * i + 1];
            lut.b[i] = e[3 * i + 2];
        }
    } else {
        // The index itself is the grey level, without scaling: index 5 gives grey 5 at any source
        // depth.
        for (int i = 0; i < size; ++i)
            lut.r[i] = lut.g[i] = lut.b[i] = BYTE(i);
    }
}

// The rectangle after clipping, with pitches in bytes. The loops check no bounds, so the caller
// must have made it fit both buffers. A zeroed Area is valid and makes them do nothing.
struct Area {
    const BYTE* src;
    int32_t srcPitch;
    BYTE* dst;
    int32_t dstPitch;
    int32_t width;
    int32_t height;
};

// One tight loop per rule: the rule is a callable inlined into the loop.
template <int SrcBytes, int DstBytes, class Rule>
void Each(const Area& a, Rule rule)
{
    for (int32_t row = 0; row < a.height; ++row) {
        // Each row starts from its own pitch, so padding is neither read nor written and the two
        // pitches may differ. The 64-bit product avoids overflow in tall pictures.
        const BYTE* s = a.src + int64_t(row) * a.srcPitch;
        BYTE* d = a.dst + int64_t(row) * a.dstPitch;
        for (int32_t i = 0; i < a.width; ++i, s += SrcBytes, d += DstBytes)
            rule(s, d);
    }
}

// Packed sources: the callable receives the pixel's palette index.
template <int DstBytes, class Rule>
void EachPacked(int32_t format, const Area& a, Rule rule)
{
    for (int32_t row = 0; row < a.height; ++row) {
        const BYTE* s = a.src + int64_t(row) * a.srcPitch;
        BYTE* d = a.dst + int64_t(row) * a.dstPitch;
        if (format == Index4) {
            for (int32_t i = 0; i < a.width; ++i, d += DstBytes) {
                // The left pixel sits in the high half of the byte: 0x3A gives index 3, then index
                // 10.
                BYTE v = s[i >> 1];
                rule(BYTE((i & 1) ? (v & 0x0F) : (v >> 4)), d);
            }
        } else {
            // The leftmost pixel sits in the highest bit: pixel 10 is bit 5 of byte 1.
            for (int32_t i = 0; i < a.width; ++i, d += DstBytes)
                rule(BYTE((s[i >> 3] >> (7 - (i & 7))) & 1), d);
        }
    }
}

// Folds two format codes into one switch label. Labels stay distinct as long as the codes fit in 8
// bits.
constexpr int Pair(int from, int to)
{
    return from << 8 | to;
}

// Picks the rule for a pair of formats and runs it over the area. An unsupported pair returns
// false before a pixel is written. An empty area still gets a true or false answer, so the result
// tells whether the pair is supported, not whether pixels were converted.
bool RunRule(int from, int to, const CImageData& source, CImageData& target, const Area& a, bool useKey, uint32_t key)
{
    // The key is given as 0xRRGGBB and is cut to each 16-bit layout the way the pixels are:
    // 0xFF00FF becomes 0x7C1F here and 0xF81F below. Compared in that form, neighbouring colours
    // that share the kept bits match the key too.
    const uint16_t key15 = uint16_t(((key >> 9) & 0x7C00) | ((key >> 6) & 0x3E0) | ((key >> 3) & 0x1F));
    const uint16_t key16 = uint16_t(((key >> 8) & 0xF800) | ((key >> 5) & 0x7E0) | ((key >> 3) & 0x1F));
    const uint32_t key24 = key & 0xFFFFFF;

    if (from == Index8 || from == Index4 || from == Index1) {
        // Unsupported targets are turned away before the lookup table is built.
        if (from != Index8 && to != X1R5G5B5 && to != R5G6B5 && to != R8G8B8 && to != X8R8G8B8 && to != Index8)
            return false;
        // The range test leans on the numbering of the format codes: the six targets handled in
        // the switch below must be what lies between these two. A new code placed among them would
        // pass this test, match no case and still return true.
        if (from == Index8 && (to < A1R5G5B5 || to > A8R8G8B8))
            return false;
        Lut lut;
        BuildLut(source, lut);
        if (from == Index8) {
            switch (to) {
            case A1R5G5B5:
                Each<1, 2>(a, [&](const BYTE* s, BYTE* d) {
                    uint16_t c = C15(lut.r[*s], lut.g[*s], lut.b[*s]);
                    // A keyed pixel keeps its colour and only lacks the top bit, which marks it
                    // transparent. The comparison is made on the 15-bit colour, not on the palette
                    // entry.
                    Store16(d, (useKey && c == key15) ? c : uint16_t(c | 0x8000));
                });
                break;
            case X1R5G5B5:
                Each<1, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, C15(lut.r[*s], lut.g[*s], lut.b[*s])); });
                break;
            case R5G6B5:
                Each<1, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, C16(lut.r[*s], lut.g[*s], lut.b[*s])); });
                break;
            case R8G8B8:
            case X8R8G8B8:
                if (to == R8G8B8)
                    Each<1, 3>(a, [&](const BYTE* s, BYTE* d) {
                        d[0] = lut.b[*s];
                        d[1] = lut.g[*s];
                        d[2] = lut.r[*s];
                    });
                else
                    Each<1, 4>(a, [&](const BYTE* s, BYTE* d) {
                        // The fourth byte is not written and keeps what the target held, which is
                        // zero in a picture fresh from Create.
                        d[0] = lut.b[*s];
                        d[1] = lut.g[*s];
                        d[2] = lut.r[*s];
                    });
                break;
            case A8R8G8B8:
                Each<1, 4>(a, [&](const BYTE* s, BYTE* d) {
                    // Palette colours come out fully opaque here; the key plays no part in this
                    // rule.
                    Store32(d, 0xFF000000u | uint32_t(lut.r[*s]) << 16 | uint32_t(lut.g[*s]) << 8 | lut.b[*s]);
                });
                break;
            }
            return true;
        }
        switch (to) {
        case Index8:
            EachPacked<1>(from, a, [&](BYTE i, BYTE* d) { *d = i; });
            // The index bytes keep their colours.
            if (CPalette* pal = target.GetPalette(); pal && pal->GetData()) {
                // Bounded by both palettes. This runs even when the area is empty, and an attached
                // target may have no palette at all, hence the test above.
                for (int i = 0; i < lut.entries && i < pal->GetCount(); ++i)
                    pal->SetColor(i, lut.r[i], lut.g[i], lut.b[i]);
            }
            break;
        case X1R5G5B5:
            EachPacked<2>(from, a, [&](BYTE i, BYTE* d) { Store16(d, C15(lut.r[i], lut.g[i], lut.b[i])); });
            break;
        case R5G6B5:
            EachPacked<2>(from, a, [&](BYTE i, BYTE* d) { Store16(d, C16(lut.r[i], lut.g[i], lut.b[i])); });
            break;
        case R8G8B8:
            EachPacked<3>(from, a, [&](BYTE i, BYTE* d) {
                d[0] = lut.b[i];
                d[1] = lut.g[i];
                d[2] = lut.r[i];
            });
            break;
        case X8R8G8B8:
            EachPacked<4>(from, a, [&](BYTE i, BYTE* d) {
                Store32(d, 0xFF000000u | uint32_t(lut.r[i]) << 16 | uint32_t(lut.g[i]) << 8 | lut.b[i]);
            });
            break;
        }
        return true;
    }

    switch (Pair(from, to)) {
    // Equal formats get here only with useKey set, because ConvertInto copies them itself
    // otherwise. That is why this rule needs no test of useKey.
    case Pair(A1R5G5B5, A1R5G5B5):
        Each<2, 2>(a, [&](const BYTE* s, BYTE* d) {
            uint16_t p = Load16(s);
            // The top bit is masked off before comparing, since key15 has it clear. A match
            // becomes zero and everything else is made opaque.
            Store16(d, (p & 0x7FFF) == key15 ? 0 : uint16_t(p | 0x8000));
        });
        return true;
    case Pair(A1R5G5B5, X1R5G5B5):
        Each<2, 2>(a, [&](const BYTE* s, BYTE* d) {
            uint16_t p = Load16(s);
            Store16(d, (p & 0x7FFF) == key15 ? 0 : p);
        });
        return true;
    case Pair(A1R5G5B5, R5G6B5):
        Each<2, 2>(a, [&](const BYTE* s, BYTE* d) {
            uint16_t p = Load16(s);
            // The target cannot store transparency, so a pixel with its top bit clear turns black,
            // as does a keyed one.
            Store16(d, (!(p & 0x8000) || (p & 0x7FFF) == key15) ? 0 : X555To565(p));
        });
        return true;
    case Pair(X1R5G5B5, A1R5G5B5):
        if (useKey)
            Each<2, 2>(a, [&](const BYTE* s, BYTE* d) {
                uint16_t p = Load16(s);
                Store16(d, (p & 0x7FFF) == key15 ? 0 : uint16_t(p | 0x8000));
            });
        else
            Each<2, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, uint16_t(Load16(s) | 0x8000)); });
        return true;
    case Pair(X1R5G5B5, X1R5G5B5):
        Each<2, 2>(a, [&](const BYTE* s, BYTE* d) {
            uint16_t p = Load16(s);
            Store16(d, (p & 0x7FFF) == key15 ? 0 : p);
        });
        return true;
    case Pair(X1R5G5B5, R5G6B5):
        Each<2, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, X555To565(Load16(s))); });
        return true;
    case Pair(X1R5G5B5, R8G8B8):
        Each<2, 3>(a, [&](const BYTE* s, BYTE* d) { X555ToBGR(Load16(s), d); });
        return true;
    case Pair(X1R5G5B5, X8R8G8B8):
        if (useKey)
            Each<2, 4>(a, [&](const BYTE* s, BYTE* d) {
                uint16_t p = Load16(s);
                if (p == key15) {
                    // A keyed pixel loses colour and alpha together; the others get full alpha
                    // next to their widened colour.
                    Store32(d, 0);
                } else {
                    X555ToBGR(p, d);
                    d[3] = 255;
                }
            });
        else
            Each<2, 4>(a, [&](const BYTE* s, BYTE* d) { X555ToBGR(Load16(s), d); });
        return true;
    case Pair(X1R5G5B5, A8R8G8B8):
        Each<2, 4>(a, [&](const BYTE* s, BYTE* d) {
            uint16_t p = Load16(s);
            if (useKey && p == key15) {
                Store32(d, 0);
            } else {
                X555ToBGR(p, d);
                d[3] = 255;
            }
        });
        return true;
    case Pair(X1R5G5B5, A4R4G4B4):
        Each<2, 2>(a, [&](const BYTE* s, BYTE* d) {
            uint16_t p = Load16(s);
            // Each channel goes from five bits to four by dropping the lowest, so 31 becomes 15,
            // and the alpha nibble is set to full.
            Store16(d, uint16_t(0xF000 | (((p >> 10) & 0x1F) >> 1) << 8 | (((p >> 5) & 0x1F) >> 1) << 4 |
                                ((p & 0x1F) >> 1)));
        });
        return true;
    case Pair(R5G6B5, A1R5G5B5):
        Each<2, 2>(a, [&](const BYTE* s, BYTE* d) {
            uint16_t p = Load16(s);
            // A keyed pixel is skipped, so it keeps what the target held: zero, and so
            // transparent, in a buffer fresh from Create.
            if (!(useKey && p == key16))
                Store16(d, uint16_t(R565To555(p) | 0x8000));
        });
        return true;
    case Pair(R5G6B5, X1R5G5B5):
        Each<2, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, R565To555(Load16(s))); });
        return true;
    case Pair(R8G8B8, A1R5G5B5):
        Each<3, 2>(a, [&](const BYTE* s, BYTE* d) {
            uint16_t c = C15(s[2], s[1], s[0]);
            Store16(d, c == key15 ? c : uint16_t(c | 0x8000));
        });
        return true;
    case Pair(R8G8B8, X1R5G5B5):
        Each<3, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, C15(s[2], s[1], s[0])); });
        return true;
    case Pair(R8G8B8, R5G6B5):
        Each<3, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, C16(s[2], s[1], s[0])); });
        return true;
    case Pair(R8G8B8, X8R8G8B8):
        Each<3, 4>(a, [&](const BYTE* s, BYTE* d) {
            Store32(d, 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0]);
        });
        return true;
    case Pair(R8G8B8, A8R8G8B8):
        Each<3, 4>(a, [&](const BYTE* s, BYTE* d) {
            uint32_t c = uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
            // The key is matched on all 24 bits; a match keeps its colour with alpha 0, the rest
            // get alpha 255.
            Store32(d, (useKey && c == key24) ? c : (c | 0xFF000000u));
        });
        return true;
    case Pair(X8R8G8B8, A1R5G5B5):
    case Pair(A8R8G8B8, A1R5G5B5):
        Each<4, 2>(a, [&](const BYTE* s, BYTE* d) {
            uint16_t c = C15(s[2], s[1], s[0]);
            // The key is matched at full precision before the colour is cut down, so a colour that
            // merely shares the upper bits with it stays opaque.
            Store16(d, (useKey && (Load32(s) & 0xFFFFFF) == key) ? c : uint16_t(c | 0x8000));
        });
        return true;
    case Pair(X8R8G8B8, X1R5G5B5):
    case Pair(A8R8G8B8, X1R5G5B5):
        Each<4, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, C15(s[2], s[1], s[0])); });
        return true;
    case Pair(X8R8G8B8, R5G6B5):
    case Pair(A8R8G8B8, R5G6B5):
        Each<4, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, C16(s[2], s[1], s[0])); });
        return true;
    case Pair(X8R8G8B8, R8G8B8):
    case Pair(A8R8G8B8, R8G8B8):
        Each<4, 3>(a, [&](const BYTE* s, BYTE* d) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        });
        return true;
    case Pair(X8R8G8B8, A8R8G8B8):
        if (useKey)
            Each<4, 4>(a, [&](const BYTE* s, BYTE* d) {
                uint32_t p = Load32(s);
                Store32(d, (p & 0xFFFFFF) == key ? (p & 0xFFFFFF) : p);
            });
        else
            Each<4, 4>(a, [&](const BYTE* s, BYTE* d) { Store32(d, Load32(s) | 0xFF000000u); });
        return true;
    case Pair(X8R8G8B8, A8):
        // The source has no alpha of its own, so the result is a plain mask: 0 for the key colour
        // and 255 elsewhere.
        Each<4, 1>(a, [&](const BYTE* s, BYTE* d) { *d = (useKey && (Load32(s) & 0xFFFFFF) == key) ? 0 : 255; });
        return true;
    case Pair(X8R8G8B8, A4R4G4B4):
        Each<4, 2>(a, [&](const BYTE* s, BYTE* d) {
            uint16_t c = C12(s[2], s[1], s[0]);
            Store16(d, (useKey && (Load32(s) & 0xFFFFFF) == key) ? c : uint16_t(0xF000 | c));
        });
        return true;
    case Pair(A8R8G8B8, A8R8G8B8):
        Each<4, 4>(a, [&](const BYTE* s, BYTE* d) {
            uint32_t p = Load32(s);
            Store32(d, (p & 0xFFFFFF) == key ? (p & 0xFFFFFF) : p);
        });
        return true;
    case Pair(A8R8G8B8, A8):
        // Stored alpha passes through unchanged except under the key colour, where it is forced to
        // 0.
        Each<4, 1>(a, [&](const BYTE* s, BYTE* d) { *d = (useKey && (Load32(s) & 0xFFFFFF) == key) ? 0 : s[3]; });
        return true;
    case Pair(A8R8G8B8, A4R4G4B4):
        // Alpha is cut to its upper four bits like the colours: 0x80 becomes 8.
        Each<4, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, uint16_t((s[3] >> 4) << 12 | C12(s[2], s[1], s[0]))); });
        return true;
    case Pair(A8, X1R5G5B5):
        // Coverage turns into a yes or no: any value above zero, even 1, gives white.
        Each<1, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, *s ? 0x7FFF : 0); });
        return true;
    case Pair(A8, R5G6B5):
        // The same test as above, but covered pixels become full red and blue without green.
        Each<1, 2>(a, [&](const BYTE* s, BYTE* d) { Store16(d, *s ? 0xF81F : 0); });
        return true;
    case Pair(A8, A8R8G8B8):
        // Coverage becomes the alpha of a white pixel, so 0x40 gives 0x40FFFFFF.
        Each<1, 4>(a, [&](const BYTE* s, BYTE* d) { Store32(d, uint32_t(*s) << 24 | 0xFFFFFF); });
        return true;
    case Pair(A8, A8):
        Each<1, 1>(a, [&](const BYTE* s, BYTE* d) { *d = *s; });
        return true;
    // No rule for this pair; ConvertInto logs both format codes.
    default:
        return false;
    }
}

} // namespace

CImageData::CImageData()
    : m_data(nullptr), m_width(0), m_height(0), m_pitch(0), m_rowLength(0), m_colorKey(0), m_format(ImageFormatNone),
      m_palette(nullptr), m_ownsData(false), m_spare(false)
{}

// The delegated constructor runs first, so Create finds a null buffer and a clear ownership flag.
// The copy always has its own tightly packed pixels, even when the source is attached or has
// padded rows. If Create fails the copy is left empty.
CImageData::CImageData(const CImageData& other) : CImageData()
{
    if (!Create(other.m_width, other.m_height, other.m_format, 0))
        return;
    if (other.m_palette) {
        // For an indexed format Create has already made a blank palette, which has to go before
        // the real one is copied.
        delete m_palette;
        m_palette = new CPalette(*other.m_palette);
    }
    m_colorKey = other.m_colorKey;
    m_spare = other.m_spare;
    if (m_data && other.m_data) {
        // Copied row by row because the source's pitch may be larger than the copy's.
        for (int32_t y = 0; y < m_height; ++y)
            memcpy(m_data + int64_t(y) * m_pitch, other.m_data + int64_t(y) * other.m_pitch, size_t(m_rowLength));
    }
}

CImageData::~CImageData()
{
    FreeData();
    delete m_palette;
}

// Releases the pixels only if they are owned. Size, format and palette are left standing, so each
// caller has to set them afterwards or destroy the object.
void CImageData::FreeData()
{
    if (m_ownsData)
        free(m_data);
    m_data = nullptr;
    m_ownsData = false;
}

// A pitch of 0 means tightly packed rows. The old pixels are gone before the arguments are
// checked, so after a refusal the image is empty with no format. Palette contents do not survive a
// call for an indexed format either.
bool CImageData::Create(int32_t width, int32_t height, int32_t format, int32_t pitch)
{
    FreeData();
    int64_t rowLength = FormatRowLength(format, width);
    int64_t usedPitch = pitch ? pitch : rowLength;
    // Compared by division: the product of two large sizes overflows.
    if (width < 0 || height < 0 || pitch < 0 || usedPitch < rowLength || usedPitch > kMaxDataSize ||
        (height > 0 && usedPitch > kMaxDataSize / height)) {
        Log("CImageData::Create refused %d x %d, format %d, pitch %d.", width, height, format, pitch);
        m_width = m_height = m_pitch = m_rowLength = 0;
        m_format = ImageFormatNone;
        return false;
    }
    size_t size = size_t(usedPitch) * size_t(height);
    BYTE* data = nullptr;
    // A picture with no pixels is a success with a null buffer, so true does not promise data.
    if (size) {
        // Zeroed memory is relied on elsewhere: short files and skipped pixels count on reading
        // back as zero.
        data = static_cast<BYTE*>(calloc(size, 1));
        if (!data) {
            Log("CImageData::Create no memory for %zu bytes.", size);
            m_width = m_height = m_pitch = m_rowLength = 0;
            m_format = ImageFormatNone;
            return false;
        }
    }
    m_data = data;
    m_ownsData = data != nullptr;
    m_width = width;
    m_height = height;
    m_format = format;
    m_rowLength = int32_t(rowLength);
    m_pitch = int32_t(usedPitch);
    // Indexed formats start with a palette of the full size the format allows, ready for SetColor.
    if (int entries = FormatPaletteSize(format)) {
        delete m_palette;
        m_palette = new CPalette();
        m_palette->Resize(entries);
    }
    return true;
}

// The caller keeps ownership and must keep the buffer alive while it is in use here. Nothing is
// checked against its real size, and palette and colour key stay as they were.
void CImageData::Attach(int32_t width, int32_t height, int32_t pitch, int32_t format, BYTE* data)
{
    FreeData();
    m_width = width;
    m_height = height;
    m_format = format;
    m_rowLength = int32_t(std::min<int64_t>(FormatRowLength(format, width), INT32_MAX));
    m_pitch = pitch ? pitch : m_rowLength;
    m_data = data;
    m_ownsData = false;
}

// Reports 15 for X1R5G5B5 although such a pixel fills two bytes. Address arithmetic must use
// FormatBitsPerPixel instead, since 15 / 8 would give one byte.
int32_t CImageData::GetBitsPerPixel() const
{
    return m_format == X1R5G5B5 ? 15 : FormatBitsPerPixel(m_format);
}

// A row out of range gives the start of the buffer and not null, so a caller cannot detect a bad
// row from the result.
BYTE* CImageData::GetRow(int32_t y) const
{
    if (y < 0 || y >= m_height)
        return m_data;
    return m_data + int64_t(y) * m_pitch;
}

BYTE* CImageData::GetPixelAddress(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return m_data;
    int bits = FormatBitsPerPixel(m_format);
    if (bits >= 8)
        return m_data + int64_t(y) * m_pitch + int64_t(x) * (bits / 8);
    // Below 8 bits this is the byte that holds the pixel: column 5 at 4 bits gives 20 / 8 = 2. The
    // caller still has to pick the right bits.
    return m_data + int64_t(y) * m_pitch + int64_t(x) * bits / 8;
}

// Takes ownership of the argument in every case. An image that does not own its pixels, attached
// or empty, deletes it at once, so the caller must not touch the pointer afterwards.
void CImageData::SetPalette(CPalette* palette)
{
    // Setting the current palette again must do nothing, or the image would delete the palette it
    // is about to keep.
    if (palette == m_palette)
        return;
    if (!m_ownsData) {
        delete palette;
        return;
    }
    delete m_palette;
    m_palette = palette;
}

// Writes the rectangle to the top left corner of a target that already has its size and format. A
// rectangle lying outside the picture converts nothing and still succeeds if the pair is
// supported.
bool CImageData::ConvertInto(CImageData* target, bool useKey, uint32_t key, int32_t x, int32_t y, int32_t width,
                             int32_t height) const
{
    if (!target) {
        Log("CImageData::ConvertInto no targetdata");
        return false;
    }
    // Zero asks for the full size, which is then clipped: with a source 100 wide and x at 30, at
    // most 70 columns remain.
    if (width == 0)
        width = m_width;
    if (height == 0)
        height = m_height;

    const bool packed = m_format == Index4 || m_format == Index1;
    if (packed)
        x = y = 0; // packed sources are read from their first row and column
    // Keep the rectangle inside both buffers.
    int32_t w = std::min({width, m_width - std::max(x, 0), target->m_width});
    int32_t h = std::min({height, m_height - std::max(y, 0), target->m_height});
    // A negative start is not shifted into the picture; it empties the rectangle, as a missing
    // buffer does.
    if (x < 0 || y < 0 || w < 0 || h < 0 || !m_data || !target->m_data)
        w = h = 0;

    // Equal formats without a key need no rule. Whole bytes can be copied even for packed sources,
    // because those start at column 0. Only pixels move; the target keeps its own palette.
    if (m_format == target->m_format && !useKey) {
        int64_t bytes = FormatRowLength(m_format, w);
        for (int32_t r = 0; r < h; ++r)
            memcpy(target->m_data + int64_t(r) * target->m_pitch, GetPixelAddress(x, y + r), size_t(bytes));
        return true;
    }

    // Left all zero when nothing remains, so no address is worked out, yet the rule lookup below
    // still runs.
    Area area{};
    if (w > 0 && h > 0) {
        area.src = packed ? m_data : GetPixelAddress(x, y);
        area.srcPitch = m_pitch;
        area.dst = target->m_data;
        area.dstPitch = target->m_pitch;
        area.width = w;
        area.height = h;
    }
    if (!RunRule(m_format, target->m_format, *this, *target, area, useKey, key)) {
        Log("CImageData::ConvertInto missing conversion code from %d to %d", m_format, target->m_format);
        return false;
    }
    return true;
}

bool CImageData::ConvertSelfTo(int32_t format, int32_t pitch, bool useKey, uint32_t key, int32_t x, int32_t y,
                               int32_t width, int32_t height)
{
    // For equal formats a key matters only if there is alpha to change. This returns before the
    // rectangle and pitch are looked at, so it neither crops nor repacks.
    if (format == m_format && (!useKey || !FormatHasAlpha(format)))
        return true;
    if (width == 0)
        width = m_width;
    if (height == 0)
        height = m_height;
    // Clipped before the temporary is created, so its size matches the pixels it will receive. The
    // floor of 0 turns a start beyond the edge into an empty picture.
    width = std::max(0, std::min(width, m_width - std::max(x, 0)));
    height = std::max(0, std::min(height, m_height - std::max(y, 0)));

    // All work happens in this temporary; up to the successful end of the conversion nothing in
    // this image has changed.
    CImageData temp;
    if (!temp.Create(width, height, format, pitch) || !ConvertInto(&temp, useKey, key, x, y, width, height)) {
        Log("CImageData::ConvertSelfTo Unsupported Conversion %d to %d (%d,%x).\n", m_format, format, useKey ? 1 : 0,
            key);
        return false;
    }
    // Only now may the old pixels and palette go, as the conversion was reading from both.
    FreeData();
    delete m_palette;
    m_palette = nullptr;
    m_format = format;
    m_width = width;
    m_height = height;
    m_rowLength = temp.m_rowLength;
    m_pitch = temp.m_pitch;
    m_colorKey = key;
    // The converted pixels move over instead of being copied once more.
    m_data = temp.m_data;
    m_ownsData = temp.m_ownsData;
    // Both must be cleared, or the temporary's destructor would free the pixels this image now
    // uses.
    temp.m_data = nullptr;
    temp.m_ownsData = false;
    // Only Index8 takes over the temporary's palette; after any other conversion the image has
    // none. Clearing the pointer keeps the destructor from deleting it.
    if (format == Index8) {
        m_palette = temp.m_palette;
        temp.m_palette = nullptr;
    }
    return true;
}
