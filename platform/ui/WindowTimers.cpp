// Window timers on QTimer: event-driven on the window's thread, so a window
// without timers costs no wake-ups. The timers belong to the window's
// record and end with it.
#include <QTimer>
#include <algorithm>

#include "platform/kernel/LastError.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"

namespace {

// Runs work with the live record on the window's thread; -1 for a dead window.
template <class Work>
LRESULT WithLiveRecord(HWND hwnd, Work work) {
  if (!ui::Record(hwnd)) return -1;
  bool alive = false;
  const LRESULT result = ui::OnWindowThread(hwnd, [&]() -> LRESULT {
    ui::WindowRecord* record = ui::Record(hwnd);
    if (!record) return 0;
    alive = true;
    return work(*record);
  });
  return alive ? result : -1;
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* timerProc) {
  if (id == 0 || timerProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int period = static_cast<int>(std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
  const LRESULT result = WithLiveRecord(hwnd, [&](ui::WindowRecord& r) -> LRESULT {
    std::unique_ptr<QTimer>& timer = r.timers[id];
    if (!timer) {
      timer = std::make_unique<QTimer>();
      // The handler may kill this timer or destroy the window, deleting the
      // timer inside its own signal: Qt allows that, and nothing here
      // touches it afterwards.
      QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                       [hwnd, id] { ui::Deliver(hwnd, WM_TIMER, id, 0); });
    }
    timer->start(period);  // a running one starts over with the new period
    return 1;
  });
  if (result < 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  // Deleting the QTimer unregisters it, so a timeout that was already due
  // is not delivered either.
  const LRESULT result =
      WithLiveRecord(hwnd, [id](ui::WindowRecord& r) -> LRESULT { return r.timers.erase(id) ? TRUE : FALSE; });
  if (result < 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!result) SetLastError(ERROR_INVALID_PARAMETER);
  return static_cast<BOOL>(result);
}
