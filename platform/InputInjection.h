/// @file
/// Keyboard input made by the program itself, as if typed: it travels the
/// same way as real input (the window's messages and the input plug-in's
/// event watch). Used for scripted, repeatable runs of a program.
#pragma once

#include "platform/SystemTypes.h"

/// Whether keyName names a key that InjectKey can press.
bool IsKeyName(const char* keyName);
/// Presses (down) or releases a key given by its SDL key name ("Space",
/// "Left", "P", "Escape", "F3", "Return"). False for an unknown name.
bool InjectKey(HWND window, const char* keyName, bool down);
/// Types text (UTF-8) of any length into the window.
bool InjectText(HWND window, const char* text);
