#include "platform/ui/MessageBox.h"

#include <QMessageBox>
#include <mutex>

#include "platform/kernel/Thread.h"
#include "platform/ui/SendQueue.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowRecord.h"
#include "platform/ui/Wnd.h"

namespace {

std::mutex g_interceptorLock;
MessageBoxInterceptor& Interceptor() {
  static auto* interceptor = new MessageBoxInterceptor;
  return *interceptor;
}

int ShowHere(const CString& text, UINT type, HWND owner) {
  MessageBoxInterceptor interceptor;
  {
    std::lock_guard guard(g_interceptorLock);
    interceptor = Interceptor();
  }
  if (interceptor) return interceptor(text, type);

  ui::WindowRecord* r = ui::Record(owner);
  QMessageBox box(r && r->widget ? r->widget.data() : nullptr);
  box.setWindowTitle(QString::fromUtf8(AfxGetAppName()));
  box.setText(QString::fromUtf8(static_cast<LPCTSTR>(text)));
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    default: break;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return IDOK;
}

}  // namespace

void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor) {
  std::lock_guard guard(g_interceptorLock);
  Interceptor() = std::move(interceptor);
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT /*helpId*/) {
  const CString message(text ? text : "");
  CWinApp* app = AfxGetApp();
  const HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
  // The box belongs to the main window's thread; without a main window, to
  // the calling thread.
  DWORD threadId = GetCurrentThreadId();
  if (!ui::WindowThread(owner, &threadId)) threadId = GetCurrentThreadId();
  return static_cast<int>(ui::CallOnThread(
      threadId, [&]() -> LRESULT { return ShowHere(message, type, owner); }, IDOK));
}
