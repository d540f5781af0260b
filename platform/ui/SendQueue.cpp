/*
 * Lets any thread run a function on a chosen window thread and wait for its result. Each window
 * thread registers a ThreadQueue under its id. CallOnThread queues a Call from its own stack,
 * bumps the queue's eventfd and waits for the call's event. The window thread's socket notifier or
 * kernel wait hook sees the eventfd readable and runs Serve, which runs the calls in order, stores
 * each result or exception and signals the event. When a window thread ends, ThisThread
 * unregisters it and signals the calls still queued, so their callers get whenGone.
 */
#include "platform/ui/SendQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include "platform/kernel/Event.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"

namespace ui {
namespace {

// The Call lives on the caller's stack and the queue holds only its address; this works because
// the caller does not return before done is signalled. result starts as whenGone, so a call
// signalled without being run returns that.
struct Call {
  std::function<LRESULT()> work;
  LRESULT result = 0;
  std::exception_ptr failure;
  HANDLE done = nullptr;
};

// The calls waiting for one window thread. Its eventfd is readable while
// calls are queued; the thread's Qt event loop and its kernel waits both
// watch it.
struct ThreadQueue {
  explicit ThreadQueue(int fd) : wakeFd(fd) {}
  ~ThreadQueue() { ::close(wakeFd); }
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  const int wakeFd;
  std::mutex lock;
  std::deque<Call*> calls;
  // Cleared under the lock when the thread ends; callers check it under the same lock, so no call
  // is queued after the final drain.
  bool serving = true;
};

std::mutex g_queuesLock;
std::map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
  static auto* queues = new std::map<DWORD, std::shared_ptr<ThreadQueue>>;
  return *queues;
}

// Returns a shared copy, so the queue and its eventfd outlive their removal from the map while a
// caller still uses them.
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
  std::lock_guard guard(g_queuesLock);
  auto it = Queues().find(threadId);
  return it == Queues().end() ? nullptr : it->second;
}

void Finish(Call* call) { SetEvent(call->done); }

// The eventfd counter is reset with one non-blocking read before draining. A call queued after
// that read writes the fd again, so it is served here or on the next wake. Each work function runs
// outside the lock.
void Serve(ThreadQueue& queue) {
  std::uint64_t ignored;
  while (::read(queue.wakeFd, &ignored, sizeof ignored) < 0 && errno == EINTR) {
  }
  for (;;) {
    Call* call;
    {
      std::lock_guard guard(queue.lock);
      if (queue.calls.empty()) return;
      call = queue.calls.front();
      queue.calls.pop_front();
    }
    try {
      call->result = call->work();
    } catch (...) {
      call->failure = std::current_exception();
    }
    Finish(call);
  }
}

// Lives as long as the thread: when a window thread ends, calls still
// queued for it are answered as gone instead of waiting for ever.
struct ThisThread {
  std::shared_ptr<ThreadQueue> queue;
  std::unique_ptr<QSocketNotifier> notifier;
  DWORD id = 0;
  ~ThisThread() {
    if (!queue) return;
    // The hook and the notifier go first, so nothing serves during the teardown.
    SetThreadWaitHook(-1, nullptr, nullptr);
    notifier.reset();
    {
      std::lock_guard guard(g_queuesLock);
      Queues().erase(id);
    }
    std::lock_guard guard(queue->lock);
    queue->serving = false;
    // Calls left over are signalled without running and keep their whenGone result.
    for (Call* call : queue->calls) Finish(call);
    queue->calls.clear();
  }
};
thread_local ThisThread t_thread;

}  // namespace

void BecomeWindowThread() {
  if (t_thread.queue) return;
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  t_thread.id = GetCurrentThreadId();
  t_thread.queue = std::make_shared<ThreadQueue>(fd);
  t_thread.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(t_thread.notifier.get(), &QSocketNotifier::activated, [] { ServePendingCalls(); });
  SetThreadWaitHook(fd, [](void*) { ServePendingCalls(); }, nullptr);
  // The queue is published last, after the notifier and hook that wake this thread exist.
  std::lock_guard guard(g_queuesLock);
  Queues()[t_thread.id] = t_thread.queue;
}

void ServePendingCalls() {
  if (t_thread.queue) Serve(*t_thread.queue);
}

LRESULT CallOnThread(DWORD threadId, std::function<LRESULT()> work, LRESULT whenGone) {
  // On the target thread itself the work runs directly; waiting for its own queue would never end.
  if (threadId == GetCurrentThreadId()) return work();
  std::shared_ptr<ThreadQueue> queue = QueueOf(threadId);
  if (!queue) return whenGone;
  Call call;
  call.work = std::move(work);
  call.result = whenGone;
  call.done = CreateEvent(TRUE, FALSE);
  {
    std::lock_guard guard(queue->lock);
    if (!queue->serving) {
      CloseHandle(call.done);
      return whenGone;
    }
    queue->calls.push_back(&call);
  }
  const std::uint64_t one = 1;
  while (::write(queue->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
  // A window thread that sends to another one serves its own callers meanwhile.
  WaitForSingleObject(call.done, INFINITE);
  CloseHandle(call.done);
  // An exception thrown by the work on the window thread is thrown again here, on the caller's
  // thread.
  if (call.failure) std::rethrow_exception(call.failure);
  return call.result;
}

}  // namespace ui
