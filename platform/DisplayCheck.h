/// @file
/// Whether windows of this process can be seen by anyone.
#pragma once

/// False when video runs on a driver that shows nothing although nobody asked
/// for one: SDL falls back to its offscreen driver when there is no display.
/// A driver named in SDL_VIDEODRIVER (dummy for headless runs) counts as
/// wanted. Call after the first window was created.
bool IsDisplayAvailable();
