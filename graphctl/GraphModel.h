#pragma once
// What a graph shows: its plots with their points, its axes with their
// ranges and scales, and what the operator made of the view; shared by the
// object model that changes it and the window that draws it. Calls may come
// from any thread, so the state is read and changed under one lock; the
// window hears of each change on its own thread, and repaints coalesce.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QPointer>

#include "graphctl/GraphConfig.h"
#include "graphctl/ViewEventSink.h"

class QWidget;

struct GraphPoint {
  std::int32_t x;
  std::int32_t y;
};

struct GraphPlotState {
  std::string name;
  unsigned color = 0;  // 0xRRGGBB
  std::vector<GraphPoint> points;
};

struct GraphAxisState {
  std::string name;
  bool horizontal = false;
  bool log = false;
  bool ranged = false;  // false: the axis follows the data
  double minimum = 0;   // as given: the minimum may lie above the maximum
  double maximum = 0;
  std::string caption;
};

// What the operator (or the container on the operator's behalf) has made of
// the view: a zoom, a region of interest, an energy axis.
struct GraphViewState {
  bool zoomed = false;      // the operator's span stands in for the automatic one
  double from = 0, to = 1;  // the operator's span, from < to, while zoomed
  bool marked = false;
  std::int32_t first = 0, last = 0;  // the region, whole channels, first <= last, while marked
  std::string label;                 // shown at the region; '\n' between lines
  std::vector<double> calibration;   // E = c0 + c1 ch + c2 ch^2 (2 or 3 values); empty: channels
  std::string unit;
};

struct GraphState {
  GraphConfig config;
  std::vector<GraphPlotState> plots;
  std::vector<GraphAxisState> axes;
  GraphViewState view;
};

class GraphModel {
 public:
  explicit GraphModel(const GraphConfig& config);

  // f(const GraphState&) under the lock.
  template <class F>
  auto Read(F f) const {
    std::lock_guard guard(m_lock);
    return f(m_state);
  }
  // f(GraphState&) under the lock, then the window repaints.
  template <class F>
  auto Change(F f) {
    struct Notify {
      GraphModel* model;
      ~Notify() { model->Changed(); }
    } notify{this};
    std::lock_guard guard(m_lock);
    return f(m_state);
  }

  // The window that shows the model and what it does after every change
  // (repaint, tell the container), called on the window's own thread with no
  // lock held: at once for a change made there, queued for one made on
  // another thread. Null for no window.
  void SetView(QWidget* view, std::function<void()> changed);

  ViewEventSink& Events() { return m_events; }

 private:
  void Changed();

  mutable std::mutex m_lock;
  GraphState m_state;
  QPointer<QWidget> m_view;
  std::function<void()> m_changed;
  ViewEventSink m_events;
};
