/// @file
/// The framework's convenience layer in one include: the application and its
/// states, typed drawing, plug-in start, typed console variables, window
/// styles, keys and input. Optional; every header it gathers may be included
/// on its own.
#pragma once

#include "framework/Application.h"
#include "framework/Canvas.h"
#include "framework/PluginFolders.h"
#include "framework/Startup.h"
#include "framework/State.h"
#include "framework/TypedVariable.h"
#include "framework/VarnekApp.h"
#include "framework/WindowStyle.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/KeyCodes.h"
