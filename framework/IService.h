/// @file
/// A part of an object that makes it a service of the environment. The four
/// notifications do nothing unless a service overrides them.
#pragma once

#include <string>

class IEnvironment;

/// The part of an object that makes it a service of the environment: four notifications about the object's own and
/// other services' comings and goings. The environment does not own services, and the service part has no destructor
/// slot: an object is deleted by its owner through its own class.
class IService {
public:
    /// Another service was registered under name.
    virtual void OnServiceAdded([[maybe_unused]] const std::string& name, [[maybe_unused]] IService* service) {}
    /// Another service is being removed.
    virtual void OnServiceRemoved([[maybe_unused]] const std::string& name, [[maybe_unused]] IService* service) {}
    /// This service has just been registered; environment is set.
    virtual void OnAttach() {}
    /// This service is being removed; environment is cleared afterwards.
    virtual void OnDetach() {}

    /// Set while the service is registered, null otherwise.
    IEnvironment* environment = nullptr;

protected:
    /// The table has no destructor slot: a service is never deleted through
    /// this part, only by its owner through its own class.
    ~IService() = default;
};
