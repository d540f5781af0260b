/*
 * Plays the instrument and watches the dialog for the application tests. Scalar, DataBlock and
 * ShortBlock build instrument records as raw bytes. PtyLine writes them on a raw pseudo-terminal's
 * master side and reads back the 8-byte commands the dialog sends. MessageCounter subclasses the
 * dialog's window procedure to count handled messages. Its waits run nested event loops that
 * g_loop exposes, so each handled message or intercepted box quits the current loop and the wait
 * condition is checked again. AppTest gives every test an empty private profile and registers the
 * resources and graph control before any dialog is created.
 */
#include "AppFixtures.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "acquisition/Decoder.h"
#include "graphctl/GraphControl.h"

namespace app_test {

// memcpy keeps host byte order, so Scalar(code, 0) is the code's 4 bytes followed by 4 zero bytes.
Bytes Scalar(std::int32_t code, std::int32_t value) {
  Bytes bytes(8);
  std::memcpy(bytes.data(), &code, 4);
  std::memcpy(bytes.data() + 4, &value, 4);
  return bytes;
}

// The record is one code word followed by DAQ_CHANNELS count words. Channels left out of `counts`
// stay zero. Each channel given must be below DAQ_CHANNELS.
Bytes DataBlock(const std::vector<std::pair<int, std::int32_t>>& counts) {
  std::vector<std::int32_t> words(1 + DAQ_CHANNELS, 0);
  words[0] = DAQ_RSP_DATA_BLOCK;
  for (auto [channel, count] : counts) words[1 + channel] = count;
  Bytes bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Scalar supplies the 4-byte code. The resize then cuts or pads the record to one byte per short
// channel, so the value's zero bytes become the first channels' zero counts.
Bytes ShortBlock(const std::vector<std::pair<int, std::uint8_t>>& counts) {
  Bytes bytes = Scalar(DAQ_RSP_SHORT_BLOCK, 0);
  bytes.resize(4 + DAQ_SHORT_CHANNELS, 0);
  for (auto [channel, count] : counts) bytes[4 + channel] = count;
  return bytes;
}

// at(0) throws when the graph has no plot.
long long CountsShown(const GraphTestView& graph) {
  long long sum = 0;
  for (const GraphPoint& p : graph.state.plots.at(0).points) sum += p.y;
  return sum;
}

// Raw mode stops the line discipline from echoing or translating bytes, so records pass through
// exactly as written. The slave is closed at once because the dialog opens it again by its path.
PtyLine::PtyLine() {
  int slave = -1;
  char path[128];
  if (openpty(&m_master, &slave, path, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  termios raw{};
  tcgetattr(m_master, &raw);
  cfmakeraw(&raw);
  tcsetattr(m_master, TCSANOW, &raw);
  ::close(slave);
  m_path = path;
}

PtyLine::~PtyLine() { ::close(m_master); }

// A write may take only part of the buffer, so the loop resumes where it stopped. A zero or failed
// write throws rather than spinning.
void PtyLine::Write(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("write to the line failed");
    done += static_cast<std::size_t>(n);
  }
}

// The record arrives in as many reads as it takes to reach 8 bytes. A 10 s silence or a failed
// read returns an empty vector and discards any partial record.
Bytes PtyLine::ReadCommand() {
  Bytes command;
  while (command.size() < 8) {
    pollfd p{m_master, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return {};
    std::uint8_t byte[8];
    const ssize_t n = ::read(m_master, byte, 8 - command.size());
    if (n <= 0) return {};
    command.insert(command.end(), byte, byte + n);
  }
  return command;
}

// The nested loop keeps serving the window's events and timers. It ends when the master becomes
// readable or the single-shot guard fires. An inactive guard therefore means the time ran out.
Bytes PtyLine::ServeUntilCommand(int ms) {
  QEventLoop loop;
  QSocketNotifier readable(m_master, QSocketNotifier::Read);
  QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(ms);
  loop.exec();
  if (!guard.isActive()) return {};
  return ReadCommand();  // the first byte is there; the rest follows it at once
}

namespace {
// The static Proc finds its counter here by window handle. A second counter on the same window
// replaces the first entry.
std::map<HWND, MessageCounter*>& Counters() {
  static std::map<HWND, MessageCounter*> counters;
  return counters;
}
// The nested loop WaitUntil is running, or null. Proc and the box interceptor quit it so the wait
// re-checks its condition.
QEventLoop* g_loop = nullptr;
}  // namespace

// The previous procedure is kept so that Proc can chain to it and the destructor can restore it.
MessageCounter::MessageCounter(HWND window) : m_window(window) {
  Counters()[window] = this;
  m_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
}

MessageCounter::~MessageCounter() {
  if (IsWindow(m_window)) SetWindowLongPtr(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
  Counters().erase(m_window);
}

// The dialog handles the message before it is counted. A wait woken by this message therefore sees
// its effects already in place.
LRESULT MessageCounter::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageCounter* self = Counters().at(hwnd);
  const LRESULT result = CallWindowProc(self->m_previous, hwnd, message, wParam, lParam);
  ++self->m_seen[message];
  if (g_loop) g_loop->quit();
  return result;
}

bool MessageCounter::WaitFor(UINT message, int count) {
  return WaitUntil([&] { return m_seen[message] >= count; });
}

// The 10 s guard covers the whole wait, not each pass. Every pass runs a fresh loop that ends on a
// handled message, a box or the guard's timeout.
bool MessageCounter::WaitUntil(const std::function<bool()>& done) {
  QTimer guard;
  guard.setSingleShot(true);
  guard.start(10000);
  while (!done() && guard.isActive()) {
    QEventLoop loop;
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    g_loop = &loop;
    loop.exec();
    g_loop = nullptr;
  }
  return done();
}

void AppTest::SetUp() {
  UiTest::SetUp();
  char folder[] = "/tmp/tessaly-config-XXXXXX";
  // mkdtemp fills in the XXXXXX, so every test gets its own folder.
  ASSERT_NE(mkdtemp(folder), nullptr);
  m_configHome = folder;
  setenv("XDG_CONFIG_HOME", folder, 1);
  // Every Read in a test is the test's own, unless it asks for live update.
  m_app.WriteProfileInt("View", "LiveUpdate", 0);
  // Boxes end a wait too, so that a test can wait for one.
  SetMessageBoxInterceptor([this](const CString& text, UINT type) {
    // Every box is recorded with its thread and answered OK at once, so no box blocks a test.
    m_boxes.push_back({static_cast<const char*>(text), type, GetCurrentThreadId()});
    if (g_loop) g_loop->quit();
    return IDOK;
  });
  AfxEnableControlContainer();  // as the application's start-up does
  RegisterTessalyResources();
  RegisterGraphControl();
  ResetDecoder();
}

// The dialog is a local that has already been destroyed by now, so the pointer is cleared.
// ResetDecoder runs here as well as in SetUp, so no decoder state passes between tests.
void AppTest::TearDown() {
  m_app.m_pMainWnd = nullptr;
  ResetDecoder();
  std::filesystem::remove_all(m_configHome);
  UiTest::TearDown();
}

// EXPECT rather than ASSERT, because the function returns a value. On failure the default view
// comes back.
GraphTestView AppTest::Graph(CTessalyDlg& dialog) {
  GraphTestView view;
  EXPECT_TRUE(ReadGraphTestView(WidgetOfWindow(GetDlgItem(dialog.m_hWnd, IDC_GRAPH)), &view));
  return view;
}

void AppTest::Click(CTessalyDlg& dialog, int id) {
  qobject_cast<QAbstractButton*>(WidgetOfWindow(GetDlgItem(dialog.m_hWnd, id)))->click();
}

// The line edit a field types into: its own, or its drop-down's.
QLineEdit* FieldEdit(CTessalyDlg& dialog, int id) {
  QWidget* widget = WidgetOfWindow(GetDlgItem(dialog.m_hWnd, id));
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->lineEdit();
  return qobject_cast<QLineEdit*>(widget);
}

void AppTest::Type(CTessalyDlg& dialog, int id, const char* text) {
  FieldEdit(dialog, id)->setText(QString::fromUtf8(text));
}

QString AppTest::Text(CTessalyDlg& dialog, int id) { return FieldEdit(dialog, id)->text(); }

// An ASSERT failing in here returns only from OpenOn, not from the calling test.
void AppTest::OpenOn(CTessalyDlg& dialog, const std::string& path) {
  if (!dialog.m_hWnd) {
    ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  }
  m_app.m_pMainWnd = &dialog;
  Type(dialog, IDC_PORT, path.c_str());
  Click(dialog, IDC_OPEN);
  // front() is streamed only when the assertion fails, that is, when a box exists.
  ASSERT_TRUE(m_boxes.empty()) << m_boxes.front().text;
  ASSERT_TRUE(Enabled(dialog, IDC_START));
}

}  // namespace app_test
