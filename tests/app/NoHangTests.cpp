// Closing the main window while the port's reader thread waits for the
// window thread, in the hand-over of a block or in a message box, ends the
// modal run instead of hanging.
#include <QMessageBox>
#include <condition_variable>
#include <mutex>

#include "AppFixtures.h"

namespace app_test {
namespace {

using NoHang = AppTest;

// Tells the test when the reader thread is about to hand a block over.
class HandOverDlg : public CTessalyDlg {
 public:
  void SendDaqMessage(UINT message) override {
    {
      std::lock_guard guard(m_lock);
      m_bSending = true;
    }
    m_sending.notify_all();
    CTessalyDlg::SendDaqMessage(message);
  }
  bool WaitUntilSending() {
    std::unique_lock guard(m_lock);
    return m_sending.wait_for(guard, std::chrono::seconds(10), [this] { return m_bSending; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_sending;
  bool m_bSending = false;
};

TEST_F(NoHang, ClosingWhileABlockIsHandedOver) {
  PtyLine line;
  HandOverDlg dialog;
  const INT_PTR result = RunModal(dialog, [&] {
    OpenOn(dialog, line);
    Click(dialog, IDC_READ);
    line.Write(DataBlock({{100, 1}}));
    // Not a wait that serves sends: the window thread stays busy until the
    // reader is inside (or about to enter) the send.
    ASSERT_TRUE(dialog.WaitUntilSending());
    dialog.SendMessage(WM_CLOSE);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(dialog.m_port.IsOpen());
  EXPECT_EQ(dialog.m_nRangeMin, 95) << "the block was plotted while the port closed";
}

// Closes the main window as soon as a message box appears.
class CloseOnBox : public QObject {
 public:
  explicit CloseOnBox(CTessalyDlg& dialog) : m_dialog(dialog) { qApp->installEventFilter(this); }
  ~CloseOnBox() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) && !m_seen) {
      m_seen = true;
      m_text = static_cast<QMessageBox*>(watched)->text();
      QTimer::singleShot(0, [this] { m_dialog.SendMessage(WM_CLOSE); });
    }
    return false;
  }
  bool m_seen = false;
  QString m_text;

 private:
  CTessalyDlg& m_dialog;
};

TEST_F(NoHang, ClosingWhileTheReadersEndDaqBoxIsOpen) {
  SetMessageBoxInterceptor({});  // a real box this time
  PtyLine line;
  CTessalyDlg dialog;
  CloseOnBox closer(dialog);
  const INT_PTR result = RunModal(dialog, [&] {
    OpenOn(dialog, line);
    // A burst: the reader asks for more boxes while the port is closing.
    for (int i = 0; i < 3; ++i) line.Write(Scalar(DAQ_RSP_END, 0));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(closer.m_seen);
  EXPECT_EQ(closer.m_text, "End DAQ");
  EXPECT_FALSE(dialog.m_port.IsOpen());
}

}  // namespace
}  // namespace app_test
