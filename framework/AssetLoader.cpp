/*
 * Reports assets with a nonzero count before clearing the groups, because clearing destroys the
 * names it logs.
 */
#include "framework/AssetLoader.h"

#include "framework/Log.h"

void AssetLoader::ReleaseAll()
{
    for (const auto& group : m_groups)
        for (const Asset& asset : group.second)
            if (asset.referenceCount != 0)
                LogError("Asset %s is still allocated!", asset.name.c_str());
    m_groups.clear();
}
