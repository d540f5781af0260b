// The port's reader thread sends to the window while the window thread is
// closing the port and so waiting for that very reader: the wait serves the
// send, and both finish.
#include <pty.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "UiFixtures.h"
#include "port/PortIO_Com.h"

namespace ui_test {
namespace {

using PortClose = UiTest;

struct Reader {
  HWND window = nullptr;
  std::mutex lock;
  std::condition_variable sending;
  bool aboutToSend = false;
  LRESULT answer = 0;

  static int Receive(CPortIO* port, void* user) {
    auto* self = static_cast<Reader*>(user);
    char byte;
    port->Read(&byte, 1);
    {
      std::lock_guard guard(self->lock);
      self->aboutToSend = true;
    }
    self->sending.notify_all();
    self->answer = SendMessage(self->window, WM_PING, 20, 22);
    return 0;
  }
};

TEST_F(PortClose, CloseOnTheWindowThreadServesTheReadersPendingSend) {
  int master = -1, slave = -1;
  char path[128];
  ASSERT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
  ::close(slave);
  FieldsDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  Reader reader;
  reader.window = dialog.m_hWnd;
  CPortIO_Com port;
  ASSERT_TRUE(port.Open(path));
  ASSERT_TRUE(port.SetRxHandler(&Reader::Receive, &reader, nullptr, nullptr));
  ASSERT_EQ(::write(master, "x", 1), 1);
  {
    // Not a kernel wait: that would serve the send before Close begins.
    std::unique_lock guard(reader.lock);
    ASSERT_TRUE(reader.sending.wait_for(guard, std::chrono::seconds(10), [&] { return reader.aboutToSend; }));
  }
  port.Close();  // joins the reader, which is (or is about to be) inside SendMessage
  EXPECT_EQ(reader.answer, 42);
  EXPECT_EQ(dialog.m_pingThread, GetCurrentThreadId());
  EXPECT_FALSE(port.IsOpen());
  dialog.DestroyWindow();
  ::close(master);
}

}  // namespace
}  // namespace ui_test
