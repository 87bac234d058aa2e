/*
 * Stores a colour table as one heap block of three bytes per entry. Construction, assignment and
 * loading all get their block from Resize, which frees the old one first, so m_entries and m_count
 * change together: either a block with its count, or null with 0. Writing outside the table is
 * refused, while reading there gives black.
 */
#include "imaging/CPalette.h"

#include "framework/Log.h"
#include "platform/Win32File.h"

#include <cstdlib>
#include <cstring>

CPalette::CPalette() : m_entries(nullptr), m_count(0)
{
    Resize(256);
}

// The members must start empty, because the assignment frees m_entries before it allocates.
CPalette::CPalette(const CPalette& other) : m_entries(nullptr), m_count(0)
{
    *this = other;
}

CPalette& CPalette::operator=(const CPalette& other)
{
    // Without this test Resize would wipe the very entries that are to be copied.
    if (this == &other)
        return *this;
    Resize(other.m_count);
    // Either side is null when the source is empty or the allocation failed; the copy is then left
    // empty.
    if (m_entries && other.m_entries)
        memcpy(m_entries, other.m_entries, size_t(m_count) * 3);
    return *this;
}

CPalette::~CPalette()
{
    Clear();
}

bool CPalette::Resize(int32_t count)
{
    Clear();
    if (count <= 0)
        return true;
    m_entries = static_cast<BYTE*>(calloc(size_t(count), 3));
    if (!m_entries) {
        Log("Fehler: CPalette.Resize no memory for %d entries.", count);
        return false;
    }
    m_count = count;
    return true;
}

void CPalette::Clear()
{
    free(m_entries);
    m_entries = nullptr;
    m_count = 0;
}

bool CPalette::LoadAt(HANDLE file)
{
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        Log("Fehler: CPalette.LoadAt Could'nt load Palette.");
        return false;
    }
    Resize(256);
    if (!m_entries)
        return false;
    DWORD got = 0;
    ReadFile(file, m_entries, 768, &got, nullptr);
    return true;
}

bool CPalette::SetColor(int32_t index, BYTE red, BYTE green, BYTE blue)
{
    // The cast makes a negative index huge (-1 becomes 4294967295), so one comparison covers both
    // ends.
    if (uint32_t(index) >= uint32_t(m_count)) {
        Log("CPalette::SetColor Index out of bounds (%d>%d)\n", index, m_count);
        return false;
    }
    if (!m_entries) {
        Log("Fehler: CPalette.SetColor Keine Palette da.");
        return false;
    }
    BYTE* entry = m_entries + size_t(index) * 3;
    entry[0] = red;
    entry[1] = green;
    entry[2] = blue;
    return true;
}

namespace {

// Shared by the three getters; channel is the byte offset within an entry, so index 5 with channel
// 1 reads byte 16.
BYTE Channel(const BYTE* entries, int32_t count, int32_t index, int channel, const char* name)
{
    if (!entries) {
        Log("Fehler: CPalette.%s Keine Palette da.", name);
        return 0;
    }
    // Callers keep to indices below count; anything else reads as black.
    if (uint32_t(index) >= uint32_t(count))
        return 0;
    return entries[size_t(index) * 3 + channel];
}

} // namespace

BYTE CPalette::GetRed(int32_t index) const
{
    return Channel(m_entries, m_count, index, 0, "GetRed");
}
BYTE CPalette::GetGreen(int32_t index) const
{
    return Channel(m_entries, m_count, index, 1, "GetGreen");
}
BYTE CPalette::GetBlue(int32_t index) const
{
    return Channel(m_entries, m_count, index, 2, "GetBlue");
}
