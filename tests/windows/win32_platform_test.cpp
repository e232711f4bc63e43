// The Windows platform: one pass of the thread's message queue.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/system_platform.h"

namespace oru {
namespace {

// Posts count WM_APP messages to the calling thread's own queue.
void PostToThisThread(int count) {
  MSG message;
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists
  for (int i = 0; i < count; ++i)
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0));
}

// Takes every message still waiting; returns how many were WM_APP.
int DrainWaiting() {
  int left = 0;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    if (message.message == WM_APP) ++left;
  return left;
}

TEST(Win32PlatformTest, APassTakesTheWaitingMessagesAtMost64) {
  PostToThisThread(100);
  SystemPlatform().PumpMessages();
  EXPECT_EQ(DrainWaiting(), 36);
  PostToThisThread(3);
  SystemPlatform().PumpMessages();
  EXPECT_EQ(DrainWaiting(), 0);
}

TEST(Win32PlatformTest, AQuitRequestIsLeftForTheHostsLoop) {
  PostQuitMessage(7);
  PostToThisThread(1);
  SystemPlatform().PumpMessages();
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
  DrainWaiting();
}

TEST(Win32PlatformTest, ClocksMoveForward) {
  Platform& platform = SystemPlatform();
  const std::uint32_t tick = platform.TickMs();
  const std::uint64_t us = platform.NowUs();
  platform.SleepMs(20);
  EXPECT_GE(platform.TickMs() - tick, 10u);
  EXPECT_GE(platform.NowUs() - us, 10'000u);
  EXPECT_GE(platform.Seconds(), 0);
}

}  // namespace
}  // namespace oru
