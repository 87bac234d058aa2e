/*
 * Fetches the "GlobalRegistry" service and reads the variable from it; the cast has no run-time
 * check, so that service must be a VariableRegistry.
 */
#include "framework/plugins/ConsoleVariable.h"

#include "framework/IEnvironment.h"
#include "framework/VariableRegistry.h"

const std::string* FindConsoleVariable(const IEnvironment* environment, const char* name)
{
    if (environment == nullptr || name == nullptr)
        return nullptr;
    IService* service = environment->GetService("GlobalRegistry");
    return service != nullptr ? static_cast<VariableRegistry*>(service)->Get(name) : nullptr;
}
