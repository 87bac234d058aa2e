// A wait for the thread's messages on the program's clock, the same on every
// system.
#pragma once

#include "platform/Win32Types.h"

// Waits at most milliseconds until a message of this thread is there to be
// read (WAIT_OBJECT_0) or the time ran out (WAIT_TIMEOUT). With the stepped
// clock on (platform/SteppedClock.h) it advances that clock by the time it
// would have waited and returns at once, as a test or a replay needs.
DWORD WaitForMessagesOrClock(DWORD milliseconds);
