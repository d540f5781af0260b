// What the graph draws, read back from its pixels.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <cmath>
#include <limits>

#include "GraphFixture.h"

namespace graph_test {
namespace {

using GraphDrawing = GraphTest;

// The device row of the highest curve pixel inside the data area, and the
// middle of the columns that reach it; (-1, -1) when nothing is drawn.
QPointF Peak(const QImage& image, const QRectF& data) {
  // Rows are scanned from the top in device pixels, and r turns the logical data rectangle into
  // device pixels. The scan starts two device rows above the data area's top, so a curve pixel
  // drawn on or just above its upper border is still found.
  const double r = image.devicePixelRatio();
  for (int y = static_cast<int>(data.top() * r) - 2; y <= static_cast<int>(data.bottom() * r); ++y) {
    int first = -1, last = -1;
    for (int x = static_cast<int>(data.left() * r); x <= static_cast<int>(data.right() * r); ++x) {
      if (!IsCurve(image.pixel(x, y))) continue;
      if (first < 0) first = x;
      last = x;
    }
    // The first row with any curve pixel decides the result. Its x is the middle of the first and
    // last curve columns in that row: curve pixels in columns 500 to 503 give 501.5.
    if (first >= 0) return QPointF((first + last) / 2.0, y);
  }
  return QPointF(-1, -1);
}

// Device rows of curve pixels in the column of channel c.
std::vector<int> CurveRows(const QImage& image, const GraphTestView& v, double channel) {
  const double r = image.devicePixelRatio();
  // The channel is placed by linear interpolation across the data width and then scaled to device
  // pixels. With data left 50, width 900 and range 0..8191, channel 4095.5 lands at 50 + 0.5 * 900
  // = 500. Rows are collected from the frame's top downwards, so front() is the highest curve
  // pixel and back() the lowest.
  const int x = static_cast<int>((v.data.left() + (channel - v.xFrom) / (v.xTo - v.xFrom) * v.data.width()) * r);
  std::vector<int> rows;
  for (int y = static_cast<int>(v.frame.top() * r); y <= static_cast<int>(v.frame.bottom() * r); ++y)
    if (IsCurve(image.pixel(x, y))) rows.push_back(y);
  return rows;
}

// Uses the same mapping as CurveRows but without truncating to a whole column, so callers compare
// against it with a tolerance.
double ColumnOf(const GraphTestView& v, double channel, double ratio) {
  return (v.data.left() + (channel - v.xFrom) / (v.xTo - v.xFrom) * v.data.width()) * ratio;
}

// A flat spectrum of n channels, each at level.
std::vector<LONG> Background(std::size_t n, LONG level) { return std::vector<LONG>(n, level); }

// The cases cover a narrow 300 px window, where 8192 channels share a few hundred columns, and
// device pixel ratios of 1.5 and 2. They also include the first and last channels and ranges that
// do not start at zero or run past the data (95..205, -5..8196).
TEST_F(GraphDrawing, ASpikeOfOneChannelShowsInItsOwnColumnAtAnyWidth) {
  const struct {
    int width;
    double ratio;
    LONG channel;
    double from, to;
  } cases[] = {
      {1000, 1, 3000, 0, 8191},   {300, 1, 4097, 0, 8191},  {300, 1, 1, 0, 8191}, {300, 1, 8190, 0, 8191},
      {640, 1, 150, 95, 205},     {1000, 2, 3000, 0, 8191}, {301, 1.5, 777, -5, 8196},
  };
  for (const auto& c : cases) {
    // Tags every failure inside this pass with the width, ratio and channel of the case.
    SCOPED_TRACE(testing::Message() << c.width << " px at " << c.ratio << ", channel " << c.channel);
    // The control is made anew for each case because the window size changes between cases.
    ASSERT_TRUE(Make(kDefaultGraphState, {c.width, 330}));
    std::vector<LONG> counts = Background(8192, 10);
    // A single channel at 1000 stands a hundred times above the background of 10.
    counts[static_cast<std::size_t>(c.channel)] = 1000;
    Show(counts, c.from, c.to);
    const QImage image = Render(c.ratio);
    const GraphTestView view = View();
    const QPointF peak = Peak(image, view.data);
    // The tolerance grows with the ratio, because one logical pixel covers more device columns:
    // 1.5 device pixels at ratio 1, 2 at ratio 2.
    EXPECT_NEAR(peak.x(), ColumnOf(view, c.channel, c.ratio), 1.0 + c.ratio / 2);
    // It reaches (nearly) the top: the axis follows the data.
    EXPECT_LT(peak.y(), (view.data.top() + 0.1 * view.data.height()) * c.ratio);
    // Checks the reference count and gives the control back before the next case's Make replaces
    // it.
    Drop();
  }
}

// Showing the same counts with the range given as 8187..5 must produce the same normalised view as
// 5..8187, and an identical image.
TEST_F(GraphDrawing, ARangeGivenUpsideDownDrawsTheSameSpan) {
  ASSERT_TRUE(Make());
  std::vector<LONG> counts = Background(8192, 3);
  counts[2000] = 500;
  Show(counts, 5, 8187);
  const QImage rightWayRound = Render();
  Show(counts, 8187, 5);
  const GraphTestView view = View();
  EXPECT_EQ(view.xFrom, 5);
  EXPECT_EQ(view.xTo, 8187);
  // Compares the two images pixel by pixel.
  EXPECT_EQ(Render(), rightWayRound);
  // A range of no width gets one around it.
  Show(counts, 2000, 2000);
  // A zero-width range at 2000 is widened by half a channel on each side, giving a span of exactly
  // one channel.
  EXPECT_EQ(View().xFrom, 1999.5);
  EXPECT_EQ(View().xTo, 2000.5);
  EXPECT_NEAR(Peak(Render(), View().data).x(), ColumnOf(View(), 2000, 1), 1.5);
}

TEST_F(GraphDrawing, LogarithmicScaleDrawsDecadesAndPutsZerosOnItsFloor) {
  ASSERT_TRUE(Make());
  // Zeros, then 100 counts, then zeros with one tall channel.
  std::vector<LONG> counts(4000, 0);
  for (std::size_t k = 1000; k < 2000; ++k) counts[k] = 100;
  counts[3000] = 20000;
  Show(counts, 0, 3999);
  const QImage linear = Render();
  SetLog(true);
  const QImage log = Render();
  const GraphTestView view = View();
  EXPECT_TRUE(view.yLog);
  // The vertical tick labels are whole decades, with the fourth written using a superscript
  // exponent.
  EXPECT_EQ(view.yLabels, (std::vector<QString>{"10", "100", "1000", "10⁴"}));
  // The floor is the data area's bottom, rounded to a pixel row.
  const int floor = static_cast<int>(std::round(view.data.bottom()));
  // Channels 500 and 2500 hold zero counts. back() is their lowest curve pixel, and on the log
  // scale it must sit on the floor within one row.
  for (double zero : {500.0, 2500.0}) {
    const std::vector<int> rows = CurveRows(log, view, zero);
    ASSERT_FALSE(rows.empty()) << zero;
    EXPECT_NEAR(rows.back(), floor, 1) << zero;
  }
  // 100 of 20000 stands well up on the log scale, just off the floor on the linear one.
  const std::vector<int> onLog = CurveRows(log, view, 1500), onLinear = CurveRows(linear, view, 1500);
  ASSERT_FALSE(onLog.empty());
  ASSERT_FALSE(onLinear.empty());
  // On the log scale yFrom and yTo are logarithms, so 100 counts plot at log10(100) = 2. Its
  // height above the floor is (2 - yFrom) / (yTo - yFrom) of the data height. For example, with
  // yFrom 1, yTo 5 and 200 px, that is 50 px.
  EXPECT_NEAR(floor - onLog.front(), (2 - view.yFrom) / (view.yTo - view.yFrom) * view.data.height(), 1.5);
  // On the linear scale 100 of 20000 is half a percent of the height, so the curve's top stays
  // within a tenth of the height from the floor.
  EXPECT_GT(onLinear.front(), floor - view.data.height() / 10);
  // On the log scale the tall channel is still the highest point.
  EXPECT_NEAR(Peak(log, view.data).x(), ColumnOf(view, 3000, 1), 1.5);

  // Back to linear: the scale follows every call.
  SetLog(false);
  EXPECT_FALSE(View().yLog);
  // Turning the log scale off must restore the linear drawing exactly.
  EXPECT_EQ(Render(), linear);
}

// Covers two series on a log scale: one with a single zero at channel 500 among 50s, and one that
// is all zeros.
TEST_F(GraphDrawing, SeriesWithZerosOrOnlyZerosAreStillDrawnOnALogScale) {
  ASSERT_TRUE(Make());
  SetLog(true);
  std::vector<LONG> counts = Background(1000, 50);
  counts[500] = 0;
  for (const auto& series : {counts, Background(1000, 0)}) {
    Show(series, 0, 999);
    const QImage image = Render();
    const GraphTestView view = View();
    int drawn = 0;
    // Samples channels 0, 10, ..., 990, which are 100 columns, and counts those with any curve
    // pixel.
    for (double channel = 0; channel <= 999; channel += 10) drawn += CurveRows(image, view, channel).empty() ? 0 : 1;
    EXPECT_EQ(drawn, 100);
    // The zero channel is drawn down on the floor rather than left out.
    EXPECT_NEAR(CurveRows(image, view, 500).back(), std::round(view.data.bottom()), 1);
  }
}

TEST_F(GraphDrawing, ThePointerReadsTheChannelAndCountUnderIt) {
  ASSERT_TRUE(Make());
  std::vector<LONG> counts = Background(8192, 4);
  counts[3000] = 1234;
  Show(counts, 2990, 3010);
  const GraphTestView view = View();
  // Only 20 channels are in view, so each channel spans many pixels. A point 3 px right of channel
  // 3000's centre therefore still reads channel 3000.
  const QPointF at(ColumnOf(view, 3000, 1) + 3, view.data.center().y());
  QMouseEvent move(QEvent::MouseMove, at, m_window->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(m_window, &move);
  EXPECT_EQ(View().readout, "Channel 3000    Counts 1234");
  // The point (1, 1) is outside the data area, so the readout empties.
  QMouseEvent outside(QEvent::MouseMove, QPointF(1, 1), m_window->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(m_window, &outside);
  EXPECT_EQ(View().readout, "");
  // The pointer moves back inside, so the readout is filled again before the Leave event is
  // tested.
  QCoreApplication::sendEvent(m_window, &move);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(m_window, &leave);
  EXPECT_EQ(View().readout, "");
}

// Sets the vertical axis (axis 2) directly, alternating between the linear and log scales over the
// same flat data of 50s.
TEST_F(GraphDrawing, ARangeOnTheVerticalAxisFixesItsSpan) {
  ASSERT_TRUE(Make());
  Show(Background(100, 50), 0, 99);
  const struct {
    bool log;
    double minimum, maximum;
    double from, to;  // shown; logarithms on the log scale
  } cases[] = {
      {false, 0, 200, 0, 200},
      {false, 300, -100, -100, 300},  // upside down
      {true, 1, 1000, 0, 3},
      {true, 0, 1000, 1, 3},    // nothing at or below zero on a log scale: the floor follows the data
      {true, 100, 100, 2, 3},   // no width: one decade
      {true, -5, -1, 1, 2},
  };
  // Axis hands out a reference, released at the end. Drop's count check would catch it if it
  // stayed held.
  IGraphAxis* axis = Axis(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << (c.log ? " log" : ""));
    EXPECT_EQ(axis->SetLogScale(c.log ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    EXPECT_EQ(axis->SetRange(VariantR8(c.minimum), VariantR8(c.maximum)), S_OK);
    const GraphTestView view = View();
    // On the log scale the shown span is in decades. For example, 1..1000 gives 0..3, and -5..-1
    // gives 1..2 as the table sets out.
    EXPECT_DOUBLE_EQ(view.yFrom, c.from);
    EXPECT_DOUBLE_EQ(view.yTo, c.to);
    EXPECT_FALSE(Render().isNull());
  }
  axis->Release();
}

// Only checks that the view stays ordered and that rendering at ratios 1 and 2 returns. The cases
// include empty and tiny windows and a span of 3.4e308, wider than the largest double. They also
// include a span of 1e-300, a span at 1e17 where doubles are 16 apart, and counts at both ends of
// LONG or all negative.
TEST_F(GraphDrawing, ExtremeSizesRangesAndCountsDrawWithoutBreaking) {
  const LONG most = std::numeric_limits<LONG>::max(), least = std::numeric_limits<LONG>::min();
  const struct {
    QSize size;
    double from, to;
    std::vector<LONG> counts;
  } cases[] = {
      {{0, 0}, 0, 10, {1, 2, 3}},
      {{6, 4}, 0, 10, {1, 2, 3}},
      {{400, 200}, -1e300, 1e300, {1, 2, 3}},
      {{400, 200}, -1.7e308, 1.7e308, {1, 2, 3}},
      {{400, 200}, 0, 1e-300, {1, 2, 3}},
      {{400, 200}, 1e17, 1e17 + 64, {1, 2, 3}},
      {{400, 200}, 0, 3, {most, least, 0, most}},
      {{400, 200}, 0, 3, {-5, -7, -1, -2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
    // Each case needs its own window size, so the control is made anew and dropped at the end of
    // the case.
    ASSERT_TRUE(Make(kDefaultGraphState, c.size));
    // The data is shown before the scale is set on each pass, so both scales start from freshly
    // shown data.
    for (bool log : {false, true}) {
      Show(c.counts, c.from, c.to);
      SetLog(log);
      const GraphTestView view = View();
      EXPECT_LT(view.xFrom, view.xTo);
      EXPECT_LT(view.yFrom, view.yTo);
      Render();
      Render(2);
    }
    Drop();
  }
}

// Counts the paints a window gets.
class PaintCounter final : public QObject {
 public:
  // Only counts: returning false lets each paint event reach the window as usual.
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Three refreshes and three scale switches made between frames must be drawn in a single paint.
TEST_F(GraphDrawing, ManyChangesBetweenTwoFramesCostOnePaint) {
  ASSERT_TRUE(Make());
  // Shows the window and delivers its first paint before the counter is installed, so that paint
  // is not counted.
  m_window->show();
  QCoreApplication::processEvents();
  PaintCounter counter;
  m_window->installEventFilter(&counter);
  for (int round = 0; round < 3; ++round) {
    Show(Background(8192, round), 0, 8191);
    SetLog(round % 2 == 1);
  }
  // Zero here means the calls only scheduled drawing.
  EXPECT_EQ(counter.paints, 0);  // nothing is drawn inside the calls
  QCoreApplication::processEvents();
  // The queued updates are merged into one paint.
  EXPECT_EQ(counter.paints, 1);
  m_window->removeEventFilter(&counter);
}

}  // namespace
}  // namespace graph_test
