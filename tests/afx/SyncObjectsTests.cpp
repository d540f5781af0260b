// CMutex and CSingleLock as the port's threads use them: recursive ownership,
// exclusion between threads, and unlocking at the end of a scope. Threads are
// ordered with promises; every wait has a generous guard.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "afx/FrameworkExceptionAssert.h"
#include "platform/afx/SyncObjects.h"

namespace {

constexpr DWORD kGuardMs = 10000;
constexpr auto kGuard = std::chrono::milliseconds(kGuardMs);

// Tries the mutex from a fresh thread (releasing it again if it got it).
BOOL LockFromOtherThread(CMutex& mutex, DWORD timeout = 0) {
  BOOL locked = FALSE;
  std::thread other([&] {
    locked = mutex.Lock(timeout);
    if (locked) mutex.Unlock();
  });
  other.join();
  return locked;
}

// Holds the mutex on a thread of its own from construction until Release().
class HeldElsewhere {
 public:
  explicit HeldElsewhere(CMutex& mutex)
      : m_holder([this, &mutex] {
          CSingleLock lock(&mutex, TRUE);
          m_held.set_value();
          m_release.get_future().wait_for(kGuard);
        }) {
    EXPECT_EQ(m_held.get_future().wait_for(kGuard), std::future_status::ready);
  }
  ~HeldElsewhere() { Release(); }
  HeldElsewhere(const HeldElsewhere&) = delete;
  HeldElsewhere& operator=(const HeldElsewhere&) = delete;

  void Release() {
    if (!m_holder.joinable()) return;
    m_release.set_value();
    m_holder.join();
  }

 private:
  std::promise<void> m_held;
  std::promise<void> m_release;
  std::thread m_holder;
};

TEST(CMutex, OwnerMayLockAgainAndMustUnlockAsOften) {
  CMutex mutex;
  ASSERT_TRUE(mutex.Lock());
  ASSERT_TRUE(mutex.Lock(0));
  EXPECT_FALSE(LockFromOtherThread(mutex));
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_FALSE(LockFromOtherThread(mutex));  // still held once
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_TRUE(LockFromOtherThread(mutex));
  EXPECT_FALSE(mutex.Unlock());  // not the owner any more
}

TEST(CMutex, InitialOwnerHoldsItUntilUnlock) {
  CMutex mutex(TRUE);
  EXPECT_FALSE(LockFromOtherThread(mutex));
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_TRUE(LockFromOtherThread(mutex));
}

TEST(CMutex, ABlockedThreadGetsItWhenTheHolderLetsGo) {
  CMutex mutex;
  HeldElsewhere holder(mutex);
  EXPECT_FALSE(mutex.Lock(0));

  std::promise<BOOL> waited;
  std::thread waiter([&] {
    const BOOL locked = mutex.Lock(kGuardMs);
    if (locked) mutex.Unlock();
    waited.set_value(locked);
  });
  holder.Release();
  auto result = waited.get_future();
  ASSERT_EQ(result.wait_for(kGuard), std::future_status::ready);
  EXPECT_TRUE(result.get());
  waiter.join();
}

TEST(CMutex, KeepsTwoThreadsOutOfEachOther) {
  // Unsynchronised increments under the lock: a lock that does not exclude
  // loses counts here and is reported by the thread sanitizer.
  CMutex mutex;
  long counter = 0;
  constexpr int kRounds = 20000;
  auto work = [&] {
    for (int i = 0; i < kRounds; ++i) {
      CSingleLock lock(&mutex, TRUE);
      ASSERT_TRUE(lock.IsLocked());
      ++counter;
    }
  };
  std::thread a(work);
  std::thread b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 2L * kRounds);
}

TEST(CSingleLock, UnlocksAtTheEndOfItsScopeAndOwnsOnlyOnce) {
  CMutex mutex;
  {
    CSingleLock lock(&mutex, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_FALSE(LockFromOtherThread(mutex));
  }
  EXPECT_TRUE(LockFromOtherThread(mutex));

  CSingleLock lock(&mutex);
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_TRUE(lock.Lock());
  EXPECT_TRUE(lock.Lock());  // already held: not taken a second time
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_TRUE(LockFromOtherThread(mutex));
  EXPECT_TRUE(lock.Unlock());  // unlocking an unlocked lock is harmless
}

TEST(CSingleLock, TimesOutWhileAnotherThreadHoldsTheMutex) {
  CMutex mutex;
  HeldElsewhere holder(mutex);
  {
    CSingleLock lock(&mutex);
    EXPECT_FALSE(lock.Lock(20));
    EXPECT_FALSE(lock.IsLocked());
  }
  holder.Release();
  EXPECT_TRUE(LockFromOtherThread(mutex));
}

TEST(CMutex, NamesAndMissingObjectsAreRefused) {
  EXPECT_TRUE(ThrowsFrameworkException<CInvalidArgException>([] { CMutex named(FALSE, "Global\\port"); }));
  EXPECT_TRUE(ThrowsFrameworkException<CInvalidArgException>([] { CSingleLock lock(nullptr); }));
}

}  // namespace
