/*
 * Blocks and unblocks SIGINT and SIGTERM for the calling thread; threads started while they are
 * blocked inherit that, and a blocked signal stays pending until release.
 */
#include "platform/QuitSignals.h"

#include <signal.h>

namespace {

sigset_t QuitSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

} // namespace

void HoldQuitSignals()
{
    const sigset_t signals = QuitSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void ReleaseQuitSignals()
{
    const sigset_t signals = QuitSignals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}
