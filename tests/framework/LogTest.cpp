#include "framework/Log.h"

#include <gtest/gtest.h>

TEST(Log, WithoutViewerEveryChannelReportsFalse)
{
    EXPECT_FALSE(Log("plain %d", 1));
    EXPECT_FALSE(LogWarning("warning %s", "x"));
    EXPECT_FALSE(LogError("Asset %s is still allocated!", "a"));
    EXPECT_FALSE(SendToViewer(nullptr, "text", 0, nullptr));
}

#include "LogCapture.h"

#include <string>

TEST(Log, LinesCarryTheirChannelPrefixAndOneMoreLineFeed)
{
    ScopedLogCapture log;
    LogError("Asset %s is still allocated!", "a");
    LogWarning("w%d", 2);
    Log("plain\n");
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0], "[Error]Asset a is still allocated!\n");
    EXPECT_EQ(log.Lines()[0].size(), 35u);
    EXPECT_EQ(log.Lines()[1], "[Warning]w2\n");
    EXPECT_EQ(log.Lines()[2], "plain\n\n");
}

TEST(Log, LongTextIsCutAtTheBuffer)
{
    ScopedLogCapture log;
    std::string longText(20000, 'x');
    LogWarning("%s", longText.c_str());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "[Warning]" + std::string(4999, 'x') + "\n");
}
