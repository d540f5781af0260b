#pragma once
// What a graph shows: its plots with their points and its axes with their
// ranges and scales, shared by the object model that changes it and the
// window that draws it. Calls may come from any thread, so the state is
// read and changed under one lock; the window is told to repaint on its own
// thread, and repaints coalesce.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QPointer>

#include "graphctl/GraphConfig.h"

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

struct GraphState {
  GraphConfig config;
  std::vector<GraphPlotState> plots;
  std::vector<GraphAxisState> axes;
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

  void SetView(QWidget* view);

 private:
  void Changed();

  mutable std::mutex m_lock;
  GraphState m_state;
  QPointer<QWidget> m_view;
};
