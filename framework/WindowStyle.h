/// @file
/// Named style bits of a window, for VarnekApp::CreateMainWindow: the system's
/// values under names of the framework's own, so that a program needs no
/// system header to say "a visible window with a title bar".
#pragma once

#include "platform/SystemTypes.h"

namespace varnek {

/// Style bits of a window; combine them with `|`.
enum WindowStyle : WindowStyleBits {
    kWindowVisible = 0x10000000,     ///< Shown as soon as it is created.
    kWindowTitleBar = 0x00C00000,    ///< A title bar and a thin frame (the application always adds it).
    kWindowSystemMenu = 0x00080000,  ///< The close button and the window menu on the title bar.
    kWindowResizable = 0x00040000,   ///< A frame the user can drag to resize the window.
    kWindowMinimizeBox = 0x00020000, ///< A minimise button.
    kWindowMaximizeBox = 0x00010000, ///< A maximise button.
    kWindowPopup = 0x80000000,       ///< No frame at all (without kWindowTitleBar).
    /// What most programs want: visible, a title bar, the close and minimise buttons.
    kWindowStandard = kWindowVisible | kWindowTitleBar | kWindowSystemMenu | kWindowMinimizeBox,
};

} // namespace varnek
