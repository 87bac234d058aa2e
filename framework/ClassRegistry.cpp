/*
 * Keeps factory functions in a map; the registry is a function-local static, so registrations
 * during static initialisation find it already constructed.
 */
#include "framework/ClassRegistry.h"

bool ClassRegistry::Register(const std::string& name, ClassFactory factory, bool replace)
{
    auto it = m_factories.find(name);
    if (it != m_factories.end()) {
        if (!replace)
            return false;
        it->second = factory;
        return true;
    }
    m_factories.emplace(name, factory);
    return true;
}

GameState* ClassRegistry::Create(const std::string& name) const
{
    auto it = m_factories.find(name);
    // Register accepts a null factory, so a found entry is checked too.
    if (it == m_factories.end() || it->second == nullptr)
        return nullptr;
    return it->second();
}

ClassRegistry* GetClassRegistry()
{
    static ClassRegistry registry;
    return &registry;
}
