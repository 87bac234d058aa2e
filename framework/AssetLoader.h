/// @file
/// The optional "AssetLoader" service: a registry of loaded assets with
/// reference counts, grouped by a 32-bit key. The framework never registers
/// one itself; a plug-in library may, through the environment it is given,
/// and the application then releases every asset at shutdown, reporting those
/// still in use. The object itself is the registered service part.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "framework/GlobalAllocator.h"
#include "framework/IService.h"

/// One loaded asset as the asset loader keeps it: its key, name, data and reference count. The loader owns the records;
/// callers hold references counted with the loader's calls.
struct Asset {
    uint32_t value = 0; ///< the loader's own key or kind
    std::string name; ///< named in the report of assets still in use
    void* data = nullptr; ///< the loader's own
    int32_t referenceCount = 0; ///< 0 = not in use
};

/// Registry of loaded assets with reference counts, grouped by a 32-bit key, offered as the optional service
/// "AssetLoader". A plug-in library that registers one owns it; the application releases every asset still held at
/// shutdown and reports those still in use.
class AssetLoader : public IService {
public:
    /// Nodes come from the global heap: the library that registered the
    /// loader fills the groups, the application empties them.
    using AssetList = std::list<Asset, GlobalAllocator<Asset>>;
    using GroupMap =
        std::map<uint32_t, AssetList, std::less<uint32_t>, GlobalAllocator<std::pair<const uint32_t, AssetList>>>;

    /// Logs "Asset %s is still allocated!" on the error channel for every
    /// asset whose reference count is not 0 (groups in key order, assets in
    /// list order), then drops every group; the loader is empty afterwards.
    void ReleaseAll();

    GroupMap& Groups() { return m_groups; }
    const GroupMap& Groups() const { return m_groups; }

private:
    GroupMap m_groups;
};
