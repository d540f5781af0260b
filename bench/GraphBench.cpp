// What drawing the spectrum costs, and what handing it over costs.
//
// Redraw: three graph windows of the dialog's size (1000 x 330 px) hold the
// same axes; one has no points (the empty frame: background, grid, ticks,
// labels), one a simulated 8192-channel spectrum on a linear axis, one the
// same on a logarithmic axis. Each round draws every window `frames` times
// into an image, the order of the three turning from round to round; the
// figure is the median over the rounds of the time per frame. The images
// are checked for the curve, so nothing is timed that was not drawn.
//
// Refresh: the main dialog's calls for one data block through the control's
// interfaces: the plots' Count, Item(1), PlotPoints with a 2 x 8192 array
// made for the call and destroyed after it, and the horizontal axis's
// SetRange; no drawing happens inside.
//
//   build/release/bench/graph_bench [rounds] [frames] [refreshes]

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "graphctl/GraphConfig.h"
#include "graphctl/GraphControl.h"
#include "platform/ui/QtBridge.h"
#include "sim/Spectrum.h"
#include "tools/graphctl/GraphDriver.h"

namespace {

using bench::Median;
using bench::NowNs;

constexpr int kChannels = 8192;

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
    std::exit(1);
  }
}

// Pixel columns that hold the curve's colour.
int CurveColumns(const QImage& image) {
  int columns = 0;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if ((image.pixel(x, y) & 0xFFFFFFu) == 0x1F5FA8u) {
        ++columns;
        break;
      }
    }
  }
  return columns;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 31;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 20;
  const int refreshes = argc > 3 ? std::atoi(argv[3]) : 2001;
  if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureRuntimeDirectory();
  QApplication app(argc, argv);
  RegisterGraphControl();

  std::mt19937 rng(7);
  const auto spectrum = tessaly::sim::Spectrum::Random(rng, kChannels);
  std::vector<std::int32_t> counts(kChannels, 0);
  spectrum.Draw(4'000'000, rng, counts);
  int low = kChannels, high = 0;
  for (int k = 0; k < kChannels; ++k)
    if (counts[static_cast<std::size_t>(k)] != 0) low = std::min(low, k), high = std::max(high, k);

  const char* names[] = {"empty frame", "linear", "logarithmic"};
  std::array<DrivenGraph, 3> graphs;
  for (DrivenGraph& g : graphs) {
    Check(g.Make(kDefaultGraphState, nullptr) ? S_OK : E_FAIL, "making the control");
    g.Window()->resize(1000, 330);
  }
  Check(graphs[0].Refresh({}, low - 5, high + 5), "Refresh");
  Check(graphs[1].Refresh(counts, low - 5, high + 5), "Refresh");
  Check(graphs[2].Refresh(counts, low - 5, high + 5), "Refresh");
  Check(graphs[2].SetLogScale(true), "SetLogScale");

  QImage image(1000, 330, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < 3; ++i) {
    graphs[static_cast<std::size_t>(i)].Window()->render(&image);  // warm up: fonts, glyph caches
    const int drawn = CurveColumns(image);
    if ((i == 0) != (drawn == 0) || (i > 0 && drawn < 900)) {
      std::fprintf(stderr, "%s: the curve covers %d columns\n", names[i], drawn);
      return 1;
    }
  }
  std::array<std::vector<double>, 3> perFrame;
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 3; ++k) {
      const int i = (r + k) % 3;
      const std::int64_t start = NowNs();
      for (int f = 0; f < frames; ++f) graphs[static_cast<std::size_t>(i)].Window()->render(&image);
      perFrame[static_cast<std::size_t>(i)].push_back(static_cast<double>(NowNs() - start) / frames / 1000.0);
    }
  }
  const double empty = Median(perFrame[0]);
  std::printf("redraw at 1000 x 330 px, %d channels, median of %d rounds x %d frames\n", kChannels, rounds, frames);
  std::printf("  %-12s %8.1f us\n", names[0], empty);
  const double targets[] = {0, 1.6, 3.0};
  for (int i = 1; i < 3; ++i) {
    const double t = Median(perFrame[static_cast<std::size_t>(i)]);
    std::printf("  %-12s %8.1f us  %.2f x the empty frame (target <= %.1f)\n", names[i], t, t / empty, targets[i]);
  }

  // Refreshes, apart from the drawing, and the share of making the array.
  std::vector<double> refresh, arrays;
  for (int n = 0; n < refreshes; ++n) {
    std::int64_t start = NowNs();
    Check(graphs[1].Refresh(counts, low - 5, high + 5), "Refresh");
    refresh.push_back(static_cast<double>(NowNs() - start) / 1000.0);
    start = NowNs();
    VARIANT data;
    Check(BlockArray(counts, &data), "BlockArray");
    VariantClear(&data);
    arrays.push_back(static_cast<double>(NowNs() - start) / 1000.0);
  }
  std::printf("refresh through the interfaces (Count, Item, PlotPoints of a new 2 x %d array, SetRange)\n", kChannels);
  std::printf("  median %.1f us over %d refreshes, of which %.1f us make and free the array\n", Median(refresh),
              refreshes, Median(arrays));
  return 0;
}
