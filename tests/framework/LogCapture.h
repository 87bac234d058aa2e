// Collects the log lines written while it lives (through SetLogCapture).
#pragma once

#include "framework/Log.h"

#include <algorithm>
#include <string>
#include <vector>

// Makes itself the log's capture target for as long as it lives, and Collect gets the instance
// back as the opaque pointer to append to m_lines. Destruction sets the target to null instead of
// restoring an earlier one, so captures must not overlap.
class ScopedLogCapture {
public:
    ScopedLogCapture() { SetLogCapture(&ScopedLogCapture::Collect, this); }
    ~ScopedLogCapture() { SetLogCapture(nullptr, nullptr); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_lines; }
    // Compares whole lines, so the argument needs the channel prefix and the closing line feed
    // too.
    size_t Count(const std::string& line) const { return std::count(m_lines.begin(), m_lines.end(), line); }
    void Clear() { m_lines.clear(); }

private:
    static void Collect(const char* line, void* self) { static_cast<ScopedLogCapture*>(self)->m_lines.push_back(line); }
    std::vector<std::string> m_lines;
};
