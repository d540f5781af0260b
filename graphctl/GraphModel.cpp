#include "graphctl/GraphModel.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

namespace {

// Colours of plots that the configuration leaves to us, by place.
constexpr unsigned kPlotColors[] = {0x1F5FA8, 0xC0392B, 0x2E8B57, 0x8E44AD, 0xD35400};

}  // namespace

GraphModel::GraphModel(const GraphConfig& config) {
  m_state.config = config;
  for (std::size_t i = 0; i < config.plots.size(); ++i) {
    const GraphPlotConfig& p = config.plots[i];
    m_state.plots.push_back({p.name, p.color ? p.color : kPlotColors[i % std::size(kPlotColors)], {}});
  }
  for (const GraphAxisConfig& a : config.axes) {
    GraphAxisState axis;
    axis.name = a.name;
    axis.horizontal = a.horizontal;
    axis.log = a.log;
    axis.caption = a.caption;
    m_state.axes.push_back(axis);
  }
}

void GraphModel::SetView(QWidget* view, std::function<void()> changed) {
  std::lock_guard guard(m_lock);
  m_view = view;
  m_changed = view ? std::move(changed) : nullptr;
}

void GraphModel::Changed() {
  QPointer<QWidget> view;
  std::function<void()> changed;
  {
    std::lock_guard guard(m_lock);
    view = m_view;
    changed = m_changed;
  }
  if (!view || !changed) return;
  if (QThread::currentThread() == view->thread()) {
    changed();
    return;
  }
  // Widgets are touched on their own thread only: the news goes there, and
  // finds nothing to do if the window went meanwhile.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app,
        [view, changed] {
          if (view) changed();
        },
        Qt::QueuedConnection);
}
