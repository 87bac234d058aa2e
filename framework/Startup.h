/// @file
/// Starting the plug-ins in one call: the renderer with the size of its
/// drawing surface, then the input and the sound, each looked for beside the
/// program and in the installed framework's plug-in folder unless the program
/// named its own folders. Header-only and optional: it calls SwitchRenderer,
/// IRenderer::Init, SwitchInput and SwitchSound as a program would.
#pragma once

#include "framework/IEnvironment.h"
#include "framework/Log.h"
#include "framework/PluginFolders.h"
#include "framework/VarnekApp.h"
#include "framework/plugins/IRenderer.h"

namespace varnek {

/// The software renderer the framework installs (deterministic, 640 x 480 by default).
constexpr const char* kSoftwareRenderer = "gfxdrv.dll";
/// The OpenGL renderer the framework installs.
constexpr const char* kOpenGlRenderer = "glgfxdrv.dll";
/// The input plug-in the framework installs (keyboard, mouse, game controllers).
constexpr const char* kInputPlugin = "ctrldrv.dll";
/// The sound plug-in the framework installs.
constexpr const char* kSoundPlugin = "audiodrv.dll";

/// Gives the application DefaultPluginFolders unless it named folders itself.
inline void UseDefaultPluginFolders(VarnekApp& app)
{
    if (app.GetPluginFolders().empty())
        app.SetPluginFolders(DefaultPluginFolders());
}

/// Loads the renderer plug-in name and starts it on the main window with a drawing surface of width x height. False
/// (with a log line) when it cannot be loaded or started; the caller then fails its start-up.
inline bool StartRenderer(VarnekApp& app, int width = 640, int height = 480, const char* name = kSoftwareRenderer)
{
    UseDefaultPluginFolders(app);
    IRenderer* renderer = app.SwitchRenderer(name);
    if (renderer == nullptr)
        return false;
    if (!renderer->Init(width, height, 16, app.GetWindow(), 0, GetEnvironment())) {
        LogError("StartRenderer: %s did not start", name);
        return false;
    }
    return true;
}

/// StartRenderer, then the input and sound plug-ins the framework installs. Only the renderer is needed: a program
/// goes on without input or sound (SwitchSound puts a silent sound in place), so only its failure gives false.
inline bool StartPlugins(VarnekApp& app, int width = 640, int height = 480, const char* renderer = kSoftwareRenderer)
{
    if (!StartRenderer(app, width, height, renderer))
        return false;
    app.SwitchInput(kInputPlugin);
    app.SwitchSound(kSoundPlugin);
    return true;
}

} // namespace varnek
