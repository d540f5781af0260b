// tessaly-drive: the program with a script, for screenshots and end-to-end
// tests only. It runs the real application object and dialog and works the
// dialog as an operator would, step by step, each step waiting for what the
// one before it started:
//
//   --port=TEXT     type TEXT into the port field
//   --preset=N      type N into the preset field
//   --open --start --stop --read --clear --query --log-scale
//                   click that button or box
//   --wait-plot     wait until the next data block has been plotted and painted
//   --wait-box      wait until a message box is shown, and print its text as a line
//   --ok            press OK in the message box that is up, as the operator does
//   --show-menu=N   open the menu bar's Nth menu (from 0) and leave it open
//   --save=PATH     File > Save Spectrum As, the file box answered with PATH
//   --region-at-peak  mark a region around the strongest peak of the spectrum shown
//   --zoom=FROM,TO  zoom the graph to channels FROM to TO
//   --show-port-list  open the port field's list of serial lines and leave it open
//   --open-then     press Open and go on at once, for a box it brings to stay up
//   --zoom-at-region  zoom the graph to the region marked, with four times its width around it
//   --say=TEXT      print TEXT as a line on standard output
//   --wait-stdin    wait for a line (or the end) on standard input
//   --close         close the main window (the program then ends)
//
// A step that waits more than 30 s ends the program with exit code 3.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquisition/DaqProtocol.h"
#include "app/Resource.h"
#include "app/TessalyApp.h"
#include "app/TessalyDlg.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

namespace {

std::vector<std::string> g_steps;
std::size_t g_next = 0;
WNDPROC g_previousProc = nullptr;
bool g_waitingForPlot = false;
bool g_waitingForBox = false;
QTimer* g_guard = nullptr;

void RunNextStep();

void StepDone() {
  if (g_guard) g_guard->stop();
  QTimer::singleShot(0, &RunNextStep);
}

void WaitForEvent() {
  if (!g_guard) {
    g_guard = new QTimer(qApp);
    g_guard->setSingleShot(true);
    QObject::connect(g_guard, &QTimer::timeout, [] {
      std::fprintf(stderr, "tessaly-drive: step %s timed out\n", g_steps[g_next - 1].c_str());
      std::exit(3);
    });
  }
  g_guard->start(30000);
}

HWND MainWindow() {
  CWinApp* app = AfxGetApp();
  return app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
}

LRESULT DrivenProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProc(g_previousProc, hwnd, message, wParam, lParam);
  if (message == WM_DAQ_DATA && g_waitingForPlot) {
    g_waitingForPlot = false;
    // Paint now, and let the window system have it, before the next step.
    QTimer::singleShot(0, [hwnd] {
      if (QWidget* w = WidgetOfWindow(hwnd)) w->repaint();
      QApplication::sync();
      StepDone();
    });
  }
  return result;
}

// Sees every box the program shows; ends a --wait-box step with its text.
class BoxWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() == QEvent::Show && box && g_waitingForBox) {
      g_waitingForBox = false;
      std::printf("%s\n", box->text().toUtf8().constData());
      std::fflush(stdout);
      StepDone();
    }
    return false;
  }
};

void Type(int id, const std::string& text) {
  QWidget* field = WidgetOfWindow(GetDlgItem(MainWindow(), id));
  if (auto* combo = qobject_cast<QComboBox*>(field)) field = combo->lineEdit();
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    edit->setFocus();
    edit->setText(QString::fromStdString(text));
  }
}

void Click(int id) {
  if (auto* button = qobject_cast<QAbstractButton*>(WidgetOfWindow(GetDlgItem(MainWindow(), id)))) button->click();
}

CTessalyDlg* MainDialog() {
  CWinApp* app = AfxGetApp();
  return app ? dynamic_cast<CTessalyDlg*>(app->m_pMainWnd) : nullptr;
}

// The strongest peak above the lowest twentieth of the channels, from where
// its counts fall below a tenth of its top on either side, with as much
// again around it for the background.
std::pair<int, int> StrongestPeak(const std::vector<std::int32_t>& counts) {
  const int n = static_cast<int>(counts.size());
  int top = n / 20;
  for (int i = n / 20; i < n; ++i)
    if (counts[i] > counts[top]) top = i;
  int first = top, last = top;
  while (first > 0 && counts[first] * 10 > counts[top]) --first;
  while (last < n - 1 && counts[last] * 10 > counts[top]) ++last;
  const int margin = std::max(2, (last - first) / 2);
  return {std::max(0, first - margin), std::min(n - 1, last + margin)};
}

void RunNextStep() {
  if (g_next >= g_steps.size()) return;
  const std::string step = g_steps[g_next++];
  const auto value = [&step] { return step.substr(step.find('=') + 1); };
  const struct {
    const char* name;
    int id;
  } clicks[] = {{"--open", IDC_OPEN},   {"--start", IDC_START}, {"--stop", IDC_STOP},         {"--read", IDC_READ},
                {"--clear", IDC_CLEAR}, {"--query", IDC_QUERY}, {"--log-scale", IDC_LOGSCALE}, {"--close-port", IDC_CLOSE}};
  for (const auto& click : clicks) {
    if (step == click.name) {
      Click(click.id);
      return StepDone();
    }
  }
  if (step.rfind("--port=", 0) == 0) {
    Type(IDC_PORT, value());
  } else if (step.rfind("--preset=", 0) == 0) {
    Type(IDC_PRESET, value());
  } else if (step.rfind("--say=", 0) == 0) {
    std::printf("%s\n", value().c_str());
    std::fflush(stdout);
  } else if (step == "--wait-plot") {
    g_waitingForPlot = true;
    return WaitForEvent();
  } else if (step == "--wait-box") {
    // A box already up (one that a step before brought) counts at once.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::printf("%s\n", box->text().toUtf8().constData());
      std::fflush(stdout);
    } else {
      g_waitingForBox = true;
      return WaitForEvent();
    }
  } else if (step == "--ok") {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    }
  } else if (step.rfind("--save=", 0) == 0) {
    const std::string path = value();
    SetFileDialogInterceptor([path](CFileDialog& box) {
      box.SetPathName(path.c_str());
      return static_cast<int>(IDOK);
    });
    SendMessage(MainWindow(), WM_COMMAND, ID_FILE_SAVE_AS, 0);
    SetFileDialogInterceptor({});
  } else if (step == "--show-port-list") {
    if (auto* combo = qobject_cast<QComboBox*>(WidgetOfWindow(GetDlgItem(MainWindow(), IDC_PORT)))) combo->showPopup();
  } else if (step == "--open-then") {
    QTimer::singleShot(0, [] { Click(IDC_OPEN); });
  } else if (step == "--region-at-peak") {
    if (CTessalyDlg* dialog = MainDialog(); dialog && !dialog->m_shown.counts.empty()) {
      const auto [first, last] = StrongestPeak(dialog->m_shown.counts);
      dialog->m_graph.GetView().SetRegion(first, last);
    }
  } else if (step == "--zoom-at-region") {
    int first = 0, last = 0;
    if (CTessalyDlg* dialog = MainDialog(); dialog && dialog->m_graph.GetView().GetRegion(&first, &last)) {
      const int width = last - first + 1;
      dialog->m_graph.GetView().ZoomTo(first - 4 * width, last + 4 * width);
    }
  } else if (step.rfind("--zoom=", 0) == 0) {
    double from = 0, to = 0;
    if (CTessalyDlg* dialog = MainDialog(); dialog && std::sscanf(value().c_str(), "%lf,%lf", &from, &to) == 2)
      dialog->m_graph.GetView().ZoomTo(from, to);
  } else if (step.rfind("--show-menu=", 0) == 0) {
    QWidget* window = WidgetOfWindow(MainWindow());
    QMenuBar* bar = window ? window->findChild<QMenuBar*>() : nullptr;
    const int index = std::atoi(value().c_str());
    if (bar && index >= 0 && index < bar->actions().size()) bar->setActiveAction(bar->actions()[index]);
  } else if (step == "--wait-stdin") {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier] {
      notifier->setEnabled(false);
      char buffer[256];
      (void)::read(STDIN_FILENO, buffer, sizeof buffer);
      notifier->deleteLater();
      StepDone();
    });
    return;
  } else if (step == "--close") {
    SendMessage(MainWindow(), WM_CLOSE, 0, 0);
    return;
  } else {
    std::fprintf(stderr, "tessaly-drive: unknown step %s\n", step.c_str());
    std::exit(2);
  }
  StepDone();
}

class CDriveApp : public CTessalyApp {
 public:
  BOOL InitInstance() override {
    qApp->installEventFilter(new BoxWatch(qApp));
    QTimer::singleShot(0, [] {
      g_previousProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtr(MainWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DrivenProc)));
      RunNextStep();
    });
    return CTessalyApp::InitInstance();
  }
};

CDriveApp theApp;

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) g_steps.emplace_back(argv[i]);
  // The application sees no command line: the steps are the driver's.
  char* programOnly[] = {argv[0], nullptr};
  int one = 1;
  return AfxWinMain(one, programOnly);
}
