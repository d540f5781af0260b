#include "graphctl/SpectrumView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

namespace {

const QColor kOutside(0xF4, 0xF5, 0xF7);
const QColor kInside(Qt::white);
const QColor kGrid(0xE1, 0xE4, 0xE8);
const QColor kMinorGrid(0xF1, 0xF2, 0xF4);
const QColor kFrame(0x8A, 0x91, 0x99);
const QColor kText(0x2B, 0x2F, 0x33);
const QColor kRegion(0xF0, 0xA2, 0x02);      // laid over the data at kRegionAlpha
const QColor kRegionEdge(0xC0, 0x7A, 0x00);
constexpr int kRegionAlpha = 60;             // of 255

constexpr double kTick = 4;
constexpr double kWheelStep = 1.25;  // the span's change for one notch of a wheel
constexpr double kKeyStep = 1.25;    // and for one press of + or -

// What the plots hold: the counts inside a channel span.
struct DataExtent {
  bool any = false;
  std::int32_t low = 0, high = 0;
  std::int32_t lowestPositive = 0;
  bool nonPositive = false;
};

DataExtent CountsWithin(const GraphState& state, ViewSpan channels) {
  DataExtent e;
  for (const GraphPlotState& plot : state.plots) {
    for (const GraphPoint& p : plot.points) {
      if (p.x < channels.from || p.x > channels.to) continue;
      if (!e.any || p.y < e.low) e.low = p.y;
      if (!e.any || p.y > e.high) e.high = p.y;
      e.any = true;
      if (p.y <= 0)
        e.nonPositive = true;
      else if (e.lowestPositive == 0 || p.y < e.lowestPositive)
        e.lowestPositive = p.y;
    }
  }
  return e;
}

// The floor of a logarithmic axis that follows the data: the decade below
// the smallest positive count, and half a decade further down when there are
// zeros to set apart from the smallest counts.
double LogFloor(const DataExtent& e) {
  if (e.lowestPositive <= 0) return 0;
  return std::floor(std::log10(static_cast<double>(e.lowestPositive)) - (e.nonPositive ? 0.3 : 0));
}

ViewSpan VerticalSpan(const GraphAxisState* axis, const DataExtent& e) {
  const bool log = axis && axis->log;
  if (axis && axis->ranged) {
    if (!log) return Ascending(axis->minimum, axis->maximum);
    // What a logarithm cannot show gives way to the data's floor or a decade.
    const double low = std::min(axis->minimum, axis->maximum), high = std::max(axis->minimum, axis->maximum);
    const double floor = low > 0 ? std::log10(low) : LogFloor(e);
    const double top = high > 0 ? std::log10(high) : floor + 1;
    return top > floor ? ViewSpan{floor, top} : ViewSpan{floor, floor + 1};
  }
  if (log) {
    const double floor = LogFloor(e);
    const double top = e.high > 0 ? std::log10(static_cast<double>(e.high)) + 0.15 : floor + 1;
    return {floor, std::max(top, floor + 1)};
  }
  double low = e.any ? std::min<double>(0, e.low) : 0;
  double high = e.any ? std::max<double>(0, e.high) : 10;
  if (!(high > low)) high = low + 10;
  const double headroom = (high - low) * 0.05;
  return {low < 0 ? low - headroom : low, high + headroom};
}

// A channel as a whole channel of the plots' 32-bit range, whatever the span.
std::int32_t WholeChannel(double channel) {
  constexpr double low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(channel)) return 0;
  return static_cast<std::int32_t>(std::lround(std::clamp(channel, low, high)));
}

// The whole channel nearest to channel that the span shows.
std::int32_t ShownChannel(double channel, ViewSpan span) {
  const double first = std::ceil(span.from), last = std::floor(span.to);
  if (first > last) return WholeChannel(span.Centre());
  return WholeChannel(std::clamp(channel, first, last));
}

std::int32_t Step(std::int32_t channel, std::int32_t by) {
  const std::int64_t moved = std::int64_t{channel} + by;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Logarithms of counts; most channels hold small ones, which a table answers.
double Log10(std::int32_t count) {
  static const std::vector<double> table = [] {
    std::vector<double> t(4096);
    for (std::size_t i = 1; i < t.size(); ++i) t[i] = std::log10(static_cast<double>(i));
    return t;
  }();
  return count < 4096 ? table[static_cast<std::size_t>(count)] : std::log10(static_cast<double>(count));
}

const GraphAxisState* FirstAxis(const GraphState& state, bool horizontal) {
  for (const GraphAxisState& a : state.axes)
    if (a.horizontal == horizontal) return &a;
  return nullptr;
}

}  // namespace

SpectrumView::SpectrumView(std::shared_ptr<GraphModel> model, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)) {
  setAccessibleName(QStringLiteral("Spectrum graph"));
  setAccessibleDescription(QStringLiteral("Counts against channel"));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_model->Read([this](const GraphState& state) {
    QFont font;
    font.setFamilies({QString::fromStdString(state.config.fontFamily), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(state.config.fontPoints);
    font.setWeight(static_cast<QFont::Weight>(state.config.fontWeight));
    setFont(font);
    m_told = {ShownSpan(state), state.view.zoomed, state.view.marked, state.view.first, state.view.last};
    return 0;
  });
  m_model->SetView(this, [this] { ModelChanged(); });
}

SpectrumView::~SpectrumView() { m_model->SetView(nullptr, nullptr); }

GraphLayout SpectrumView::LayoutFor(QSizeF size) const {
  return m_model->Read([&](const GraphState& state) { return Layout(state, size); });
}

GraphLayout SpectrumView::Layout(const GraphState& state, QSizeF size) const {
  GraphLayout l;
  const QFontMetricsF metrics(font());
  const double line = metrics.height();
  const double pad = std::round(line * 0.6);

  const ViewSpan x = ShownSpan(state);
  l.xFrom = x.from;
  l.xTo = x.to;
  const GraphAxisState* yAxis = FirstAxis(state, false);
  l.yLog = yAxis && yAxis->log;
  const ViewSpan y = VerticalSpan(yAxis, CountsWithin(state, x));
  l.yFrom = y.from;
  l.yTo = y.to;

  // A calibration takes a line under the labels for what they count, so the
  // frame keeps its height while the energy axis comes and goes with the span.
  const bool calibrated = !state.view.calibration.empty();
  if (calibrated) {
    l.energy = EnergyScale::Over(state.view.calibration, x.from, x.to);
    const QString unit = QString::fromStdString(state.view.unit);
    l.xCaption = !l.energy ? QStringLiteral("Channel")
                 : unit.isEmpty() ? QStringLiteral("Energy")
                                  : QStringLiteral("Energy (%1)").arg(unit);
  }
  const double top = pad + (state.config.captionShown ? std::round(line * 1.4) : 0);
  const double bottom = kTick + 3 + line + std::round(pad / 2) + (calibrated ? line : 0);
  const double height = std::max(1.0, size.height() - top - bottom);
  const int wantedY = std::max(2, static_cast<int>(height / (line * 2.2)));
  l.yTicks = l.yLog ? LogTicks(y.from, y.to, wantedY) : LinearTicks(y.from, y.to, wantedY, true);
  double labelWidth = metrics.horizontalAdvance(QStringLiteral("0"));
  for (const AxisTick& t : l.yTicks) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(t.label));
  const double left = std::round(pad + labelWidth + kTick + 3);
  const double right = std::round(std::max(pad, metrics.horizontalAdvance(QStringLiteral("00000")) / 2));
  const double width = std::max(1.0, size.width() - left - right);
  l.frame = QRectF(left, top, std::round(width), std::round(height));
  l.data = l.frame.adjusted(1, 0, -1, -2);  // the curve stays clear of the frame's lines
  if (l.energy) {
    const double most = std::max(std::abs(l.energy->EnergyAt(x.from)), std::abs(l.energy->EnergyAt(x.to)));
    const double xLabel = metrics.horizontalAdvance(QString::number(most, 'f', 1));
    l.xTicks = l.energy->Ticks(std::max(2, static_cast<int>(width / (xLabel + 3 * line))));
  } else {
    const double xLabel =
        metrics.horizontalAdvance(QString::number(std::max(std::abs(x.from), std::abs(x.to)), 'f', 0));
    l.xTicks = LinearTicks(x.from, x.to, std::max(2, static_cast<int>(width / (xLabel + 3 * line))), true);
  }

  // The region covers its channels whole: half a channel either side of the
  // first and the last.
  if (state.view.marked) {
    const double from = l.XPos(state.view.first - 0.5), to = l.XPos(state.view.last + 0.5);
    if (to > l.data.left() && from < l.data.right()) {
      l.regionLeftEdge = from >= l.data.left();
      l.regionRightEdge = to <= l.data.right();
      l.region = QRectF(QPointF(std::max(from, l.data.left()), l.data.top()),
                        QPointF(std::min(to, l.data.right()), l.data.bottom()));
    }
  }
  if (!l.region.isEmpty() && !state.view.label.empty()) {
    l.labelLines = QString::fromStdString(state.view.label).split(QLatin1Char('\n'));
    double textWidth = 0;
    for (const QString& text : l.labelLines) textWidth = std::max(textWidth, metrics.horizontalAdvance(text));
    const double inset = 4;
    const QRectF room = l.frame.adjusted(inset, inset, -inset, -inset);
    const double w = std::min(std::ceil(textWidth) + 2 * inset, room.width());
    const double h = std::min(l.labelLines.size() * line + inset, room.height());
    // Beside the region where there is room, so that it hides none of the
    // peak; over it, kept inside the frame, where there is not.
    double boxLeft = std::clamp(l.region.center().x() - w / 2, room.left(), room.right() - w);
    if (l.region.right() + inset + w <= room.right())
      boxLeft = l.region.right() + inset;
    else if (l.region.left() - inset - w >= room.left())
      boxLeft = l.region.left() - inset - w;
    l.labelBox = QRectF(boxLeft, room.top(), w, h);
  }
  return l;
}

void SpectrumView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The ratio of the pixels drawn into: the window's, or an image's that
  // render() was given (the painter's device is then still the window).
  const QPaintDevice* pixels = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
  const double ratio = (pixels ? pixels : painter.device())->devicePixelRatioF();
  m_model->Read([&](const GraphState& state) {
    const GraphLayout l = Layout(state, size());
    const QRectF frame = l.frame;
    painter.fillRect(rect(), kOutside);
    painter.setFont(font());
    const QFontMetricsF metrics(font());

    auto yPos = [&](double v) { return l.data.bottom() - (v - l.yFrom) / (l.yTo - l.yFrom) * l.data.height(); };
    // Ticks on whole device pixels, as the grid on the canvas, so they stay sharp at any scale.
    auto snap = [ratio](double v) { return std::round(v * ratio) / ratio; };

    DrawPlotArea(painter, state, l, ratio);
    std::vector<QLineF> ticks;
    for (const AxisTick& t : l.yTicks) {
      const double y = snap(yPos(t.value));
      ticks.emplace_back(frame.left() - (t.major ? kTick : kTick / 2), y, frame.left(), y);
    }
    for (const AxisTick& t : l.xTicks) {
      const double x = snap(l.XPos(t.value));
      ticks.emplace_back(x, frame.bottom(), x, frame.bottom() + kTick);
    }
    painter.setPen(QPen(kFrame, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    painter.drawLines(ticks.data(), static_cast<int>(ticks.size()));

    painter.setPen(kText);
    const double line = metrics.height();
    for (const AxisTick& t : l.yTicks) {
      if (t.label.isEmpty()) continue;
      const QRectF box(0, yPos(t.value) - line / 2, frame.left() - kTick - 3, line);
      painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, t.label);
    }
    for (const AxisTick& t : l.xTicks) {
      const double x = l.XPos(t.value);
      const double w = metrics.horizontalAdvance(t.label);
      painter.drawText(QRectF(x - w / 2 - 1, frame.bottom() + kTick + 2, w + 2, line), Qt::AlignCenter, t.label);
    }
    if (!l.xCaption.isEmpty())
      painter.drawText(QRectF(frame.left(), frame.bottom() + kTick + 2 + line, frame.width(), line), Qt::AlignCenter,
                       l.xCaption);
    if (state.config.captionShown) {
      QFont bold = font();
      bold.setBold(true);
      painter.setFont(bold);
      painter.drawText(QRectF(frame.left(), 0, frame.width(), frame.top()), Qt::AlignCenter,
                       QString::fromStdString(state.config.caption));
      painter.setFont(font());
    }

    const QRectF readoutBox(frame.right() - metrics.horizontalAdvance(m_readout) - line - 6, frame.top() + 6,
                            metrics.horizontalAdvance(m_readout) + line, line * 1.5);
    const bool readoutShown = m_hovering && m_hover.x() >= l.xFrom && m_hover.x() <= l.xTo;
    if (!l.labelBox.isEmpty()) {
      // Below the readout when they would meet, as far as the frame allows.
      QRectF box = l.labelBox;
      if (readoutShown && box.intersects(readoutBox))
        box.moveTop(std::min(readoutBox.bottom() + 4, frame.bottom() - 4 - box.height()));
      painter.save();
      painter.setClipRect(frame);
      painter.setPen(QPen(kRegionEdge, 0));
      painter.setBrush(QColor(255, 255, 255, 235));
      painter.drawRect(box);
      painter.setPen(kText);
      for (int i = 0; i < l.labelLines.size(); ++i)
        painter.drawText(QRectF(box.left(), box.top() + 2 + i * line, box.width(), line), Qt::AlignCenter,
                         l.labelLines[i]);
      painter.restore();
    }

    if (readoutShown) {
      const double x = snap(l.XPos(m_hover.x()));
      const double v = l.yLog ? (m_hover.y() > 0 ? std::log10(m_hover.y()) : l.yFrom) : m_hover.y();
      const double y = std::clamp(yPos(v), frame.top(), frame.bottom());
      painter.setPen(QPen(QColor(0x55, 0x5B, 0x62), 0, Qt::DashLine));
      painter.drawLine(QLineF(x, frame.top(), x, frame.bottom()));
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(kText, 1.2));
      painter.setBrush(Qt::white);
      painter.drawEllipse(QPointF(x, y), 3.5, 3.5);
      painter.setPen(QPen(kFrame, 1));
      painter.setBrush(QColor(255, 255, 255, 230));
      painter.drawRoundedRect(readoutBox, 3, 3);
      painter.setPen(kText);
      painter.drawText(readoutBox, Qt::AlignCenter, m_readout);
    }
    return 0;
  });
}

void SpectrumView::Trace(const GraphPlotState& plot, const GraphLayout& l, double ratio, PlotTrace& trace) {
  trace.fill.clear();
  trace.spans.clear();
  trace.line.clear();
  trace.joins.clear();
  const QColor color(static_cast<QRgb>(plot.color));
  trace.color = color.rgb();
  // The fill: the plot's colour faintly over white, opaque, so the grid can go over it.
  auto faint = [](int c) { return 255 - (255 - c) * 38 / 255; };
  trace.fillColor = qRgb(faint(color.red()), faint(color.green()), faint(color.blue()));
  if (plot.points.empty()) return;

  // Device pixel columns of the data area, and one column beyond each side
  // that keeps only the point nearest the edge, so the curve leaves the frame
  // towards its true neighbour.
  const int columns = std::max(1, static_cast<int>(std::lround(l.data.width() * ratio)));
  const double scale = columns / (l.xTo - l.xFrom);
  m_columns.assign(static_cast<std::size_t>(columns) + 2, Column{0, 0, 0, 0, 0, 0, false});
  int inside = 0;
  for (const GraphPoint& p : plot.points) {
    const double at = (p.x - l.xFrom) * scale;
    if (at < 0) {
      Column& edge = m_columns.front();
      if (!edge.used || p.x > edge.lastX) edge = Column{p.x, p.x, p.y, p.y, p.y, p.y, true};
      continue;
    }
    if (at > columns) {
      Column& edge = m_columns.back();
      if (!edge.used || p.x < edge.firstX) edge = Column{p.x, p.x, p.y, p.y, p.y, p.y, true};
      continue;
    }
    Column& col = m_columns[1 + static_cast<std::size_t>(std::min(static_cast<int>(at), columns - 1))];
    if (!col.used) {
      col = Column{p.x, p.x, p.y, p.y, p.y, p.y, true};
      ++inside;
      continue;
    }
    col.low = std::min(col.low, p.y);
    col.high = std::max(col.high, p.y);
    if (p.x < col.firstX) col.firstX = p.x, col.first = p.y;
    if (p.x >= col.lastX) col.lastX = p.x, col.last = p.y;
  }

  // Counts to whole device rows; on a logarithmic axis zero and below sit on the floor.
  const double top = std::round(l.data.top() * ratio), floor = std::round(l.data.bottom() * ratio);
  const double rowsPerUnit = (floor - top) / (l.yTo - l.yFrom);
  auto row = [&](std::int32_t count) {
    double v = count;
    if (l.yLog) v = count > 0 ? std::max(Log10(count), l.yFrom) : l.yFrom;
    return std::round(std::clamp(floor - (v - l.yFrom) * rowsPerUnit, top - 4, floor + 4));
  };
  const double left = std::round(l.data.left() * ratio);
  const std::size_t last = m_columns.size() - 1;
  auto xOf = [&](std::size_t c, std::int32_t x) {  // device x; beyond the edges where it truly lies, within reason
    if (c == 0 || c == last) return std::clamp(left + (x - l.xFrom) * scale, left - columns, left + 2.0 * columns);
    return left + static_cast<double>(c - 1);
  };

  if (2 * inside >= columns) {
    // Dense: in each column one span from its lowest to its highest count,
    // stretched to meet the previous column's last count: the polyline
    // through every point, drawn as the pixels it covers.
    std::size_t previous = 0;
    bool havePrevious = false;
    double previousRow = 0;
    for (std::size_t c = 0; c <= last; ++c) {
      const Column& col = m_columns[c];
      if (!col.used) continue;
      const double x = xOf(c, col.firstX);
      double high = row(col.high), low = row(col.low);
      if (c == 0 || c == last || (havePrevious && (previous == 0 || previous + 1 != c))) {
        if (havePrevious)
          trace.joins.emplace_back(xOf(previous, m_columns[previous].lastX) / ratio, previousRow / ratio, x / ratio,
                                   row(col.first) / ratio);
        // Zoomed in, a channel is wider than a column: the fill goes on
        // under the join, so that it does not fall into stripes.
        if (havePrevious && previous != 0 && c != last) {
          const double from = previousRow, to = row(col.first);
          for (std::size_t k = previous + 1; k < c; ++k) {
            const double t = static_cast<double>(k - previous) / static_cast<double>(c - previous);
            trace.fill.push_back({static_cast<int>(xOf(k, 0)), static_cast<int>(std::round(from + (to - from) * t)),
                                  static_cast<int>(floor)});
          }
        }
      } else if (havePrevious) {
        high = std::min(high, previousRow);
        low = std::max(low, previousRow);
      }
      if (c != 0 && c != last) {
        const int ix = static_cast<int>(x), spanTop = static_cast<int>(high);
        trace.spans.push_back({ix, spanTop, static_cast<int>(low)});
        trace.fill.push_back({ix, spanTop, static_cast<int>(floor)});
      }
      previous = c;
      previousRow = row(col.last);
      havePrevious = true;
    }
    return;
  }
  // Sparse: a polyline through the points, with the extremes of a column
  // visited on the way.
  for (std::size_t c = 0; c <= last; ++c) {
    const Column& col = m_columns[c];
    if (!col.used) continue;
    const double x = xOf(c, col.firstX) / ratio;
    const double first = row(col.first) / ratio, end = row(col.last) / ratio;
    trace.line.emplace_back(x, first);
    if (col.low != col.high) {
      const double low = row(col.low) / ratio, high = row(col.high) / ratio;
      const bool lowFirst = std::abs(first - low) < std::abs(first - high);
      if ((lowFirst ? low : high) != first) trace.line.emplace_back(x, lowFirst ? low : high);
      if ((lowFirst ? high : low) != end) trace.line.emplace_back(x, lowFirst ? high : low);
    }
    if (end != first || col.low != col.high) trace.line.emplace_back(x, end);
  }
  trace.floor = floor / ratio;
}

// The frame's inside: ground, fills, grid, curves, in that order, on the
// canvas; then one copy to the window.
void SpectrumView::DrawPlotArea(QPainter& painter, const GraphState& state, const GraphLayout& l, double ratio) {
  const QRectF frame = l.frame;
  const QPoint origin(static_cast<int>(std::lround(frame.left() * ratio)),
                      static_cast<int>(std::lround(frame.top() * ratio)));
  const QSize size(static_cast<int>(std::lround(frame.right() * ratio)) - origin.x() + 1,
                   static_cast<int>(std::lround(frame.bottom() * ratio)) - origin.y() + 1);
  m_canvas.Begin(origin, size, ratio, kInside.rgb());
  QPainter* lines = nullptr;  // for what is not a run of pixels, made when needed
  auto linePainter = [&]() -> QPainter& {
    if (!lines) {
      lines = new QPainter(&m_canvas.Image());
      lines->translate(-origin.x() / ratio, -origin.y() / ratio);
    }
    return *lines;
  };

  m_traces.resize(state.plots.size());
  for (std::size_t i = 0; i < state.plots.size(); ++i) {
    PlotTrace& trace = m_traces[i];
    Trace(state.plots[i], l, ratio, trace);
    for (const Run& r : trace.fill) m_canvas.Column(r.x, r.top, r.bottom, trace.fillColor);
    if (trace.line.size() >= 2) {
      QPainter& p = linePainter();
      trace.line.emplace_back(trace.line.back().x(), trace.floor);
      trace.line.emplace_back(trace.line.front().x(), trace.floor);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(trace.fillColor));
      p.drawPolygon(trace.line.data(), static_cast<int>(trace.line.size()));
      trace.line.resize(trace.line.size() - 2);
    }
  }

  const int left = origin.x(), right = origin.x() + size.width() - 1;
  const int top = origin.y(), bottom = origin.y() + size.height() - 1;
  auto row = [&](double v) {
    return static_cast<int>(std::lround((l.data.bottom() - (v - l.yFrom) / (l.yTo - l.yFrom) * l.data.height()) * ratio));
  };
  auto column = [&](double v) { return static_cast<int>(std::lround(l.XPos(v) * ratio)); };
  for (const AxisTick& t : l.yTicks)
    if (!t.major) m_canvas.Row(row(t.value), left, right, kMinorGrid.rgb());
  for (const AxisTick& t : l.yTicks)
    if (t.major) m_canvas.Row(row(t.value), left, right, kGrid.rgb());
  for (const AxisTick& t : l.xTicks) m_canvas.Column(column(t.value), top, bottom, kGrid.rgb());

  for (const PlotTrace& trace : m_traces) {
    for (const Run& r : trace.spans) m_canvas.Column(r.x, r.top, r.bottom, trace.color);
    if (trace.joins.empty() && trace.line.empty()) continue;
    QPainter& p = linePainter();
    p.setPen(QPen(QColor(trace.color), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawLines(trace.joins.data(), static_cast<int>(trace.joins.size()));
    if (trace.line.size() == 1)
      p.drawPoint(trace.line.front());
    else
      p.drawPolyline(trace.line.data(), static_cast<int>(trace.line.size()));
  }
  delete lines;
  DrawRegion(l, ratio);
  painter.drawImage(QPointF(origin.x() / ratio, origin.y() / ratio), m_canvas.Image());
}

// The region over everything drawn in the data area: a translucent band on
// whole device columns, with an opaque column at each end that is in view,
// so its edges stay crisp at any scale.
void SpectrumView::DrawRegion(const GraphLayout& l, double ratio) {
  if (l.region.isEmpty()) return;
  const int top = m_canvas.Origin().y(), bottom = top + m_canvas.Image().height() - 1;
  const int first = static_cast<int>(std::lround(l.region.left() * ratio));
  const int last = std::max(first, static_cast<int>(std::lround(l.region.right() * ratio)) - 1);
  m_canvas.Shade(first, last, top, bottom, kRegion.rgb(), kRegionAlpha);
  if (l.regionLeftEdge) m_canvas.Column(first, top, bottom, kRegionEdge.rgb());
  if (l.regionRightEdge) m_canvas.Column(last, top, bottom, kRegionEdge.rgb());
}

bool SpectrumView::event(QEvent* event) {
  // The keys the graph uses are its own while it has focus, even where the
  // window has shortcuts on them; Esc only while there is a region to clear.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = !(key->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
    switch (key->key()) {
      case Qt::Key_Plus:
      case Qt::Key_Equal:
      case Qt::Key_Minus:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Home:
        if (plain) key->accept();
        break;
      case Qt::Key_Escape:
        if (plain && m_model->Read([](const GraphState& s) { return s.view.marked; })) key->accept();
        break;
      default:
        break;
    }
  }
  return QWidget::event(event);
}

void SpectrumView::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier, control = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomBy(1 / kKeyStep, std::numeric_limits<double>::quiet_NaN());
      break;
    case Qt::Key_Minus:
      ZoomBy(kKeyStep, std::numeric_limits<double>::quiet_NaN());
      break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int sign = event->key() == Qt::Key_Right ? 1 : -1;
      if (shift)
        MoveRegionEnd(sign * (control ? 10 : 1));
      else
        PanBy(sign * 0.1);
      break;
    }
    case Qt::Key_Home:
      ResetZoom();
      break;
    case Qt::Key_Escape:
      if (ClearRegion()) break;
      [[fallthrough]];  // nothing to clear: the dialog's cancel
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void SpectrumView::mousePressEvent(QMouseEvent* event) {
  const GraphLayout l = LayoutFor(size());
  if (event->button() != Qt::LeftButton || !l.frame.contains(event->position()) || !(l.data.width() > 0)) {
    QWidget::mousePressEvent(event);
    return;
  }
  m_pressAt = event->position();
  m_pressSpan = {l.xFrom, l.xTo};
  m_pressWidth = l.data.width();
  if (event->modifiers() & Qt::ShiftModifier) {
    m_drag = Drag::Region;
    m_anchor = ShownChannel(l.ChannelAt(m_pressAt.x()), m_pressSpan);
    MarkTo(m_anchor);
  } else {
    m_drag = Drag::Pending;  // a click is not a pan until the pointer moves a little
  }
  event->accept();
}

void SpectrumView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (m_drag == Drag::Pending && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
    m_drag = Drag::Pan;
  if (m_drag == Drag::Pan) PanFromPress(at.x());
  if (m_drag == Drag::Region) MarkTo(LayoutFor(size()).ChannelAt(at.x()));
  UpdateReadout(at);
  QWidget::mouseMoveEvent(event);
}

void SpectrumView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_drag = Drag::None;
  QWidget::mouseReleaseEvent(event);
}

void SpectrumView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::ShiftModifier)) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  m_drag = Drag::None;
  ResetZoom();
  event->accept();
}

void SpectrumView::wheelEvent(QWheelEvent* event) {
  // A notch is 120; touchpads send small fractions of one, and each zooms in
  // proportion, so a slow swipe zooms as smoothly as it moves.
  const QPoint angle = event->angleDelta();
  if (angle.y() != 0)
    ZoomBy(std::pow(kWheelStep, -angle.y() / 120.0), LayoutFor(size()).ChannelAt(event->position().x()));
  else if (angle.x() != 0)
    PanBy(-angle.x() / 1200.0);
  else
    return QWidget::wheelEvent(event);
  UpdateReadout(event->position());  // another channel is under the pointer now
  event->accept();
}

void SpectrumView::leaveEvent(QEvent* event) {
  if (m_hovering) {
    m_hovering = false;
    m_readout.clear();
    update();
  }
  if (m_pointerInside) {
    m_pointerInside = false;
    m_model->Events().PointerMoved(false, 0, 0);
  }
  QWidget::leaveEvent(event);
}

// The readout shows the point of the first plot with data nearest the
// pointer's channel; the container hears of plot 1's.
void SpectrumView::UpdateReadout(QPointF position) {
  const bool was = m_hovering;
  m_hovering = false;
  m_readout.clear();
  bool inside = false;
  double channel = 0;
  LONG counts = 0;
  QString tip;
  m_model->Read([&](const GraphState& state) {
    const GraphLayout l = Layout(state, size());
    if (!l.frame.contains(position)) return 0;
    inside = true;
    channel = l.ChannelAt(position.x());
    if (!l.region.isEmpty() && position.x() >= l.region.left() && position.x() <= l.region.right())
      tip = QString::fromStdString(state.view.label);
    for (std::size_t i = 0; i < state.plots.size() && !m_hovering; ++i) {
      const GraphPoint* best = nullptr;
      double distance = std::numeric_limits<double>::infinity();
      for (const GraphPoint& p : state.plots[i].points) {
        const double d = std::abs(p.x - channel);
        if (d < distance && p.x >= l.xFrom && p.x <= l.xTo) distance = d, best = &p;
      }
      if (!best) continue;
      if (i == 0) counts = best->y;
      m_hovering = true;
      m_hover = QPointF(best->x, best->y);
      m_readout = QStringLiteral("Channel %1    ").arg(best->x);
      if (l.energy) {
        const QString unit = QString::fromStdString(state.view.unit);
        m_readout += QStringLiteral("Energy %1%2    ")
                         .arg(l.energy->EnergyAt(best->x), 0, 'f', l.energy->Decimals(best->x))
                         .arg(unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
      }
      m_readout += QStringLiteral("Counts %1").arg(best->y);
    }
    return 0;
  });
  if (toolTip() != tip) setToolTip(tip);
  if (m_hovering || was) update();
  if (inside || m_pointerInside) {
    m_pointerInside = inside;
    m_model->Events().PointerMoved(inside, channel, counts);
  }
}

namespace {

void ShowOperatorSpan(GraphState& s, ViewSpan span) {
  s.view.zoomed = true;
  s.view.from = span.from;
  s.view.to = span.to;
}

}  // namespace

void SpectrumView::ZoomBy(double factor, double about) {
  m_model->Change([&](GraphState& s) {
    ShowOperatorSpan(s, ZoomedAbout(ShownSpan(s), factor, about, LimitsFor(s)));
    return 0;
  });
}

void SpectrumView::PanBy(double spans) {
  m_model->Change([&](GraphState& s) {
    const ViewSpan shown = ShownSpan(s);
    ShowOperatorSpan(s, Panned(shown, spans * shown.Width(), LimitsFor(s)));
    return 0;
  });
}

// A drag moves the data with the pointer: the span at the press, less the
// distance the pointer has come, in channels.
void SpectrumView::PanFromPress(double pointerX) {
  const double delta = -(pointerX - m_pressAt.x()) / m_pressWidth * m_pressSpan.Width();
  m_model->Change([&](GraphState& s) {
    ShowOperatorSpan(s, Panned(m_pressSpan, delta, LimitsFor(s)));
    return 0;
  });
}

void SpectrumView::ResetZoom() {
  m_model->Change([](GraphState& s) {
    s.view.zoomed = false;
    return 0;
  });
}

void SpectrumView::MarkTo(double channel) {
  m_model->Change([&](GraphState& s) {
    m_cursor = ShownChannel(channel, ShownSpan(s));
    s.view.marked = true;
    s.view.first = std::min(m_anchor, m_cursor);
    s.view.last = std::max(m_anchor, m_cursor);
    return 0;
  });
}

void SpectrumView::MoveRegionEnd(std::int32_t channels) {
  m_model->Change([&](GraphState& s) {
    GraphViewState& v = s.view;
    if (!v.marked) {
      const ViewSpan shown = ShownSpan(s);
      m_anchor = m_cursor = ShownChannel(shown.Centre(), shown);
    } else if (std::min(m_anchor, m_cursor) != v.first || std::max(m_anchor, m_cursor) != v.last) {
      // A region from elsewhere (the container, or a drag since): its last
      // channel is the end that moves.
      m_anchor = v.first;
      m_cursor = v.last;
    }
    m_cursor = Step(m_cursor, channels);
    v.marked = true;
    v.first = std::min(m_anchor, m_cursor);
    v.last = std::max(m_anchor, m_cursor);
    return 0;
  });
}

bool SpectrumView::ClearRegion() {
  return m_model->Change([](GraphState& s) {
    const bool had = s.view.marked;
    s.view.marked = false;
    s.view.first = s.view.last = 0;
    return had;
  });
}

void SpectrumView::ModelChanged() {
  update();
  Announce();
}

// The sink may change the model from inside an event: that change's news
// waits until the event returns, then goes out in its turn, so events never
// nest and always follow the order of the changes.
void SpectrumView::Announce() {
  if (m_announcing) {
    m_announceAgain = true;
    return;
  }
  const QPointer<SpectrumView> self(this);  // a sink may close the window
  m_announcing = true;
  do {
    m_announceAgain = false;
    const Told now = m_model->Read([](const GraphState& s) {
      return Told{ShownSpan(s), s.view.zoomed, s.view.marked, s.view.marked ? s.view.first : 0,
                  s.view.marked ? s.view.last : 0};
    });
    const bool region = now.marked != m_told.marked || now.first != m_told.first || now.last != m_told.last;
    const bool view =
        now.span.from != m_told.span.from || now.span.to != m_told.span.to || now.zoomed != m_told.zoomed;
    m_told = now;
    if (region) m_model->Events().RegionChanged(now.marked, now.first, now.last);
    if (!self) return;
    if (view) m_model->Events().ViewChanged(now.span.from, now.span.to, now.zoomed);
    if (!self) return;
  } while (m_announceAgain);
  m_announcing = false;
}
