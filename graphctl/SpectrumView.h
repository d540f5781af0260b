#pragma once
// The graph's window: counts against channel, drawn with QPainter. Each plot
// is reduced to the extremes of every device pixel column before it is drawn,
// so a spike one channel wide shows at any width, and thousands of points
// cost what the pixels cost. The vertical axis is linear or logarithmic;
// on a logarithmic axis counts of zero sit on the axis floor. Moving the
// pointer over the plot shows the channel and count under it.
#include <memory>
#include <vector>

#include <QColor>
#include <QLineF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "graphctl/AxisTicks.h"
#include "graphctl/GraphModel.h"
#include "graphctl/PlotCanvas.h"

// Where things go for a given window size, and what the axes span there.
struct GraphLayout {
  QRectF frame;  // the plot's frame, in logical pixels
  QRectF data;   // where the axes' spans map to: inside the frame, clear of its lines
  double xFrom = 0, xTo = 1;  // ascending, whatever order the range was given in
  bool yLog = false;
  double yFrom = 0, yTo = 1;  // on a logarithmic axis the logarithms (base 10)
  std::vector<AxisTick> xTicks, yTicks;
};

class SpectrumView final : public QWidget {
 public:
  SpectrumView(std::shared_ptr<GraphModel> model, QWidget* parent);
  ~SpectrumView() override;

  GraphLayout LayoutFor(QSizeF size) const;
  GraphState State() const { return m_model->Read([](const GraphState& s) { return s; }); }
  QString Readout() const { return m_readout; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Column {
    std::int32_t firstX, lastX;
    std::int32_t first, last, low, high;
    bool used;
  };

  // A run of device pixels down one column, ends included.
  struct Run {
    int x, top, bottom;
  };
  // A plot reduced to what is drawn of it.
  struct PlotTrace {
    QRgb color, fillColor;
    std::vector<Run> spans;  // many points: one span per device pixel column
    std::vector<Run> fill;
    std::vector<QLineF> joins;  // across columns without points between them (logical pixels)
    std::vector<QPointF> line;  // few points: a polyline through them (logical pixels)
    double floor = 0;
  };

  GraphLayout Layout(const GraphState& state, QSizeF size) const;
  void Trace(const GraphPlotState& plot, const GraphLayout& layout, double ratio, PlotTrace& trace);
  void DrawPlotArea(QPainter& painter, const GraphState& state, const GraphLayout& layout, double ratio);
  void UpdateReadout(QPointF position);

  std::shared_ptr<GraphModel> m_model;
  std::vector<Column> m_columns;  // reused from frame to frame, as are the traces
  std::vector<PlotTrace> m_traces;
  PlotCanvas m_canvas;
  QString m_readout;
  QPointF m_hover;  // the marked point, in data values, while m_hovering
  bool m_hovering = false;
};
