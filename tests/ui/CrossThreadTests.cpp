// Other threads that send to a window or ask for a message box: the window
// thread serves them in its event loop and while it waits in the kernel
// layer, so joining such a thread never hangs.
#include "UiFixtures.h"
#include "platform/kernel/Kernel.h"
#include "platform/ui/WinApp.h"

namespace ui_test {
namespace {

using CrossThread = UiTest;
constexpr DWORD kGuardMs = 10000;

struct Job {
  HWND window;
  LRESULT result = 0;
  int answer = 0;
};

DWORD SendPing(LPVOID p) {
  auto* job = static_cast<Job*>(p);
  job->result = SendMessage(job->window, WM_PING, 40, 2);
  return 0;
}

DWORD AskBox(LPVOID p) {
  auto* job = static_cast<Job*>(p);
  job->answer = AfxMessageBox("Start Error", MB_ICONHAND);
  job->result = SendMessage(job->window, WM_PING, 1, 1);
  return 0;
}

TEST_F(CrossThread, SendFromAWorkerRunsOnTheWindowThreadWhileItJoinsTheWorker) {
  FieldsDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  Job job{dialog.m_hWnd};
  HANDLE worker = CreateThread(&SendPing, &job, nullptr);
  // The window thread blocks here in the kernel layer; the send is served meanwhile.
  ASSERT_EQ(WaitForSingleObject(worker, kGuardMs), WAIT_OBJECT_0);
  CloseHandle(worker);
  EXPECT_EQ(job.result, 42);
  EXPECT_EQ(dialog.m_pingThread, GetCurrentThreadId());
  dialog.DestroyWindow();
}

TEST_F(CrossThread, SendFromAWorkerIsServedByTheModalLoop) {
  FieldsDialog dialog;
  Job job{nullptr};
  HANDLE worker = nullptr;
  dialog.m_onPing = [&] { dialog.EndDialog(7); };
  const INT_PTR result = RunModal(dialog, [&] {
    job.window = dialog.m_hWnd;
    worker = CreateThread(&SendPing, &job, nullptr);  // the loop goes on; the send arrives through it
  });
  EXPECT_EQ(result, 7);
  ASSERT_EQ(WaitForSingleObject(worker, kGuardMs), WAIT_OBJECT_0);
  CloseHandle(worker);
  EXPECT_EQ(job.result, 42);
  EXPECT_EQ(dialog.m_pingThread, GetCurrentThreadId());
}

TEST_F(CrossThread, MessageBoxOfAWorkerIsShownByTheMainWindowThreadDuringAJoin) {
  CWinApp app("TessalyTest");
  FieldsDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  app.m_pMainWnd = &dialog;
  Job job{dialog.m_hWnd};
  HANDLE worker = CreateThread(&AskBox, &job, nullptr);
  ASSERT_EQ(WaitForSingleObject(worker, kGuardMs), WAIT_OBJECT_0);
  CloseHandle(worker);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "Start Error");
  EXPECT_EQ(m_boxes[0].type, MB_ICONHAND);
  EXPECT_EQ(m_boxes[0].thread, GetCurrentThreadId());
  EXPECT_EQ(job.answer, IDOK);
  EXPECT_EQ(job.result, 2);
  app.m_pMainWnd = nullptr;
  dialog.DestroyWindow();
}

TEST_F(CrossThread, SendToAWindowThatIsGoneReturnsAtOnce) {
  FieldsDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  Job job{dialog.m_hWnd};
  dialog.DestroyWindow();
  HANDLE worker = CreateThread(&SendPing, &job, nullptr);
  ASSERT_EQ(WaitForSingleObject(worker, kGuardMs), WAIT_OBJECT_0);
  CloseHandle(worker);
  EXPECT_EQ(job.result, 0);
}

}  // namespace
}  // namespace ui_test

namespace ui_test {
namespace {

TEST(Application, IsNamedAfterItsExecutableUnlessItNamesItself) {
  CWinApp unnamed;
  EXPECT_EQ(AfxGetApp(), &unnamed);
  EXPECT_STREQ(AfxGetAppName(), "ui_tests");
  CWinApp named("Tessaly");
  EXPECT_STREQ(AfxGetAppName(), "Tessaly");
}

}  // namespace
}  // namespace ui_test
