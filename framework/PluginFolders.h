/// @file
/// Where a program finds the framework's plug-ins without a folder compiled
/// into it: beside the program (a shipped program carries them there), then
/// in the plug-in folder of the installed framework, found at run time from
/// where the framework's library was loaded.
#pragma once

#include <string>
#include <vector>

namespace varnek {

/// The installed framework's plug-in folder: `varnek/` beside the loaded framework library (`lib/varnek/` of its
/// prefix), with a trailing separator. Empty when the system does not say where the library is.
std::string InstalledPluginFolder();

/// The program's own folder, then InstalledPluginFolder: the folders to hand to VarnekApp::SetPluginFolders so that
/// plug-ins shipped beside the program win and an installed framework's serve otherwise. Folders the system does not
/// name are left out.
std::vector<std::string> DefaultPluginFolders();

} // namespace varnek
