/*
 * Works out the horizontal span from the graph state and fits the operator's zoom and pan into
 * limits. AutomaticSpan uses a ranged horizontal axis if there is one, else the data. LimitsFor
 * builds bounds from both. Limited is the last step of ZoomedAbout and Panned, so each returns a
 * span inside the bounds and at least kNarrowest wide.
 */
#include "graphctl/ViewSpan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNarrowest = 8;  // channels
// Channels are 32-bit: the operator's span stays well inside this, where
// doubles still resolve a fraction of a channel.
constexpr double kFarthest = 1e10;

// The first axis marked horizontal. Null when there is none, which sends AutomaticSpan to the
// data.
const GraphAxisState* HorizontalAxis(const GraphState& state) {
  for (const GraphAxisState& a : state.axes)
    if (a.horizontal) return &a;
  return nullptr;
}

bool HasPoints(const GraphState& state) {
  return std::any_of(state.plots.begin(), state.plots.end(), [](const GraphPlotState& p) { return !p.points.empty(); });
}

}  // namespace

ViewSpan Ascending(double a, double b) {
  ViewSpan s{std::min(a, b), std::max(a, b)};
  // Equal ends get one channel of width about them: (5, 5) gives {4.5, 5.5}.
  if (!(s.to > s.from)) {
    s.from -= 0.5;
    s.to += 0.5;
  }
  if (!(s.to > s.from)) {  // so far out that half a channel is lost in rounding
    s.from = std::nextafter(s.from, -std::numeric_limits<double>::infinity());
    s.to = std::nextafter(s.to, std::numeric_limits<double>::infinity());
  }
  return s;
}

// The lowest and highest x over every plot's points. Points at 10 and 40 give {10, 40}; a single
// point at 7 gives {6.5, 7.5}.
ViewSpan DataSpan(const GraphState& state) {
  bool any = false;
  std::int32_t low = 0, high = 0;
  for (const GraphPlotState& plot : state.plots) {
    for (const GraphPoint& p : plot.points) {
      if (!any || p.x < low) low = p.x;
      if (!any || p.x > high) high = p.x;
      any = true;
    }
  }
  return any ? Ascending(low, high) : ViewSpan{0, 100};
}

ViewSpan AutomaticSpan(const GraphState& state) {
  const GraphAxisState* axis = HorizontalAxis(state);
  return axis && axis->ranged ? Ascending(axis->minimum, axis->maximum) : DataSpan(state);
}

ViewSpan ShownSpan(const GraphState& state) {
  return state.view.zoomed ? ViewSpan{state.view.from, state.view.to} : AutomaticSpan(state);
}

// The automatic span is widened to cover the data, kept within ±kFarthest and at least kNarrowest
// wide, then padded by 5% or one channel. Automatic {0, 100} with data {-20, 50} gives the extent
// {-20, 100}, a margin of 6 and the bounds {-26, 106}.
ZoomLimits LimitsFor(const GraphState& state) {
  ViewSpan extent = AutomaticSpan(state);
  if (HasPoints(state)) {
    const ViewSpan data = DataSpan(state);
    extent = {std::min(extent.from, data.from), std::max(extent.to, data.to)};
  }
  extent.from = std::clamp(extent.from, -kFarthest, kFarthest - kNarrowest);
  extent.to = std::clamp(extent.to, extent.from + kNarrowest, kFarthest);
  const double margin = std::max(extent.Width() * 0.05, 1.0);
  return {{extent.from - margin, extent.to + margin}, kNarrowest};
}

ViewSpan Limited(ViewSpan span, const ZoomLimits& limits) {
  const ViewSpan& bounds = limits.bounds;
  // A non-finite or empty span falls back to the whole bounds.
  if (!std::isfinite(span.from) || !std::isfinite(span.to) || !(span.to > span.from)) return bounds;
  const double width = std::clamp(span.Width(), limits.narrowest, bounds.Width());
  if (width != span.Width()) {
    const double centre = span.Centre();
    span = {centre - width / 2, centre + width / 2};
  }
  // Each shift keeps the width. The width is at most the bounds' width, so moving one end inside
  // cannot push the other end out.
  if (span.from < bounds.from) span = {bounds.from, bounds.from + width};
  if (span.to > bounds.to) span = {bounds.to - width, bounds.to};
  return span;
}

ViewSpan ZoomedAbout(ViewSpan span, double factor, double at, const ZoomLimits& limits) {
  if (!std::isfinite(factor) || !(factor > 0)) return Limited(span, limits);
  at = std::isfinite(at) ? std::clamp(at, span.from, span.to) : span.Centre();
  const double width = span.Width();
  // The factor is clamped so the new width stays within the limits. Span {0, 100} with factor 0.5
  // about 20 gives {10, 60}, and 20 stays a fifth of the way in.
  factor = std::clamp(factor, limits.narrowest / width, limits.bounds.Width() / width);
  return Limited({at - (at - span.from) * factor, at + (span.to - at) * factor}, limits);
}

ViewSpan Panned(ViewSpan span, double delta, const ZoomLimits& limits) {
  if (!std::isfinite(delta)) return Limited(span, limits);
  return Limited({span.from + delta, span.to + delta}, limits);
}
