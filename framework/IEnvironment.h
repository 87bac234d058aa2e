/// @file
/// The service environment: one process-wide map from service name to
/// service. The framework, the program, the GUI and the plug-in libraries find
/// each other here.
#pragma once

#include "framework/GlobalAllocator.h"
#include "framework/IService.h"

#include <map>
#include <string>

/// The service environment: one process-wide map from service name to service, through which the framework, the
/// program, the GUI and the plug-ins find each other (GetEnvironment()). It does not own the services; whoever
/// registers a service removes it before destroying it.
class IEnvironment {
public:
    using ServiceMap = std::map<std::string, IService*, std::less<std::string>,
                                GlobalAllocator<std::pair<const std::string, IService*>>>;

    /// Registers service under name, attaches it and tells every other service
    /// in name order. A taken name is refused with a log line.
    void SetService(const std::string& name, IService* service);
    /// Detaches the service, tells every other one and forgets it.
    void RemoveService(const std::string& name);
    IService* GetService(const std::string& name) const;

    const ServiceMap& Services() const { return m_services; }

private:
    ServiceMap m_services;
};

/// The one environment, created on first use and destroyed at process exit.
IEnvironment* GetEnvironment();
