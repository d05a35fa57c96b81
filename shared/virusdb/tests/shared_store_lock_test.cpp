/*
 * A scan thread and a checking thread compete for one CSharedStoreLock, the scan through
 * CScanStoreCall and the check through CStoreCall. Pause asks the scan to stop, scan_parked tells
 * when it has, and Resume lets it go on. Atomic counters and flags record what each thread did.
 */
#include "shared/virusdb/shared_store_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "testsupport/test_support.h"

namespace {

// Fails instead of hanging when a call that must not wait does.
template <typename F>
bool FinishesWithoutWaitingForever(F f) {
  auto done = std::async(std::launch::async, f);
  return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

TEST(SharedStoreLock, CheckNeverWaitsForAPausedScan) {
  CSharedStoreLock lock;
  std::atomic<int> scan_calls{0};
  std::atomic<bool> stop{false};
  std::thread scan([&] {
    while (!stop) {
      CScanStoreCall call(lock);
      ++scan_calls;
    }
  });
  while (scan_calls == 0) std::this_thread::yield();
  // Pause is only a request, and the scan may still be inside a call. The call count is therefore
  // read only after scan_parked reports true.
  lock.Pause();
  while (!lock.scan_parked()) std::this_thread::yield();
  const int calls_when_parked = scan_calls;
  // The UI thread's check gets the store while the scan is parked.
  EXPECT_TRUE(FinishesWithoutWaitingForever([&] {
    CStoreCall call(lock);
    return true;
  }));
  EXPECT_EQ(scan_calls, calls_when_parked);  // the paused scan made no call meanwhile
  // Setting stop while the scan is parked makes it leave its loop at the next test after Resume,
  // so the join can finish.
  stop = true;
  lock.Resume();
  scan.join();
}

TEST(SharedStoreLock, CallsNeverOverlapAndAWaitingCheckIsNotStarved) {
  CSharedStoreLock lock;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::atomic<bool> stop{false};
  auto use = [&] {
    // A count other than 1 on entry means both threads hold the lock. The yield keeps the thread
    // inside longer, which makes an overlap likelier to show.
    if (++inside != 1) overlap = true;
    std::this_thread::yield();
    --inside;
  };
  std::thread scan([&] {
    while (!stop) {
      CScanStoreCall call(lock);
      use();
    }
  });
  EXPECT_TRUE(FinishesWithoutWaitingForever([&] {
    for (int i = 0; i < 2000; ++i) {
      CStoreCall call(lock);
      use();
    }
    return true;
  }));
  stop = true;
  scan.join();
  EXPECT_FALSE(overlap);
}

TEST(SharedStoreLock, PauseBetweenItemsParksUntilResume) {
  CSharedStoreLock lock;
  std::atomic<bool> passed{false};
  // The pause is set before the thread starts, so its first WaitWhilePaused must park.
  lock.Pause();
  EXPECT_TRUE(lock.pause_requested());
  std::thread scan([&] {
    lock.WaitWhilePaused();
    passed = true;
  });
  while (!lock.scan_parked()) std::this_thread::yield();
  EXPECT_FALSE(passed);
  lock.Resume();
  scan.join();
  EXPECT_TRUE(passed);
  EXPECT_FALSE(lock.scan_parked());
}

}  // namespace
