/*
 * Maps names to services and announces each arrival and departure to the other services. A new
 * service is in the map with its environment set before OnAttach runs, so it can already look up
 * others there. On removal, OnDetach still sees the environment, which is cleared before the
 * others are told; the map entry goes last.
 */
#include "framework/IEnvironment.h"

#include "framework/Log.h"

#include <utility>
#include <vector>

namespace {

// The others to tell, taken before telling them: a notification may itself
// add or remove services.
std::vector<std::pair<std::string, IService*>> OtherServices(const IEnvironment::ServiceMap& services,
                                                             const std::string& name)
{
    std::vector<std::pair<std::string, IService*>> others;
    for (const auto& entry : services)
        if (entry.first != name)
            others.emplace_back(entry.first, entry.second);
    return others;
}

} // namespace

void IEnvironment::SetService(const std::string& name, IService* service)
{
    if (m_services.count(name) != 0) {
        Log("IEnvironment::SetService Service %s already registered!", name.c_str());
        return;
    }
    if (service == nullptr)
        return;
    m_services.emplace(name, service);
    service->environment = this;
    service->OnAttach();
    // A name that an earlier callback removed is skipped, since its pointer in the snapshot may be
    // stale.
    for (auto& other : OtherServices(m_services, name))
        if (m_services.count(other.first) != 0)
            other.second->OnServiceAdded(name, service);
}

void IEnvironment::RemoveService(const std::string& name)
{
    auto it = m_services.find(name);
    if (it == m_services.end())
        return;
    IService* service = it->second;
    service->OnDetach();
    service->environment = nullptr;
    for (auto& other : OtherServices(m_services, name))
        if (m_services.count(other.first) != 0)
            other.second->OnServiceRemoved(name, service);
    // Callbacks may have erased the entry, so the name is looked up again; comparing the pointer
    // spares a different service registered under it meanwhile.
    it = m_services.find(name);
    if (it != m_services.end() && it->second == service)
        m_services.erase(it);
}

IService* IEnvironment::GetService(const std::string& name) const
{
    auto it = m_services.find(name);
    return it == m_services.end() ? nullptr : it->second;
}

IEnvironment* GetEnvironment()
{
    static IEnvironment environment;
    return &environment;
}
