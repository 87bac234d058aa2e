#include "framework/Log.h"

#include <gtest/gtest.h>

TEST(Log, WithoutViewerEveryChannelReportsFalse)
{
    EXPECT_FALSE(Log("plain %d", 1));
    EXPECT_FALSE(LogWarning("warning %s", "x"));
    EXPECT_FALSE(LogError("Asset %s is still allocated!", "a"));
    EXPECT_FALSE(SendToViewer(nullptr, "text", 0, nullptr));
}
