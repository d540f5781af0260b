// Messages that come from the window thread's event loop rather than from a
// caller: posted messages, from any thread, and timers.
#include <algorithm>

#include "UiFixtures.h"
#include "platform/kernel/Kernel.h"
#include "platform/ui/PostedMessages.h"

namespace ui_test {
namespace {

using PostedMessages = UiTest;
using Timers = UiTest;
constexpr DWORD kGuardMs = 10000;
constexpr UINT WM_POSTED = WM_USER + 40;

// Logs what arrives, with the thread it arrives on.
class QueueDialog : public FieldsDialog {
 public:
  struct Arrival {
    UINT message;
    UINT_PTR value;  // wParam, or the timer's id
    DWORD thread;
  };
  std::vector<Arrival> m_arrivals;
  std::function<void(const Arrival&)> m_onArrival;

  std::vector<UINT_PTR> Values(UINT message) const {
    std::vector<UINT_PTR> values;
    for (const Arrival& a : m_arrivals)
      if (a.message == message) values.push_back(a.value);
    return values;
  }

 protected:
  LRESULT OnPosted(WPARAM wParam, LPARAM) {
    Arrive({WM_POSTED, wParam, GetCurrentThreadId()});
    return 0;
  }
  void OnTimer(UINT_PTR id) { Arrive({WM_TIMER, id, GetCurrentThreadId()}); }

 private:
  void Arrive(const Arrival& a) {
    m_arrivals.push_back(a);
    if (m_onArrival) m_onArrival(a);
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(QueueDialog, FieldsDialog)
  ON_MESSAGE(WM_POSTED, &QueueDialog::OnPosted)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// Runs routine(param) on a thread of its own and joins it; the window
// thread serves calls handed to it meanwhile.
void OnWorker(LPTHREAD_START_ROUTINE routine, void* param) {
  HANDLE worker = CreateThread(routine, param, nullptr);
  ASSERT_NE(worker, nullptr);
  ASSERT_EQ(WaitForSingleObject(worker, kGuardMs), WAIT_OBJECT_0);
  CloseHandle(worker);
}

TEST_F(PostedMessages, ArriveOnTheWindowThreadInTheOrderPosted) {
  QueueDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  struct Posts {
    HWND window;
    int count;
    bool allTaken = true;
  } posts{dialog.m_hWnd, 200};
  LoopWait last;
  dialog.m_onArrival = [&](const QueueDialog::Arrival& a) {
    if (a.value == static_cast<UINT_PTR>(posts.count)) last.Finish();
  };
  OnWorker(
      [](LPVOID p) -> DWORD {
        auto* mine = static_cast<Posts*>(p);
        for (int i = 0; i < mine->count; ++i)
          mine->allTaken &= ::PostMessage(mine->window, WM_POSTED, static_cast<WPARAM>(i), 0) == TRUE;
        return 0;
      },
      &posts);
  EXPECT_TRUE(posts.allTaken);
  // The worker has ended without the window thread running its loop:
  // posting did not wait for delivery, and nothing was delivered yet.
  EXPECT_TRUE(dialog.m_arrivals.empty());
  EXPECT_TRUE(dialog.PostMessage(WM_POSTED, static_cast<WPARAM>(posts.count)));  // queued behind the worker's
  ASSERT_TRUE(last.Run());
  std::vector<UINT_PTR> expected(static_cast<std::size_t>(posts.count) + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
  EXPECT_EQ(dialog.Values(WM_POSTED), expected);
  EXPECT_TRUE(std::all_of(dialog.m_arrivals.begin(), dialog.m_arrivals.end(),
                          [](const QueueDialog::Arrival& a) { return a.thread == GetCurrentThreadId(); }));
  dialog.DestroyWindow();
}

TEST_F(PostedMessages, ToAWindowThatGoesFirstAreDroppedAndDeadHandlesRefused) {
  QueueDialog gone;
  ASSERT_TRUE(gone.Create(kFieldsDialog));
  const HWND goneHandle = gone.m_hWnd;
  ASSERT_TRUE(::PostMessage(goneHandle, WM_POSTED, 1, 0));
  gone.DestroyWindow();
  // The next dialog may well be made at the same address: the message
  // queued for the first must not reach it.
  QueueDialog next;
  ASSERT_TRUE(next.Create(kFieldsDialog));
  LoopWait arrived;
  next.m_onArrival = [&](const QueueDialog::Arrival&) { arrived.Finish(); };
  ASSERT_TRUE(next.PostMessage(WM_POSTED, 2));
  ASSERT_TRUE(arrived.Run());
  EXPECT_TRUE(gone.m_arrivals.empty());
  EXPECT_EQ(next.Values(WM_POSTED), std::vector<UINT_PTR>{2});

  const HWND nextHandle = next.m_hWnd;
  next.DestroyWindow();
  for (HWND dead : {static_cast<HWND>(nullptr), goneHandle, nextHandle}) {
    SetLastError(0);
    EXPECT_FALSE(::PostMessage(dead, WM_POSTED, 3, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
}

TEST_F(PostedMessages, AFullQueueRefusesMoreUntilTheWindowThreadTakesThem) {
  QueueDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  std::size_t taken = 0;
  for (std::size_t i = 0; i < ui::kPostedMessageQuota; ++i) taken += dialog.PostMessage(WM_POSTED, i) ? 1 : 0;
  EXPECT_EQ(taken, ui::kPostedMessageQuota);
  SetLastError(0);
  EXPECT_FALSE(dialog.PostMessage(WM_POSTED, ui::kPostedMessageQuota));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  LoopWait drained;
  dialog.m_onArrival = [&](const QueueDialog::Arrival& a) {
    if (a.value == ui::kPostedMessageQuota - 1) drained.Finish();
  };
  ASSERT_TRUE(drained.Run());
  EXPECT_EQ(dialog.m_arrivals.size(), ui::kPostedMessageQuota);  // none lost, none extra
  EXPECT_TRUE(dialog.PostMessage(WM_POSTED, 0));
  dialog.DestroyWindow();
}

TEST_F(Timers, ArriveOnTheWindowThreadAndARestartTakesTheNewPeriod) {
  QueueDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  LoopWait fired;
  dialog.m_onArrival = [&](const QueueDialog::Arrival&) {
    dialog.KillTimer(1);
    fired.Finish();
  };
  EXPECT_EQ(dialog.SetTimer(1, 3600000, nullptr), 1u);
  EXPECT_EQ(dialog.SetTimer(1, 20, nullptr), 1u);  // an hour would outlast the guard
  ASSERT_TRUE(fired.Run());
  ASSERT_EQ(dialog.m_arrivals.size(), 1u);
  EXPECT_EQ(dialog.m_arrivals[0].message, WM_TIMER);
  EXPECT_EQ(dialog.m_arrivals[0].value, 1u);
  EXPECT_EQ(dialog.m_arrivals[0].thread, GetCurrentThreadId());
  dialog.DestroyWindow();
}

TEST_F(Timers, KilledOrSlowedTimersSendNothingMoreEvenWhenDue) {
  QueueDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  // 1 and 2 fall due together; the first to arrive kills both, so the other
  // is killed while due. 3 is slowed to an hour. 4 then arrives three times,
  // long enough for any of the others to show up had it survived.
  bool killed = false;
  int watched = 0;
  LoopWait done;
  dialog.m_onArrival = [&](const QueueDialog::Arrival& a) {
    if ((a.value == 1 || a.value == 2) && !killed) {
      killed = true;
      EXPECT_TRUE(dialog.KillTimer(1));  // inside its own or its twin's delivery
      EXPECT_TRUE(dialog.KillTimer(2));
      dialog.SetTimer(4, 30, nullptr);
    }
    if (a.value == 4 && ++watched == 3) {
      dialog.KillTimer(4);
      done.Finish();
    }
  };
  dialog.SetTimer(1, 10, nullptr);
  dialog.SetTimer(2, 10, nullptr);
  dialog.SetTimer(3, 10, nullptr);
  dialog.SetTimer(3, 3600000, nullptr);
  ASSERT_TRUE(done.Run());
  const std::vector<UINT_PTR> ids = dialog.Values(WM_TIMER);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_TRUE(ids[0] == 1 || ids[0] == 2);
  EXPECT_EQ(std::vector<UINT_PTR>(ids.begin() + 1, ids.end()), (std::vector<UINT_PTR>{4, 4, 4}));
  EXPECT_FALSE(dialog.KillTimer(1));  // already gone
  dialog.DestroyWindow();
}

TEST_F(Timers, SetFromAWorkerTheyRunOnTheWindowThreadAndEndWithTheirWindow) {
  QueueDialog doomed;
  ASSERT_TRUE(doomed.Create(kFieldsDialog));
  ASSERT_EQ(doomed.SetTimer(1, 10, nullptr), 1u);
  doomed.DestroyWindow();

  // Likely at the address the first had: its timer, had it survived, would
  // arrive here as id 1.
  QueueDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  struct Job {
    HWND window;
    UINT_PTR result = 0;
  } job{dialog.m_hWnd};
  LoopWait three;
  dialog.m_onArrival = [&](const QueueDialog::Arrival&) {
    if (dialog.m_arrivals.size() == 3) three.Finish();
  };
  OnWorker(
      [](LPVOID p) -> DWORD {
        auto* mine = static_cast<Job*>(p);
        mine->result = ::SetTimer(mine->window, 7, 10, nullptr);
        return 0;
      },
      &job);
  EXPECT_EQ(job.result, 7u);
  ASSERT_TRUE(three.Run());
  EXPECT_EQ(dialog.Values(WM_TIMER), (std::vector<UINT_PTR>{7, 7, 7}));
  EXPECT_TRUE(std::all_of(dialog.m_arrivals.begin(), dialog.m_arrivals.end(),
                          [](const QueueDialog::Arrival& a) { return a.thread == GetCurrentThreadId(); }));
  EXPECT_TRUE(doomed.m_arrivals.empty());

  int procedure = 0;
  struct Case {
    const char* what;
    HWND window;
    UINT_PTR id;
    void* procedure;
    DWORD error;
  };
  const std::vector<Case> refused = {
      {"no window", nullptr, 1, nullptr, ERROR_INVALID_WINDOW_HANDLE},
      {"id 0, which reads as failure", dialog.m_hWnd, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"a timer procedure", dialog.m_hWnd, 1, &procedure, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(::SetTimer(c.window, c.id, 10, c.procedure), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(dialog.KillTimer(99));
  dialog.DestroyWindow();
  EXPECT_FALSE(dialog.KillTimer(7));
}

}  // namespace
}  // namespace ui_test
