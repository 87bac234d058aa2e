// The system's own declarations of the calls the framework is written
// against: the one place that includes <windows.h>. Every platform/Win32*.h
// header includes it on Windows in place of the declarations it supplies on
// other systems.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <windowsx.h>

#include <cstddef>
#include <cstdint>

// <windows.h> names the A and W forms of its calls with macros of the plain
// name. The framework always calls the A forms by their full names and uses
// these plain names for its own members, so the macros go. The public
// headers do not include this file, so a member's name must not depend on
// whether a file included it first.
#undef DrawText
#undef DrawTextEx
#undef DrawState
#undef GetClassName
#undef GetCommandLine
