/// @file
/// SIGINT and SIGTERM as the program's request to end; on Windows Ctrl+C,
/// Ctrl+Break and closing the console, through a console control handler that
/// closes the main window the same way.
///
/// Once video has started, the handlers SDL installs turn either signal into
/// SDL_QUIT, which the message calls deliver as WM_CLOSE to the main window
/// (platform/Win32Window.h). Before that, a signal would end the process on
/// the spot; a program that wants the orderly end from its first moment holds
/// the signals back until its main window exists.
#pragma once

/// Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it
/// starts from now on: a signal that arrives waits, pending. Call first thing
/// in main, before anything starts video.
void HoldQuitSignals();

/// Unblocks them again in the calling thread: a held signal is taken at once
/// and closes the main window at the next message call. Call once the main
/// window exists.
void ReleaseQuitSignals();
