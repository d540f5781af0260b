#include "platform/ui/MessageBox.h"

#include <QMessageBox>
#include <QPointer>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/afx/Exception.h"
#include "platform/kernel/Event.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"
#include "platform/ui/SendQueue.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"
#include "platform/ui/Wnd.h"

namespace {

std::mutex g_interceptorLock;
MessageBoxInterceptor& Interceptor() {
  static auto* interceptor = new MessageBoxInterceptor;
  return *interceptor;
}

MessageBoxInterceptor CurrentInterceptor() {
  std::lock_guard guard(g_interceptorLock);
  return Interceptor();
}

// Window-thread state: boxes other threads wait in, and the main window
// whose boxes are answered at once because it is closing.
std::vector<QPointer<QMessageBox>>& OpenBoxes() {
  static auto* boxes = new std::vector<QPointer<QMessageBox>>;
  return *boxes;
}
HWND g_endedOwner = nullptr;

bool OwnerEnded(HWND owner) {
  if (g_endedOwner && !IsWindow(g_endedOwner)) g_endedOwner = nullptr;
  return owner && owner == g_endedOwner;
}

QMessageBox* MakeBox(const CString& text, UINT type, HWND owner) {
  ui::WindowRecord* r = ui::Record(owner);
  auto* box = new QMessageBox(r && r->widget ? r->widget.data() : nullptr);
  box->setWindowTitle(QString::fromUtf8(AfxGetAppName()));
  box->setText(QString::fromUtf8(static_cast<LPCTSTR>(text)));
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box->setIcon(QMessageBox::Critical); break;
    case MB_ICONEXCLAMATION: box->setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box->setIcon(QMessageBox::Information); break;
    case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    default: break;
  }
  box->setStandardButtons(QMessageBox::Ok);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

// On the window thread, for the window thread itself: the box runs its own
// loop and answers when closed.
int ShowHere(const CString& text, UINT type, HWND owner) {
  if (MessageBoxInterceptor interceptor = CurrentInterceptor()) return interceptor(text, type);
  if (OwnerEnded(owner)) return IDOK;
  std::unique_ptr<QMessageBox> box(MakeBox(text, type, owner));
  box->exec();
  return IDOK;
}

// The answer another thread waits for.
struct PendingAnswer {
  HANDLE done = CreateEvent(TRUE, FALSE);
  ~PendingAnswer() { CloseHandle(done); }
};
constexpr LRESULT kShown = -1;

// On the window thread, for another thread: the box is opened and the window
// thread goes on; closing the box (or losing it) signals the asker.
LRESULT OpenForOtherThread(const CString& text, UINT type, HWND owner, const std::shared_ptr<PendingAnswer>& answer) {
  if (MessageBoxInterceptor interceptor = CurrentInterceptor()) return interceptor(text, type);
  if (OwnerEnded(owner)) return IDOK;
  QMessageBox* box = MakeBox(text, type, owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QObject::destroyed, [answer] { SetEvent(answer->done); });
  QObject::connect(box, &QMessageBox::finished, [answer] { SetEvent(answer->done); });
  OpenBoxes().push_back(box);
  box->open();
  return kShown;
}

}  // namespace

void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor) {
  std::lock_guard guard(g_interceptorLock);
  Interceptor() = std::move(interceptor);
}

void AfxEndMessageBoxes() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd) g_endedOwner = app->m_pMainWnd->m_hWnd;
  std::vector<QPointer<QMessageBox>> boxes;
  boxes.swap(OpenBoxes());
  for (const QPointer<QMessageBox>& box : boxes) {
    if (!box) continue;
    box->done(QMessageBox::Ok);
    delete box.data();  // now, not when some loop gets round to it
  }
}

void AfxResumeMessageBoxes() { g_endedOwner = nullptr; }

int AfxMessageBox(LPCTSTR text, UINT type, UINT /*helpId*/) {
  const CString message(text ? text : "");
  CWinApp* app = AfxGetApp();
  const HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
  // The box belongs to the main window's thread; without a main window, to
  // the calling thread.
  DWORD threadId = GetCurrentThreadId();
  if (!ui::WindowThread(owner, &threadId) || threadId == GetCurrentThreadId())
    return static_cast<int>(ui::CallOnThread(
        GetCurrentThreadId(), [&]() -> LRESULT { return ShowHere(message, type, owner); }, IDOK));
  auto answer = std::make_shared<PendingAnswer>();
  const LRESULT result = ui::CallOnThread(
      threadId, [&]() -> LRESULT { return OpenForOtherThread(message, type, owner, answer); }, IDOK);
  if (result != kShown) return static_cast<int>(result);
  WaitForSingleObject(answer->done, INFINITE);
  return IDOK;
}

void ReportFrameworkException(CException* e) {
  char text[512] = {};
  if (!e->GetErrorMessage(text, sizeof text)) std::snprintf(text, sizeof text, "%s", "An unexpected error occurred.");
  e->Delete();
  AfxMessageBox(text, MB_ICONHAND);
}
