/*
 * Exercises the Win32 message calls by posting to no window and reading the messages back on the
 * same thread. The tests share that thread's queue, so those that depend on its contents drain it
 * first.
 */
#include "platform/Win32Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Removes messages until a peek finds none, so leftovers of an earlier test cannot be taken for
// this one's.
void Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(MessageQueue, PostedMessagesArriveInOrderAndPeekWithoutRemoveLeavesThem)
{
    Drain();
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 10, 100));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 2, 20, 200));

    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u) << "PM_NOREMOVE must not take the message";

    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_EQ(msg.wParam, 10u);
    EXPECT_EQ(msg.lParam, 100);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_EQ(msg.lParam, 200);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, RangeFilterSkipsOtherMessagesWithoutLosingThem)
{
    Drain();
    PostMessageA(nullptr, WM_USER + 1, 0, 0);
    PostMessageA(nullptr, WM_APP + 5, 0, 0);
    MSG msg{};
    // The first message posted lies outside this range, so the peek must pass over it and leave it
    // for the unfiltered one below.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 5u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
}

TEST(MessageQueue, QuitComesAfterPostedMessagesAndEndsGetMessage)
{
    Drain();
    // Quit is requested first on purpose: it is held back until the posted messages are gone.
    PostQuitMessage(7);
    PostMessageA(nullptr, WM_USER, 0, 0);
    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    // FALSE is what ends a message loop, and the exit code travels in wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT is delivered once";
}

TEST(MessageQueue, PostingToAWindowThatDoesNotExistFails)
{
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
    MSG msg{};
    // The error value is -1, not FALSE, so a loop testing only for nonzero would carry on.
    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x1234), 0, 0), -1);
}

} // namespace
