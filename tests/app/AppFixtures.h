#pragma once
// What the application's tests share: the real main dialog offscreen with
// its resources and graph control, a raw pseudo-terminal to play the
// instrument byte by byte, a wait for the dialog's private messages, and a
// look at what the graph was asked to show.
#include <QLineEdit>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../ui/UiFixtures.h"
#include "app/TessalyDlg.h"
#include "platform/ui/WinApp.h"
#include "tools/graphctl/GraphTestView.h"

namespace app_test {

using Bytes = std::vector<std::uint8_t>;

Bytes Scalar(std::int32_t code, std::int32_t value);
Bytes DataBlock(const std::vector<std::pair<int, std::int32_t>>& counts);
Bytes ShortBlock(const std::vector<std::pair<int, std::uint8_t>>& counts);

// The instrument's side of a line: a pty whose slave path the dialog opens.
class PtyLine {
 public:
  PtyLine();
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  const std::string& Path() const { return m_path; }
  void Write(const Bytes& bytes);
  // The next command record the dialog wrote, or an empty vector after 10 s.
  Bytes ReadCommand();
  // The same, while the window thread serves its events and timers meanwhile;
  // an empty vector when no command came within `ms`.
  Bytes ServeUntilCommand(int ms);

 private:
  int m_master = -1;
  std::string m_path;
};

// Counts the messages the dialog has handled since this was made (one per
// window), and waits for more in an event loop, so the window thread serves
// the sends meanwhile.
class MessageCounter {
 public:
  explicit MessageCounter(HWND window);
  ~MessageCounter();
  MessageCounter(const MessageCounter&) = delete;
  MessageCounter& operator=(const MessageCounter&) = delete;
  // True once `count` such messages have been handled, false after 10 s.
  bool WaitFor(UINT message, int count);
  // True once `done` holds, looked at after each message the dialog handles
  // and each box it shows; false when it still does not after 10 s.
  bool WaitUntil(const std::function<bool()>& done);
  int Seen(UINT message) { return m_seen[message]; }

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND m_window;
  WNDPROC m_previous;
  std::map<UINT, int> m_seen;
};

// The line edit of a dialog's field: an edit's own, or a drop-down's.
QLineEdit* FieldEdit(CTessalyDlg& dialog, int id);

// The sum of the counts the graph's first plot shows.
long long CountsShown(const GraphTestView& graph);

class AppTest : public ui_test::UiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static GraphTestView Graph(CTessalyDlg& dialog);
  static void Click(CTessalyDlg& dialog, int id);
  static void Type(CTessalyDlg& dialog, int id, const char* text);
  static QString Text(CTessalyDlg& dialog, int id);
  static bool Enabled(CTessalyDlg& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  // Creates the dialog if needed, makes it the main window (whose thread
  // shows the reader's boxes) and opens the line.
  void OpenOn(CTessalyDlg& dialog, const PtyLine& line) { OpenOn(dialog, line.Path()); }
  void OpenOn(CTessalyDlg& dialog, const std::string& path);

  CWinApp m_app{"tessaly"};
  // The test's own configuration folder ($XDG_CONFIG_HOME): the profile
  // starts empty and the user's is never touched.
  std::string m_configHome;
};

}  // namespace app_test
