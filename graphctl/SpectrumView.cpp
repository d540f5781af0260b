#include "graphctl/SpectrumView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kOutside(0xF4, 0xF5, 0xF7);
const QColor kInside(Qt::white);
const QColor kGrid(0xE1, 0xE4, 0xE8);
const QColor kMinorGrid(0xF1, 0xF2, 0xF4);
const QColor kFrame(0x8A, 0x91, 0x99);
const QColor kText(0x2B, 0x2F, 0x33);

constexpr double kTick = 4;

struct Span {
  double from, to;
};

// The two ends of a given range in ascending order; a range of no width
// gets one around it.
Span Ascending(double a, double b) {
  Span s{std::min(a, b), std::max(a, b)};
  if (!(s.to > s.from)) {
    s.from -= 0.5;
    s.to += 0.5;
  }
  return s;
}

// What the plots hold: the channel span, and the counts inside a channel span.
struct DataExtent {
  bool any = false;
  std::int32_t low = 0, high = 0;
  std::int32_t lowestPositive = 0;
  bool nonPositive = false;
};

Span ChannelSpan(const GraphState& state) {
  bool any = false;
  std::int32_t low = 0, high = 0;
  for (const GraphPlotState& plot : state.plots) {
    for (const GraphPoint& p : plot.points) {
      if (!any || p.x < low) low = p.x;
      if (!any || p.x > high) high = p.x;
      any = true;
    }
  }
  return any ? Ascending(low, high) : Span{0, 100};
}

DataExtent CountsWithin(const GraphState& state, Span channels) {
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

Span VerticalSpan(const GraphAxisState* axis, const DataExtent& e) {
  const bool log = axis && axis->log;
  if (axis && axis->ranged) {
    if (!log) return Ascending(axis->minimum, axis->maximum);
    // What a logarithm cannot show gives way to the data's floor or a decade.
    const double low = std::min(axis->minimum, axis->maximum), high = std::max(axis->minimum, axis->maximum);
    const double floor = low > 0 ? std::log10(low) : LogFloor(e);
    const double top = high > 0 ? std::log10(high) : floor + 1;
    return top > floor ? Span{floor, top} : Span{floor, floor + 1};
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
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_model->Read([this](const GraphState& state) {
    QFont font;
    font.setFamilies({QString::fromStdString(state.config.fontFamily), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(state.config.fontPoints);
    font.setWeight(static_cast<QFont::Weight>(state.config.fontWeight));
    setFont(font);
    return 0;
  });
  m_model->SetView(this);
}

SpectrumView::~SpectrumView() { m_model->SetView(nullptr); }

GraphLayout SpectrumView::LayoutFor(QSizeF size) const {
  return m_model->Read([&](const GraphState& state) { return Layout(state, size); });
}

GraphLayout SpectrumView::Layout(const GraphState& state, QSizeF size) const {
  GraphLayout l;
  const QFontMetricsF metrics(font());
  const double line = metrics.height();
  const double pad = std::round(line * 0.6);

  const GraphAxisState* xAxis = FirstAxis(state, true);
  const Span x = xAxis && xAxis->ranged ? Ascending(xAxis->minimum, xAxis->maximum) : ChannelSpan(state);
  l.xFrom = x.from;
  l.xTo = x.to;
  const GraphAxisState* yAxis = FirstAxis(state, false);
  l.yLog = yAxis && yAxis->log;
  const Span y = VerticalSpan(yAxis, CountsWithin(state, x));
  l.yFrom = y.from;
  l.yTo = y.to;

  const double top = pad + (state.config.captionShown ? std::round(line * 1.4) : 0);
  const double bottom = kTick + 3 + line + std::round(pad / 2);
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
  const double xLabel = metrics.horizontalAdvance(QString::number(std::max(std::abs(x.from), std::abs(x.to)), 'f', 0));
  const int wantedX = std::max(2, static_cast<int>(width / (xLabel + 3 * line)));
  l.xTicks = LinearTicks(x.from, x.to, wantedX, true);
  return l;
}

void SpectrumView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double ratio = painter.device()->devicePixelRatioF();
  m_model->Read([&](const GraphState& state) {
    const GraphLayout l = Layout(state, size());
    const QRectF frame = l.frame;
    painter.fillRect(rect(), kOutside);
    painter.setFont(font());
    const QFontMetricsF metrics(font());

    auto xPos = [&](double v) { return l.data.left() + (v - l.xFrom) / (l.xTo - l.xFrom) * l.data.width(); };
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
      const double x = snap(xPos(t.value));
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
      const double x = xPos(t.value);
      const double w = metrics.horizontalAdvance(t.label);
      painter.drawText(QRectF(x - w / 2 - 1, frame.bottom() + kTick + 2, w + 2, line), Qt::AlignCenter, t.label);
    }
    if (state.config.captionShown) {
      QFont bold = font();
      bold.setBold(true);
      painter.setFont(bold);
      painter.drawText(QRectF(frame.left(), 0, frame.width(), frame.top()), Qt::AlignCenter,
                       QString::fromStdString(state.config.caption));
      painter.setFont(font());
    }

    if (m_hovering && m_hover.x() >= l.xFrom && m_hover.x() <= l.xTo) {
      const double x = snap(xPos(m_hover.x()));
      const double v = l.yLog ? (m_hover.y() > 0 ? std::log10(m_hover.y()) : l.yFrom) : m_hover.y();
      const double y = std::clamp(yPos(v), frame.top(), frame.bottom());
      painter.setPen(QPen(QColor(0x55, 0x5B, 0x62), 0, Qt::DashLine));
      painter.drawLine(QLineF(x, frame.top(), x, frame.bottom()));
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(kText, 1.2));
      painter.setBrush(Qt::white);
      painter.drawEllipse(QPointF(x, y), 3.5, 3.5);
      const double w = metrics.horizontalAdvance(m_readout) + line;
      const QRectF box(frame.right() - w - 6, frame.top() + 6, w, line * 1.5);
      painter.setPen(QPen(kFrame, 1));
      painter.setBrush(QColor(255, 255, 255, 230));
      painter.drawRoundedRect(box, 3, 3);
      painter.setPen(kText);
      painter.drawText(box, Qt::AlignCenter, m_readout);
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
  auto column = [&](double v) {
    return static_cast<int>(std::lround((l.data.left() + (v - l.xFrom) / (l.xTo - l.xFrom) * l.data.width()) * ratio));
  };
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
  painter.drawImage(QPointF(origin.x() / ratio, origin.y() / ratio), m_canvas.Image());
}

void SpectrumView::mouseMoveEvent(QMouseEvent* event) {
  UpdateReadout(event->position());
  QWidget::mouseMoveEvent(event);
}

void SpectrumView::leaveEvent(QEvent* event) {
  if (m_hovering) {
    m_hovering = false;
    m_readout.clear();
    update();
  }
  QWidget::leaveEvent(event);
}

// The point of the first plot with data nearest the pointer's channel.
void SpectrumView::UpdateReadout(QPointF position) {
  const bool was = m_hovering;
  m_hovering = false;
  m_readout.clear();
  m_model->Read([&](const GraphState& state) {
    const GraphLayout l = Layout(state, size());
    if (!l.frame.contains(position)) return 0;
    const double channel = l.xFrom + (position.x() - l.data.left()) / l.data.width() * (l.xTo - l.xFrom);
    for (const GraphPlotState& plot : state.plots) {
      const GraphPoint* best = nullptr;
      double distance = std::numeric_limits<double>::infinity();
      for (const GraphPoint& p : plot.points) {
        const double d = std::abs(p.x - channel);
        if (d < distance && p.x >= l.xFrom && p.x <= l.xTo) distance = d, best = &p;
      }
      if (!best) continue;
      m_hovering = true;
      m_hover = QPointF(best->x, best->y);
      m_readout = QStringLiteral("Channel %1    Counts %2").arg(best->x).arg(best->y);
      break;
    }
    return 0;
  });
  if (m_hovering || was) update();
}
