/// @file
/// The console variables as a plug-in sees them: the application publishes
/// its variable registry in the service environment, and a plug-in reads a
/// variable by name through this lookup instead of the registry's class.
#pragma once

#include <string>

class IEnvironment;

/// The value of the console variable `name`, or null when the environment has no variable registry or the variable is
/// not set. The pointer stays valid until the variable is set again.
const std::string* FindConsoleVariable(const IEnvironment* environment, const char* name);
