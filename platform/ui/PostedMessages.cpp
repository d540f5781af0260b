#include "platform/ui/PostedMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/LastError.h"
#include "platform/kernel/Thread.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"

namespace ui {
namespace {

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

// One message in the queue. The serial pins it to the window it was posted
// to: a window made later at the same address does not receive it.
struct PostedMessage final : QEvent {
  PostedMessage(HWND h, std::uint64_t s, UINT m, WPARAM w, LPARAM l)
      : QEvent(kPostedMessage), hwnd(h), serial(s), message(m), wParam(w), lParam(l) {}
  HWND hwnd;
  std::uint64_t serial;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Lives on a window thread and hands the messages Qt queued for it to
// their windows; a window that has gone meanwhile drops its messages.
// Waiting messages are counted against the quota.
class PostedMessageReceiver final : public QObject {
 public:
  std::size_t waiting = 0;  // posted, not yet handed on; under the receivers' lock

  bool event(QEvent* event) override;
};

// The receivers by thread. The lock is held while an event is made and
// handed to Qt, so a receiver cannot be deleted under a poster; the
// receiver takes it too before it reads the event, which orders the
// poster's writes before its reads in terms the thread sanitizer sees (it
// cannot see inside Qt's queue).
struct Receivers {
  std::mutex lock;
  std::unordered_map<DWORD, PostedMessageReceiver*> byThread;
};

Receivers& TheReceivers() {
  static auto* receivers = new Receivers;
  return *receivers;
}

bool PostedMessageReceiver::event(QEvent* event) {
  if (event->type() != kPostedMessage) return QObject::event(event);
  {
    std::lock_guard guard(TheReceivers().lock);
    --waiting;
  }
  const auto* posted = static_cast<const PostedMessage*>(event);
  DWORD threadId;
  std::uint64_t serial;
  if (WindowIdentity(posted->hwnd, &threadId, &serial) && serial == posted->serial)
    Deliver(posted->hwnd, posted->message, posted->wParam, posted->lParam);
  return true;
}

// Ends with its thread; messages still queued for it are freed with it.
struct ThisThreadsReceiver {
  std::unique_ptr<PostedMessageReceiver> receiver;
  DWORD threadId = 0;
  ~ThisThreadsReceiver() {
    if (!receiver) return;
    {
      Receivers& r = TheReceivers();
      std::lock_guard guard(r.lock);
      r.byThread.erase(threadId);
    }
    receiver.reset();
  }
};
thread_local ThisThreadsReceiver t_receiver;

}  // namespace

void ReceivePostedMessages() {
  if (t_receiver.receiver) return;
  t_receiver.threadId = GetCurrentThreadId();
  t_receiver.receiver = std::make_unique<PostedMessageReceiver>();
  Receivers& r = TheReceivers();
  std::lock_guard guard(r.lock);
  r.byThread[t_receiver.threadId] = t_receiver.receiver.get();
}

}  // namespace ui

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD threadId;
  std::uint64_t serial;
  if (hwnd && ui::WindowIdentity(hwnd, &threadId, &serial)) {
    ui::Receivers& r = ui::TheReceivers();
    std::lock_guard guard(r.lock);
    if (auto it = r.byThread.find(threadId); it != r.byThread.end()) {
      if (it->second->waiting >= ui::kPostedMessageQuota) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
      }
      ++it->second->waiting;
      QCoreApplication::postEvent(it->second, new ui::PostedMessage(hwnd, serial, message, wParam, lParam));
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}
