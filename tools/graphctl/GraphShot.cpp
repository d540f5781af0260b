// Shows the graph control in a window of its own, drawing a simulated
// spectrum handed to it as the main dialog hands a data block: the points as
// a 2 x N array to plot 1, the occupied channels widened by 5 as the range of
// axis 1, and with --log a logarithmic scale on axis 2. For screenshots:
// once the window has been drawn it prints "ready" and the window's id, and
// it ends when its standard input closes. With --point the pointer rests over
// the tallest peak, so the readout shows.
//   tessaly-graphshot [--log] [--point] [--seed N] [--counts N]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <unistd.h>

#include "graphctl/GraphConfig.h"
#include "platform/ui/QtBridge.h"
#include "sim/Spectrum.h"
#include "tools/graphctl/GraphDriver.h"
#include "tools/graphctl/GraphTestView.h"

namespace {

constexpr int kChannels = 8192;

// Calls back once, at the first exposure of a window.
class ExposeWatch final : public QObject {
 public:
  explicit ExposeWatch(std::function<void()> exposed) : m_exposed(std::move(exposed)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && m_exposed && static_cast<QWindow*>(watched)->isExposed())
      std::exchange(m_exposed, nullptr)();
    return false;
  }

 private:
  std::function<void()> m_exposed;
};

}  // namespace

int main(int argc, char** argv) {
  bool log = false, point = false;
  unsigned seed = 7;
  long long total = 4'000'000;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--log")) {
      log = true;
    } else if (!std::strcmp(argv[i], "--point")) {
      point = true;
    } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      seed = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if (!std::strcmp(argv[i], "--counts") && i + 1 < argc) {
      total = std::stoll(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--log] [--point] [--seed N] [--counts N]\n", argv[0]);
      return 2;
    }
  }
  EnsureRuntimeDirectory();
  QApplication app(argc, argv);

  std::mt19937 rng(seed);
  const auto spectrum = tessaly::sim::Spectrum::Random(rng, kChannels);
  std::vector<std::int32_t> counts(kChannels, 0);
  spectrum.Draw(total, rng, counts);

  QWidget window;
  window.setWindowTitle(log ? "Tessaly graph (logarithmic)" : "Tessaly graph (linear)");
  window.resize(1000, 360);
  DrivenGraph graph;
  if (!graph.Make(kDefaultGraphState, &window)) {
    std::fprintf(stderr, "the graph control is not installed\n");
    return 1;
  }
  QWidget* view = graph.Window();
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);

  // The occupied channels and 5 more on each side, as the dialog ranges them.
  int low = kChannels, high = 0;
  for (int k = 0; k < kChannels; ++k)
    if (counts[static_cast<std::size_t>(k)] != 0) low = std::min(low, k), high = std::max(high, k);
  if (FAILED(graph.Refresh(counts, low - 5, high + 5)) || FAILED(graph.SetLogScale(log))) {
    std::fprintf(stderr, "the graph refused the block\n");
    return 1;
  }
  window.show();
  if (point) {
    // The tallest peak clear of the falling start.
    const auto tallest = std::max_element(counts.begin() + kChannels / 8, counts.end());
    GraphTestView placed;
    ReadGraphTestView(view, &placed);
    const double channel = static_cast<double>(tallest - counts.begin());
    const QPointF at(placed.data.left() + (channel - placed.xFrom) / (placed.xTo - placed.xFrom) * placed.data.width(),
                     placed.data.center().y());
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
  }

  // Ready once the window is on the screen and its first frame is out: the
  // timer runs after the paint that the exposure brings.
  ExposeWatch watch([&] {
    QTimer::singleShot(0, &window, [&] {
      std::printf("ready 0x%llx\n", static_cast<unsigned long long>(window.winId()));
      std::fflush(stdout);
    });
  });
  window.windowHandle()->installEventFilter(&watch);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[64];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
  });
  return app.exec();
}
