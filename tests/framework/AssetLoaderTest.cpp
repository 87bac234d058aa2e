/*
 * Checks that releasing everything logs an error for assets that are still referenced and leaves
 * the loader's groups empty.
 */
#include "framework/AssetLoader.h"

#include "framework/LogCapture.h"

#include <gtest/gtest.h>

namespace {

Asset MakeAsset(const char* name, int32_t references)
{
    Asset asset;
    asset.name = name;
    asset.referenceCount = references;
    return asset;
}

} // namespace

TEST(AssetLoader, ReleaseAllReportsAssetsStillInUseInKeyOrderAndEmpties)
{
    AssetLoader loader;
    // Inserted out of key order: the report follows the keys.
    loader.Groups()[7].push_back(MakeAsset("late.tga", 1));
    // A count of 0 means that nobody holds the asset, so it goes without a log line.
    loader.Groups()[2].push_back(MakeAsset("free.wav", 0));
    loader.Groups()[2].push_back(MakeAsset("held.t3d", 2));

    ScopedLogCapture log;
    loader.ReleaseAll();

    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"[Error]Asset held.t3d is still allocated!\n",
                                                     "[Error]Asset late.tga is still allocated!\n"}));
    EXPECT_TRUE(loader.Groups().empty());

    log.Clear();
    // No groups are left from the first call, so nothing may be reported twice.
    loader.ReleaseAll();
    EXPECT_TRUE(log.Lines().empty());
}
