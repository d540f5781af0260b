#pragma once
// The graph's window: counts against channel, drawn with QPainter. Each plot
// is reduced to the extremes of every device pixel column before it is drawn,
// so a spike one channel wide shows at any width, and thousands of points
// cost what the pixels cost. The vertical axis is linear or logarithmic;
// on a logarithmic axis counts of zero sit on the axis floor. Moving the
// pointer over the plot shows the channel and count under it.
//
// The operator works the horizontal axis with the mouse or the keys (the
// window takes focus by click and by Tab):
//   wheel                  zoom about the pointer (touchpads' small steps too)
//   drag                   pan
//   double-click, Home     back to the automatic span
//   + or =, -              zoom in, out about the middle
//   Left, Right            pan by a tenth of the span
//   Shift+drag             mark a region of interest
//   Shift+Left, Right      move the region's free end by a channel, starting
//                          from the channel in the middle when none is marked
//   Ctrl+Shift+Left, Right the same by ten channels
//   Esc                    clear the region (with none, Esc goes to the dialog)
// The region is shaded over the data with its edges on device pixels and
// carries the container's label. With an energy calibration the horizontal
// labels are energies at their channels. What changes is told to the
// container's sink after the model's lock is let go.
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QLineF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "graphctl/AxisTicks.h"
#include "graphctl/EnergyScale.h"
#include "graphctl/GraphModel.h"
#include "graphctl/PlotCanvas.h"
#include "graphctl/ViewSpan.h"

// Where things go for a given window size, and what the axes span there.
struct GraphLayout {
  QRectF frame;  // the plot's frame, in logical pixels
  QRectF data;   // where the axes' spans map to: inside the frame, clear of its lines
  double xFrom = 0, xTo = 1;  // ascending, whatever order the range was given in
  bool yLog = false;
  double yFrom = 0, yTo = 1;  // on a logarithmic axis the logarithms (base 10)
  std::vector<AxisTick> xTicks, yTicks;  // x ticks' values are channels, energies or not
  std::optional<EnergyScale> energy;     // over the shown span, when calibrated and rising there
  QString xCaption;                      // under the horizontal labels; empty without a calibration
  QRectF region;                         // the region's band in the data area; empty when out of view
  bool regionLeftEdge = false, regionRightEdge = false;  // the band ends inside the data area there
  QStringList labelLines;                // the region's label, and its box inside the frame
  QRectF labelBox;

  double XPos(double channel) const { return data.left() + (channel - xFrom) / (xTo - xFrom) * data.width(); }
  double ChannelAt(double x) const { return xFrom + (x - data.left()) / data.width() * (xTo - xFrom); }
};

class SpectrumView final : public QWidget {
 public:
  SpectrumView(std::shared_ptr<GraphModel> model, QWidget* parent);
  ~SpectrumView() override;

  GraphLayout LayoutFor(QSizeF size) const;
  GraphState State() const { return m_model->Read([](const GraphState& s) { return s; }); }
  QString Readout() const { return m_readout; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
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

  // What the container was last told of the view.
  struct Told {
    ViewSpan span;
    bool zoomed = false;
    bool marked = false;
    std::int32_t first = 0, last = 0;
  };
  enum class Drag { None, Pending, Pan, Region };

  GraphLayout Layout(const GraphState& state, QSizeF size) const;
  void Trace(const GraphPlotState& plot, const GraphLayout& layout, double ratio, PlotTrace& trace);
  void DrawPlotArea(QPainter& painter, const GraphState& state, const GraphLayout& layout, double ratio);
  void DrawRegion(const GraphLayout& layout, double ratio);
  void UpdateReadout(QPointF position);

  // The operator's changes, each one change of the model.
  void ZoomBy(double factor, double about);  // about: a channel, or NaN for the middle
  void PanBy(double channels);
  void PanFromPress(double pointerX);
  void ResetZoom();
  void MarkTo(double channel);  // from the anchor to channel
  void MoveRegionEnd(std::int32_t channels);
  bool ClearRegion();

  // After every change of the model, on this thread.
  void ModelChanged();
  // Tells the container's sink what changed since it was last told.
  void Announce();

  std::shared_ptr<GraphModel> m_model;
  std::vector<Column> m_columns;  // reused from frame to frame, as are the traces
  std::vector<PlotTrace> m_traces;
  PlotCanvas m_canvas;
  QString m_readout;
  QPointF m_hover;  // the marked point, in data values, while m_hovering
  bool m_hovering = false;
  bool m_pointerInside = false;  // the sink was last told the pointer is over the plot

  Drag m_drag = Drag::None;
  QPointF m_pressAt;
  ViewSpan m_pressSpan;
  double m_pressWidth = 1;  // of the data area, in logical pixels
  std::int32_t m_anchor = 0, m_cursor = 0;  // the region's fixed end and the end that moves

  Told m_told;
  bool m_announcing = false, m_announceAgain = false;
};
