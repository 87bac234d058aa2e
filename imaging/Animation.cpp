/*
 * Collects images with their values and writes them to one file: a 10-byte header, then for each
 * entry an 8-byte record followed by the image's own data. Entries are saved in the order they
 * were added.
 */
#include "imaging/Animation.h"

#include "framework/Log.h"
#include "platform/Win32File.h"

#include <cstring>

bool Animation::Add(Image* image, uint32_t value)
{
    if (!image)
        return false;
    m_entries.emplace_back(image, value);
    return true;
}

// Resets and deletes the owned images, so pointers kept by callers become invalid. The header
// value is zeroed too, and a later Save writes 0 for it.
void Animation::Clear()
{
    for (auto& entry : m_entries) {
        entry.first->Reset();
        delete entry.first;
    }
    m_entries.clear();
    m_word = 0;
    m_headerValue = 0;
}

bool Animation::Save(const char* path)
{
    HANDLE file = path ? CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        Log("Fehler: Animation.Save Could'nt save %s.", path ? path : "(null)");
        return false;
    }
    BYTE header[10];
    header[0] = 8;
    // The depth is taken from the first image alone. The count at offset 2 and the header value at
    // 6 are unaligned, hence memcpy.
    header[1] = m_entries.empty() ? 0 : m_entries.front().first->GetBitsPerPixel();
    uint32_t count = uint32_t(m_entries.size());
    memcpy(header + 2, &count, 4);
    memcpy(header + 6, &m_headerValue, 4);
    DWORD written = 0;
    WriteFile(file, header, 10, &written, nullptr);

    unsigned long saved = 0;
    for (auto& entry : m_entries) {
        uint32_t record[2] = {entry.second, 0};
        WriteFile(file, record, 8, &written, nullptr);
        if (entry.first->SaveAt(file))
            ++saved;
    }
    CloseHandle(file);
    if (saved == m_entries.size())
        return true;
    Log("Fehler: Animation.Save %lu Images saved out of %lu.", saved, static_cast<unsigned long>(m_entries.size()));
    Log("Note: Animation.Save Please delete the File %s. It may contain errors now.", path);
    return false;
}
