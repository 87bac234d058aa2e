/*
 * Sends the notice of a file that ended early to the warning log and then to the one listener, if
 * set.
 */
#include "imaging/ShortFile.h"

#include "framework/Log.h"

namespace {

ShortFileListener g_listener = nullptr;
void* g_context = nullptr;

} // namespace

void ReportShortFile(const char* reader, const char* path)
{
    // Replaced before both uses, so the listener does not see a null path either.
    if (path == nullptr)
        path = "(unnamed)";
    LogWarning("%s: %s ended early; what is missing reads as zero", reader ? reader : "reader", path);
    if (g_listener)
        g_listener(path, g_context);
}

void SetShortFileListener(ShortFileListener listener, void* context)
{
    g_listener = listener;
    g_context = context;
}
