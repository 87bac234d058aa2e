// Settings reader on arbitrary bytes: it sets only settings, each to a value
// the setting may hold, and the text written for them reads back to the
// same values. Every bad line is reported on standard error: run it with
// -close_fd_mask=2 to keep the reports out of the fuzzer's output.
#include "framework/VariableRegistry.h"
#include "game/player/Settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VariableRegistry variables;
    ParseSettings(text, "fuzz", variables);
    for (const auto& [name, value] : variables.Variables())
        if (!IsSettingName(name) || !IsSettingValue(name, value) || value.find('\n') != std::string::npos)
            __builtin_trap();

    VariableRegistry again;
    ParseSettings(FormatSettings(variables), "fuzz", again);
    for (const auto& [name, value] : variables.Variables()) {
        const std::string* read = again.Get(name);
        // A value holding a carriage return is not written.
        const bool written = value.find('\r') == std::string::npos;
        if (written != (read != nullptr) || (read != nullptr && *read != value))
            __builtin_trap();
    }
    if (again.Variables().size() > variables.Variables().size())
        __builtin_trap();
    return 0;
}
