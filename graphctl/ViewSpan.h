#pragma once
// The horizontal span a graph shows, and the operator's changes to it. The
// automatic span is the range the system asked for, else the channels the
// plots hold; a zoom puts the operator's span in its place until Home. The
// operator's span is kept within limits: never narrower than a few
// channels, never wider than the data and the asked range together with a
// margin, and never beyond finite numbers, however wild the asked range.
#include "graphctl/GraphModel.h"

struct ViewSpan {
  double from = 0, to = 1;  // from < to
  double Width() const { return to - from; }
  double Centre() const { return from / 2 + to / 2; }  // no overflow at the far ends of doubles
};

// The two ends in ascending order; a pair of no width gets one around it.
ViewSpan Ascending(double a, double b);
// The channels the plots hold; {0, 100} when they hold none.
ViewSpan DataSpan(const GraphState& state);
ViewSpan AutomaticSpan(const GraphState& state);
// The operator's span while zoomed, else the automatic one.
ViewSpan ShownSpan(const GraphState& state);

struct ZoomLimits {
  ViewSpan bounds;   // where the operator's span may lie
  double narrowest;  // the least width
};
ZoomLimits LimitsFor(const GraphState& state);

// span fitted into the limits: widened about its centre to the narrowest
// width, narrowed to the bounds, then moved inside them.
ViewSpan Limited(ViewSpan span, const ZoomLimits& limits);
// span scaled by factor (below 1 zooms in) about the value at, which keeps
// its place where the limits allow.
ViewSpan ZoomedAbout(ViewSpan span, double factor, double at, const ZoomLimits& limits);
// span moved by delta with its width kept.
ViewSpan Panned(ViewSpan span, double delta, const ZoomLimits& limits);
