// The operator's view: zoom and pan by wheel, drag and keys; the region of
// interest by Shift+drag and keys; the energy axis; what the container's
// sink hears of it all. Real input events go to the offscreen window.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "GraphFixture.h"

namespace graph_test {
namespace {

// One sink callback, flattened. The fields mean: for "pointer", inside, channel and counts; for
// "region", marked, first and last; for "view", zoomed, from and to.
struct Event {
  std::string kind;  // "pointer", "region" or "view"
  bool on;           // inside, marked, zoomed
  double a, b;       // channel and counts, first and last, from and to
};

// A container's sink: writes down every event and the thread it came on,
// and does what the test asks of it in between.
class RecordingSink final : public IGraphViewEvents {
 public:
  // Answers IUnknown and IGraphViewEvents with the same pointer and adds a reference, as
  // QueryInterface must.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IGraphViewEvents ? static_cast<IGraphViewEvents*>(this) : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The count never deletes the object. It starts at 1 for the test's own ownership, so the
  // graph's references show up as anything above 1.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT PointerMoved(VARIANT_BOOL inside, double channel, LONG counts) override {
    return Record({"pointer", inside != 0, channel, static_cast<double>(counts)});
  }
  HRESULT RegionChanged(VARIANT_BOOL marked, LONG first, LONG last) override {
    return Record({"region", marked != 0, static_cast<double>(first), static_cast<double>(last)});
  }
  HRESULT ViewChanged(double from, double to, VARIANT_BOOL zoomed) override {
    return Record({"view", zoomed != 0, from, to});
  }

  // The events of one kind, and forgetting them all.
  std::vector<Event> Of(const std::string& kind) const {
    std::vector<Event> found;
    for (const Event& e : events)
      if (e.kind == kind) found.push_back(e);
    return found;
  }
  void Forget() { events.clear(); }

  std::atomic<ULONG> refs{1};
  std::vector<Event> events;
  std::vector<std::thread::id> threads;
  // Runs after each event is recorded, letting a test call into the view from inside the callback.
  std::function<void(const Event&)> then;

 private:
  // The thread id is kept for each event so tests can check where events are delivered.
  HRESULT Record(const Event& e) {
    events.push_back(e);
    threads.push_back(std::this_thread::get_id());
    if (then) then(e);
    return S_OK;
  }
};

class GraphViewTest : public GraphTest {
 protected:
  void TearDown() override {
    GraphTest::TearDown();  // the graph goes first, and gives back its sink
    // The dropped graph must have released every reference it took on the sink.
    EXPECT_EQ(m_sink.refs, 1u);
  }

  // A spectrum over the full 8192 channels, ranged as the dialog ranges it.
  bool MakeShown(std::vector<LONG> counts = std::vector<LONG>(8192, 10)) {
    if (!Make()) return false;
    Show(counts, 0, 8191);
    // Get adds a reference; releasing it at once keeps the count Make recorded, so Drop's check
    // holds. m_view is usable only until Drop.
    m_view = Get<IGraphView>(IID_IGraphView);
    m_view->Release();  // the test's other references keep the object
    return m_view != nullptr;
  }
  // Registers m_sink so every later change is recorded.
  void Advise() { ASSERT_EQ(m_view->Advise(&m_sink), S_OK); }

  // Where a channel sits in the window at present, half way down the data.
  QPointF At(double channel) const {
    const GraphTestView v = View();
    // Same mapping as ColumnOf, in logical pixels, at mid-height of the data area.
    return {v.data.left() + (channel - v.xFrom) / (v.xTo - v.xFrom) * v.data.width(), v.data.center().y()};
  }
  double ChannelAt(double x) const {
    const GraphTestView v = View();
    // The inverse of At. For example, with data left 50, width 900 and view 1000..2000, x 500
    // reads channel 1500.
    return v.xFrom + (x - v.data.left()) / v.data.width() * (v.xTo - v.xFrom);
  }

  void Wheel(QPointF at, QPoint angle) {
    // Sends only an angle delta, with an empty pixel delta and no buttons held.
    QWheelEvent wheel(at, m_window->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(m_window, &wheel);
  }
  void Mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Moves carry no button of their own. Every event but the release reports the left button
    // held, so moves inside a drag see it down.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, m_window->mapToGlobal(at), button, held, modifiers);
    QCoreApplication::sendEvent(m_window, &event);
  }
  void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Press, a move to the midpoint, a move to the end, then release, all with the same modifiers.
    Mouse(QEvent::MouseButtonPress, from, modifiers);
    Mouse(QEvent::MouseMove, (from + to) / 2, modifiers);
    Mouse(QEvent::MouseMove, to, modifiers);
    Mouse(QEvent::MouseButtonRelease, to, modifiers);
  }
  // True when the window took the key for itself.
  bool Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(m_window, &press);
    // Unaccepted keys, such as Escape with nothing to clear, go on to the dialog.
    return press.isAccepted();
  }

  void ExpectShown(double from, double to, bool zoomed) {
    const GraphTestView v = View();
    EXPECT_NEAR(v.xFrom, from, 1e-6);
    EXPECT_NEAR(v.xTo, to, 1e-6);
    EXPECT_EQ(v.state.view.zoomed, zoomed);
  }
  void ExpectRegion(bool marked, LONG first, LONG last) {
    VARIANT_BOOL on = 0;
    // The -1 sentinels make an untouched output fail the checks.
    LONG low = -1, high = -1;
    ASSERT_EQ(m_view->GetRegion(&on, &low, &high), S_OK);
    EXPECT_EQ(on != 0, marked);
    EXPECT_EQ(low, first);
    EXPECT_EQ(high, last);
  }

  IGraphView* m_view = nullptr;
  RecordingSink m_sink;
};

using GraphZoom = GraphViewTest;
using GraphRegion = GraphViewTest;
using GraphEnergy = GraphViewTest;
using GraphViewEvents = GraphViewTest;

// Each 120 units of wheel angle scale the span by 1.25, and fractions scale by 1.25^(angle/120).
// For example, 1000..3000 at -120 widens 2000 to 2500, and at -240 to 2000 * 1.5625 = 3125.
TEST_F(GraphZoom, TheWheelZoomsAboutThePointerByAsMuchAsItTurned) {
  ASSERT_TRUE(MakeShown());
  const struct {
    double from, to;
    int angle;  // eighths of a degree: 120 a notch, touchpads a fraction of one
    double channel;
    double width;
  } cases[] = {
      {0, 8191, 120, 2000, 8191 / 1.25},
      {0, 8191, 15, 6000, 8191 * std::pow(1.25, -0.125)},
      {1000, 3000, -120, 1500, 2500},
      {1000, 3000, -240, 2900, 3125},
      {1000, 3000, 1, 1000, 2000 * std::pow(1.25, -1 / 120.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " by " << c.angle);
    // Each case sets its own span first, so the cases do not depend on one another.
    ASSERT_EQ(m_view->ZoomTo(c.from, c.to), S_OK);
    const QPointF at = At(c.channel);
    Wheel(at, {0, c.angle});
    const GraphTestView v = View();
    EXPECT_NEAR(v.xTo - v.xFrom, c.width, 1e-6);
    EXPECT_NEAR(ChannelAt(at.x()), c.channel, 1e-6);  // what was under the pointer stays there
    EXPECT_TRUE(v.state.view.zoomed);
    // Zooming never touches the range the system asked for.
    EXPECT_EQ(v.state.axes[0].minimum, 0);  // the asked range stays as asked
    EXPECT_EQ(v.state.axes[0].maximum, 8191);
  }
}

TEST_F(GraphZoom, DraggingPansAndTheKeysZoomPanAndGoHome) {
  ASSERT_TRUE(MakeShown());
  ASSERT_EQ(m_view->ZoomTo(1000, 2000), S_OK);
  // Channels per logical pixel, with 1000 channels across the data width.
  const double perPixel = 1000 / View().data.width();
  // Dragging 100 px right moves the view 100 px worth of channels down; the 7 px vertical movement
  // is ignored.
  Drag(At(1500), At(1500) + QPointF(100, 7));
  ExpectShown(1000 - 100 * perPixel, 2000 - 100 * perPixel, true);
  // A click that hardly moves is no pan.
  Drag(At(1500), At(1500) + QPointF(2, 1));
  ExpectShown(1000 - 100 * perPixel, 2000 - 100 * perPixel, true);

  const struct {
    int key;
    double from, to;
    bool zoomed;
  } cases[] = {
      {Qt::Key_Plus, 1100, 1900, true},  {Qt::Key_Equal, 1100, 1900, true}, {Qt::Key_Minus, 875, 2125, true},
      {Qt::Key_Right, 1100, 2100, true}, {Qt::Key_Left, 900, 1900, true},   {Qt::Key_Home, 0, 8191, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(m_view->ZoomTo(1000, 2000), S_OK);
    EXPECT_TRUE(Key(c.key));
    ExpectShown(c.from, c.to, c.zoomed);
  }
  // StrongFocus lets the window take keyboard focus by tab or click.
  EXPECT_EQ(m_window->focusPolicy(), Qt::StrongFocus);
}

TEST_F(GraphZoom, ARefreshKeepsTheOperatorsSpanAndHomeTakesUpTheLatestRange) {
  std::vector<LONG> counts(8192, 10);
  counts[6000] = 100000;  // tall, and out of the zoomed span
  ASSERT_TRUE(MakeShown(counts));
  // Three ways of going home, each tested on a fresh zoom.
  const std::pair<const char*, std::function<void()>> homes[] = {
      {"Home", [&] { Key(Qt::Key_Home); }},
      {"double-click", [&] { Mouse(QEvent::MouseButtonDblClick, At(1500)); }},
      {"ResetZoom", [&] { EXPECT_EQ(m_view->ResetZoom(), S_OK); }},
  };
  for (const auto& [name, home] : homes) {
    SCOPED_TRACE(name);
    Show(counts, 0, 8191);
    // Six notches narrow the span by 1.25^6, about 3.8, around 1500: roughly 1107..3254, which
    // leaves channel 6000 out.
    Wheel(At(1500), {0, 6 * 120});
    const GraphTestView zoomed = View();
    EXPECT_LT(zoomed.yTo, 1000);  // the vertical axis follows what is in view
    // A new range while zoomed leaves the operator's span where it was.
    Show(counts, 5, 7000);
    const GraphTestView refreshed = View();
    EXPECT_EQ(refreshed.xFrom, zoomed.xFrom);
    EXPECT_EQ(refreshed.xTo, zoomed.xTo);
    EXPECT_EQ(refreshed.state.axes[0].minimum, 5);  // what the system asked, as ever
    EXPECT_EQ(refreshed.state.axes[0].maximum, 7000);
    home();
    // Home takes up the latest range, 5..7000, rather than the first.
    ExpectShown(5, 7000, false);
    // The tall channel is back in view, so the vertical axis rises above it.
    EXPECT_GT(View().yTo, 100000);
  }
}

TEST_F(GraphZoom, ZoomAndPanStayWithinLimits) {
  ASSERT_TRUE(MakeShown());
  // 5% of the data's 8191 channels, about 409.6, allowed beyond each end.
  const double margin = 8191 * 0.05;
  // Sixty notches ask for a span 1.25^60 times narrower, far below eight channels, so the zoom
  // stops at its narrowest.
  Wheel(At(3000), {0, 60 * 120});
  EXPECT_NEAR(View().xTo - View().xFrom, 8, 1e-9);  // a few channels at the least
  for (int i = 0; i < 60; ++i) Key(Qt::Key_Minus);
  ExpectShown(-margin, 8191 + margin, true);  // the data and a margin at the most
  ASSERT_EQ(m_view->ZoomTo(7000, 8000), S_OK);
  // Each press pans by 100, but the right end stops at 8191 plus the margin and the span keeps its
  // 1000.
  for (int i = 0; i < 30; ++i) Key(Qt::Key_Right);
  ExpectShown(8191 + margin - 1000, 8191 + margin, true);
  // A drag of 20000 px to the right pans down until the left end meets minus the margin.
  Drag(At(8000), At(8000) + QPointF(20000, 0));
  ExpectShown(-margin, 1000 - margin, true);
  // A huge request is clamped to the widest span allowed.
  ASSERT_EQ(m_view->ZoomTo(-1e300, 1e300), S_OK);
  ExpectShown(-margin, 8191 + margin, true);

  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (auto [from, to] : {std::pair{nan, 1.0}, {0.0, inf}, {-inf, inf}}) {
    // NaN or infinite ends are refused, and the view stays as it was.
    EXPECT_EQ(m_view->ZoomTo(from, to), E_INVALIDARG);
    EXPECT_EQ(TakeErrorDescription(), "ZoomTo takes finite channels.");
  }
  // A range beyond any channel still zooms to numbers.
  Show({1, 2, 3}, -1.7e308, 1.7e308);
  // The range ±1.7e308 spans more than the largest double. Zooming in, out and sideways there must
  // still give a finite, ordered span that renders.
  ASSERT_EQ(m_view->ResetZoom(), S_OK);
  for (QPoint angle : {QPoint(0, 120), QPoint(0, -120), QPoint(120, 0)}) {
    Wheel(At(0), angle);
    const GraphTestView v = View();
    EXPECT_TRUE(std::isfinite(v.xFrom) && std::isfinite(v.xTo) && v.xFrom < v.xTo) << v.xFrom << ".." << v.xTo;
    Render();
  }
}

TEST_F(GraphRegion, ShiftDragMarksWholeChannelsAndEscClearsIt) {
  ASSERT_TRUE(MakeShown());
  Advise();
  ASSERT_EQ(m_view->ZoomTo(1000, 1100), S_OK);
  // Drops the view event from ZoomTo so only region events are counted.
  m_sink.Forget();
  const struct {
    double from, to;
    LONG first, last;
  } cases[] = {{1010.4, 1030.7, 1010, 1031}, {1050.2, 1040.6, 1041, 1050}, {1020.2, 1020.4, 1020, 1020}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    Drag(At(c.from), At(c.to), Qt::ShiftModifier);
    ExpectRegion(true, c.first, c.last);
    ASSERT_FALSE(m_sink.Of("region").empty());
    // The last region event carries the same ends as GetRegion.
    const Event last = m_sink.Of("region").back();
    EXPECT_TRUE(last.on);
    EXPECT_EQ(last.a, c.first);
    EXPECT_EQ(last.b, c.last);
    ExpectShown(1000, 1100, true);  // marking does not pan
  }
  m_sink.Forget();
  // The first Escape is taken because there is a region to clear.
  EXPECT_TRUE(Key(Qt::Key_Escape));
  // A cleared region reads as 0..0, unmarked.
  ExpectRegion(false, 0, 0);
  ASSERT_EQ(m_sink.Of("region").size(), 1u);
  EXPECT_FALSE(m_sink.Of("region")[0].on);
  EXPECT_FALSE(Key(Qt::Key_Escape));  // nothing to clear: the dialog's Escape
}

// With no region, the first Shift+arrow starts at the middle channel of the view (1050) and moves
// the free end. Three Shift+Left steps from 1052 bring it to 1049, giving 1049..1050. Ctrl+Shift
// steps by ten: 1049 to 1059, then twice back, to 1039.
TEST_F(GraphRegion, ShiftArrowsMoveTheFreeEndFromTheChannelInTheMiddle) {
  ASSERT_TRUE(MakeShown());
  ASSERT_EQ(m_view->ZoomTo(1000, 1100), S_OK);
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ten = Qt::ShiftModifier | Qt::ControlModifier;
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    int times;
    LONG first, last;
  } steps[] = {
      {Qt::Key_Right, shift, 1, 1050, 1051}, {Qt::Key_Right, shift, 1, 1050, 1052},
      {Qt::Key_Left, shift, 3, 1049, 1050},  {Qt::Key_Right, ten, 1, 1050, 1059},
      {Qt::Key_Left, ten, 2, 1039, 1050},
  };
  for (const auto& s : steps) {
    for (int i = 0; i < s.times; ++i) EXPECT_TRUE(Key(s.key, s.modifiers));
    ExpectRegion(true, s.first, s.last);
  }
  // Keyboard marking never pans.
  ExpectShown(1000, 1100, true);
  // A region from elsewhere moves by its last channel.
  ASSERT_EQ(m_view->SetRegion(20, 10), S_OK);
  Key(Qt::Key_Right, shift);
  ExpectRegion(true, 10, 21);
}

TEST_F(GraphRegion, StaysOnItsChannelsThroughRefreshesAndZooms) {
  ASSERT_TRUE(MakeShown());
  ASSERT_EQ(m_view->SetRegion(2000, 2100), S_OK);
  const std::function<void()> changes[] = {
      [&] { Show(std::vector<LONG>(8192, 3), 0, 8191); },
      [&] { Wheel(At(1000), {0, 240}); },
      [&] { Key(Qt::Key_Right); },
      [&] { Show(std::vector<LONG>(4000, 7), 100, 3900); },
      [&] { Key(Qt::Key_Home); },
  };
  // After each refresh, zoom, pan or Home, the region keeps its channels.
  for (const auto& change : changes) {
    change();
    ExpectRegion(true, 2000, 2100);
    const GraphTestView v = View();
    // The band runs from channel 2000's lower half edge to 2100's upper, clipped to the data area
    // where the view cuts it.
    EXPECT_NEAR(v.region.left(), std::max(At(1999.5).x(), v.data.left()), 1e-9);
    EXPECT_NEAR(v.region.right(), std::min(At(2100.5).x(), v.data.right()), 1e-9);
  }
  // Out of view, nothing is drawn, but the region is still set.
  ASSERT_EQ(m_view->ZoomTo(3000, 3500), S_OK);  // out of view: nothing drawn
  EXPECT_TRUE(View().region.isEmpty());
  ExpectRegion(true, 2000, 2100);
}

TEST_F(GraphRegion, TheLabelSitsInABoxInsideTheFrameAndIsTheTooltipOverTheRegion) {
  ASSERT_TRUE(MakeShown());
  BSTR text = BstrFromUtf8("Net area 12345\nFWHM 2.31 channels");
  ASSERT_EQ(m_view->SetRegionLabel(text), S_OK);
  SysFreeString(text);
  // The region touches the last channel, so the label box has to be kept inside the frame.
  ASSERT_EQ(m_view->SetRegion(8150, 8191), S_OK);  // at the right edge: the box stays in the frame
  GraphTestView v = View();
  ASSERT_FALSE(v.regionLabel.isEmpty());
  EXPECT_TRUE(v.frame.contains(v.regionLabel));
  // Two lines of text make the box taller than two font lines.
  EXPECT_GT(v.regionLabel.height(), 2 * QFontMetricsF(m_window->font()).height());  // two lines

  // The tooltip shows the label only while the pointer is over the band.
  Mouse(QEvent::MouseMove, At(8170));
  EXPECT_EQ(m_window->toolTip(), "Net area 12345\nFWHM 2.31 channels");
  Mouse(QEvent::MouseMove, At(4000));
  EXPECT_EQ(m_window->toolTip(), "");
  // A null label removes the box.
  ASSERT_EQ(m_view->SetRegionLabel(nullptr), S_OK);
  EXPECT_TRUE(View().regionLabel.isEmpty());
  ASSERT_EQ(m_view->ClearRegion(), S_OK);
  EXPECT_TRUE(View().region.isEmpty());
}

// The floor of zeros keeps the curve out of the sampled rows. Each ratio checks that the band ends
// on one opaque column with no blended columns beside it.
TEST_F(GraphRegion, TheBandIsShadedOnWholeDevicePixelsWithCrispEdgesAndItsLabelDrawn) {
  ASSERT_TRUE(MakeShown(std::vector<LONG>(8192, 0)));  // the curve lies on the floor, out of the way
  ASSERT_EQ(m_view->ZoomTo(1000, 1100), S_OK);
  ASSERT_EQ(m_view->SetRegion(1013, 1046), S_OK);
  BSTR text = BstrFromUtf8("ROI 1");
  ASSERT_EQ(m_view->SetRegionLabel(text), S_OK);
  SysFreeString(text);
  QRgb edgeAtOne = 0;
  for (double ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    const QImage image = Render(ratio);
    const GraphTestView v = View();
    // The device columns of the band's ends: the left edge rounded, and the right edge rounded
    // minus one. For example, an edge at 345.6 gives 346, then 345.
    const int first = static_cast<int>(std::lround(At(1012.5).x() * ratio));
    const int last = static_cast<int>(std::lround(At(1046.5).x() * ratio)) - 1;
    // Rows from 2 px below the label box down to mid-height, every seventh one.
    const int top = static_cast<int>(std::ceil(v.regionLabel.bottom() * ratio)) + 2;
    const int bottom = static_cast<int>(v.data.center().y() * ratio);
    for (int y = top; y <= bottom; y += 7) {
      SCOPED_TRACE(y);
      // Across each end: unshaded, one opaque edge column, shaded; no
      // column of anything between them, and the edge where the band's end
      // falls (give or take the rounding of a half).
      const QRgb ground = image.pixel(first - 5, y), shade = image.pixel(first + 5, y);
      std::vector<int> edges;
      QRgb edge = 0;
      for (int end : {first, last}) {
        // Searches 11 columns around each end. Any pixel that is neither ground nor shade is an
        // edge, and all edges must share one colour.
        for (int x = end - 5; x <= end + 5; ++x) {
          const QRgb p = image.pixel(x, y);
          if (p == ground || p == shade) continue;
          if (edges.empty()) edge = p;
          EXPECT_EQ(p, edge) << "a blend at column " << x;
          edges.push_back(x);
        }
      }
      // Exactly one edge column per end.
      ASSERT_EQ(edges.size(), 2u) << testing::PrintToString(edges) << " for " << first << ".." << last;
      EXPECT_NEAR(edges[0], first, 1);
      EXPECT_NEAR(edges[1], last, 1);
      EXPECT_EQ(image.pixel(edges[0] - 1, y), ground);
      EXPECT_EQ(image.pixel(edges[0] + 1, y), shade);
      EXPECT_EQ(image.pixel(edges[1] - 1, y), shade);
      EXPECT_EQ(image.pixel(edges[1] + 1, y), ground);
      EXPECT_EQ(image.pixel(last + 5, y), ground);
      EXPECT_NE(shade, ground);
      // The edge colour found at ratio 1 is the reference for the other ratios.
      if (edgeAtOne == 0) edgeAtOne = edge;
      EXPECT_EQ(edge, edgeAtOne);  // the same opaque edge at every scale
    }
    // The label's text is drawn in its box.
    const QRect box((v.regionLabel.adjusted(2, 2, -2, -2).topLeft() * ratio).toPoint(),
                    (v.regionLabel.adjusted(2, 2, -2, -2).bottomRight() * ratio).toPoint());
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) ink += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(ink, 10);
  }
}

TEST_F(GraphEnergy, TickLabelsReadEnergiesAtTheirChannels) {
  ASSERT_TRUE(MakeShown());
  const struct {
    std::vector<double> c;
    // Covers a linear keV calibration, a quadratic MeV one, one with no unit (plain "Energy"
    // caption) and one with 1000 eV per channel, whose labels run large.
    const char* unit;
    const char* caption;
  } cases[] = {
      {{0, 0.5}, "keV", "Energy (keV)"},
      {{1.5, 0.3, 2e-5}, "MeV", "Energy (MeV)"},
      {{-20, 0.75}, nullptr, "Energy"},
      {{0, 1000}, "eV", "Energy (eV)"},  // large numbers, written out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    OwnedVariant coefficients;
    // A one-dimensional VT_R8 array holding the coefficients.
    ShapedArray(VT_R8, {static_cast<ULONG>(c.c.size())}, &coefficients);
    for (LONG i = 0; i < static_cast<LONG>(c.c.size()); ++i)
      ASSERT_EQ(SafeArrayPutElement(coefficients.v.parray, &i, const_cast<double*>(&c.c[i])), S_OK);
    BSTR unit = c.unit ? BstrFromUtf8(c.unit) : nullptr;
    ASSERT_EQ(m_view->SetCalibration(coefficients.v, unit), S_OK);
    SysFreeString(unit);
    const GraphTestView v = View();
    EXPECT_EQ(v.xCaption, c.caption);
    ASSERT_GE(v.xLabels.size(), 3u);
    // Round energies, evenly stepped by 1, 2 or 5 times a power of ten.
    const double step = v.xLabels[1].toDouble() - v.xLabels[0].toDouble();
    // The step's leading digit after removing its power of ten: 200 gives 2, while 250 would give
    // 2.5 and fail.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9)
        << step;
    for (std::size_t i = 0; i < v.xLabels.size(); ++i) {
      bool number = false;
      EXPECT_NEAR(v.xLabels[i].toDouble(&number), v.xLabels[0].toDouble() + static_cast<double>(i) * step, 1e-9);
      EXPECT_TRUE(number) << v.xLabels[i].toStdString();
      // xLabelled gives the channel each label stands at. The calibration's energy there, c0 +
      // c1*ch (+ c2*ch*ch), must equal the label to a relative 1e-9.
      const double ch = v.xLabelled[i];
      const double energy = c.c[0] + c.c[1] * ch + (c.c.size() == 3 ? c.c[2] * ch * ch : 0);
      EXPECT_NEAR(energy, v.xLabels[i].toDouble(), 1e-9 * std::max(1.0, std::abs(energy)))
          << v.xLabels[i].toStdString();
      EXPECT_GE(ch, v.xFrom);
      EXPECT_LE(ch, v.xTo);
    }
  }
  // The readout tells the energy too, to a tenth of the channel's width.
  OwnedVariant half;
  ShapedArray(VT_R8, {2}, &half);
  for (LONG i : {0, 1}) {
    double value = i * 0.5;
    ASSERT_EQ(SafeArrayPutElement(half.v.parray, &i, &value), S_OK);
  }
  BSTR unit = BstrFromUtf8("keV");
  // 0.5 keV per channel, so channel 3000 reads 1500.0 keV.
  ASSERT_EQ(m_view->SetCalibration(half.v, unit), S_OK);
  SysFreeString(unit);
  std::vector<LONG> counts(8192, 4);
  counts[3000] = 1234;
  Show(counts, 2990, 3010);
  Mouse(QEvent::MouseMove, At(3000));
  EXPECT_EQ(View().readout, "Channel 3000    Energy 1500.0 keV    Counts 1234");
  // Without a calibration, channels as before.
  ASSERT_EQ(m_view->SetCalibration(VARIANT{}, nullptr), S_OK);
  Mouse(QEvent::MouseMove, At(3000));
  EXPECT_EQ(View().readout, "Channel 3000    Counts 1234");
  EXPECT_EQ(View().xCaption, "");
}

TEST_F(GraphEnergy, ACalibrationThatFallsIsRefusedOrGivesWayToChannelsWhereItFalls) {
  ASSERT_TRUE(MakeShown());
  auto calibrate = [&](std::vector<double> c) {
    OwnedVariant coefficients;
    ShapedArray(VT_R8, {static_cast<ULONG>(c.size())}, &coefficients);
    for (LONG i = 0; i < static_cast<LONG>(c.size()); ++i)
      EXPECT_EQ(SafeArrayPutElement(coefficients.v.parray, &i, &c[static_cast<std::size_t>(i)]), S_OK);
    return m_view->SetCalibration(coefficients.v, nullptr);
  };
  // Rising up to channel 5000, falling after it.
  ASSERT_EQ(calibrate({0, 1, -1e-4}), S_OK);
  EXPECT_EQ(View().xCaption, "Channel");
  EXPECT_EQ(View().xLabels.front(), "0");
  EXPECT_EQ(View().xLabels.back(), "8000");
  ASSERT_EQ(m_view->ZoomTo(1000, 2000), S_OK);
  EXPECT_EQ(View().xCaption, "Energy");

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<double> c;
    const char* description;
  } refused[] = {
      {{100, -0.5}, "The calibration's energy does not rise with the channel."},
      {{100, 0}, "The calibration's energy does not rise with the channel."},
      {{100, 0, 0}, "The calibration's energy does not rise with the channel."},
      {{1}, "SetCalibration takes an array of 2 or 3 reals, or nothing."},
      {{1, 2, 3, 4}, "SetCalibration takes an array of 2 or 3 reals, or nothing."},
      {{0, nan}, "The calibration's coefficients are not all finite."},
  };
  // Each refusal gives its own reason: a falling or flat slope, the wrong number of coefficients,
  // or a NaN.
  for (const auto& r : refused) {
    EXPECT_EQ(calibrate(r.c), E_INVALIDARG);
    EXPECT_EQ(TakeErrorDescription(), r.description);
  }
  OwnedVariant integers, square;
  ShapedArray(VT_I4, {2}, &integers);
  ShapedArray(VT_R8, {2, 2}, &square);
  // An integer array, a 2 x 2 array and a bare real all get the shape message.
  for (const VARIANT& wrong : {integers.v, square.v, VariantR8(0.5)}) {
    EXPECT_EQ(m_view->SetCalibration(wrong, nullptr), E_INVALIDARG);
    EXPECT_EQ(TakeErrorDescription(), "SetCalibration takes an array of 2 or 3 reals, or nothing.");
  }
  EXPECT_EQ(View().xCaption, "Energy");  // the refusals changed nothing
  EXPECT_EQ(View().state.view.calibration, (std::vector<double>{0, 1, -1e-4}));
}

// Pointer events are left out of the comparison, since every mouse move reports one. A change that
// repeats the current state tells nothing, and label and calibration changes are never told. A
// four-event Shift+drag gives three region events.
TEST_F(GraphViewEvents, TheSinkHearsOfEachChangeOnceWhoeverMadeIt) {
  ASSERT_TRUE(MakeShown());
  Advise();
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> kinds;
  } cases[] = {
      {"wheel", [&] { Wheel(At(4000), {0, 120}); }, {"view"}},
      {"the same refresh", [&] { Show(std::vector<LONG>(8192, 10), 0, 8191); }, {}},
      {"Home", [&] { Key(Qt::Key_Home); }, {"view"}},
      {"Home again", [&] { Key(Qt::Key_Home); }, {}},
      {"a new range", [&] { Show(std::vector<LONG>(8192, 10), 5, 4000); }, {"view"}},
      {"a region", [&] { m_view->SetRegion(10, 20); }, {"region"}},
      {"the same region", [&] { m_view->SetRegion(20, 10); }, {}},
      {"a label", [&] { m_view->SetRegionLabel(nullptr); }, {}},
      {"a calibration", [&] { m_view->SetCalibration(VARIANT{}, nullptr); }, {}},
      {"Shift+drag", [&] { Drag(At(100), At(200), Qt::ShiftModifier); }, {"region", "region", "region"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_sink.Forget();
    c.change();
    std::vector<std::string> kinds;
    for (const Event& e : m_sink.events)
      if (e.kind != "pointer") kinds.push_back(e.kind);
    EXPECT_EQ(kinds, c.kinds);
  }
  // The span told is the span shown.
  Wheel(At(1000), {0, 120});
  const GraphTestView v = View();
  ASSERT_FALSE(m_sink.Of("view").empty());
  const Event view = m_sink.Of("view").back();
  // The told span is exactly the shown one.
  EXPECT_EQ(view.a, v.xFrom);
  EXPECT_EQ(view.b, v.xTo);
  EXPECT_TRUE(view.on);

  // The pointer: the channel under it and plot 1's counts there; once out, one word of it.
  std::vector<LONG> counts(8192, 10);
  counts[1500] = 777;
  Show(counts, 0, 8191);
  ASSERT_EQ(m_view->ZoomTo(1400, 1600), S_OK);
  m_sink.Forget();
  // The channel is told unrounded, with plot 1's count at channel 1500.
  Mouse(QEvent::MouseMove, At(1500.2));
  Mouse(QEvent::MouseMove, QPointF(1, 1));
  // A second move outside tells nothing more, so only two pointer events are recorded.
  Mouse(QEvent::MouseMove, QPointF(2, 1));
  ASSERT_EQ(m_sink.Of("pointer").size(), 2u);
  EXPECT_TRUE(m_sink.Of("pointer")[0].on);
  EXPECT_NEAR(m_sink.Of("pointer")[0].a, 1500.2, 1e-9);
  EXPECT_EQ(m_sink.Of("pointer")[0].b, 777);
  EXPECT_FALSE(m_sink.Of("pointer")[1].on);
  Mouse(QEvent::MouseMove, At(1450));
  QEvent leave(QEvent::Leave);
  // Moving back in gives event 3 and the Leave event gives event 4, marked outside.
  QCoreApplication::sendEvent(m_window, &leave);
  ASSERT_EQ(m_sink.Of("pointer").size(), 4u);
  EXPECT_FALSE(m_sink.Of("pointer")[3].on);

  // Another sink in its place, then none.
  RecordingSink other;
  ASSERT_EQ(m_view->Advise(&other), S_OK);
  // Advising a new sink releases the old one.
  EXPECT_EQ(m_sink.refs, 1u);
  m_sink.Forget();
  ASSERT_EQ(m_view->ClearRegion(), S_OK);
  EXPECT_TRUE(m_sink.events.empty());
  EXPECT_EQ(other.Of("region").size(), 1u);
  ASSERT_EQ(m_view->Advise(nullptr), S_OK);
  // Advising nothing releases the current sink, and later changes are told to no one.
  EXPECT_EQ(other.refs, 1u);
  ASSERT_EQ(m_view->SetRegion(1, 2), S_OK);
  EXPECT_EQ(other.Of("region").size(), 1u);
}

TEST_F(GraphViewEvents, ChangesFromAnotherThreadAreToldOnTheWindowThread) {
  ASSERT_TRUE(MakeShown());
  Advise();
  std::thread([&] {
    EXPECT_EQ(m_view->ZoomTo(100, 300), S_OK);
    EXPECT_EQ(m_view->SetRegion(150, 160), S_OK);
  }).join();
  // Nothing may be told on the worker thread.
  EXPECT_TRUE(m_sink.events.empty());  // nothing is told on the caller's thread
  QCoreApplication::processEvents();   // the news it queued for the window's thread
  std::vector<std::string> kinds;
  for (const Event& e : m_sink.events) kinds.push_back(e.kind);
  // Sorted, because only which events arrive is checked, not their order.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::string>{"region", "view"}));
  // Every event arrived on this thread, which is the window's.
  for (std::thread::id id : m_sink.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(GraphViewEvents, ASinkMayCallBackFromInsideAnEvent) {
  ASSERT_TRUE(MakeShown());
  Advise();
  // As a container does: a label for each region, and no region narrower than 3.
  m_sink.then = [&](const Event& e) {
    if (e.kind != "region" || !e.on) return;
    if (e.b - e.a < 2) {
      EXPECT_EQ(m_view->SetRegion(static_cast<LONG>(e.a), static_cast<LONG>(e.a) + 2), S_OK);
      return;
    }
    BSTR text = BstrFromUtf8(std::to_string(static_cast<int>(e.b - e.a + 1)).c_str());
    EXPECT_EQ(m_view->SetRegionLabel(text), S_OK);
    SysFreeString(text);
  };
  ASSERT_EQ(m_view->SetRegion(40, 40), S_OK);
  ExpectRegion(true, 40, 42);
  EXPECT_EQ(View().state.view.label, "3");
  // In order and not nested: the narrow region, then the one the sink made of it.
  ASSERT_EQ(m_sink.Of("region").size(), 2u);
  EXPECT_EQ(m_sink.Of("region")[0].b, 40);
  EXPECT_EQ(m_sink.Of("region")[1].b, 42);
}

TEST_F(GraphViewEvents, BadArgumentsAreRefusedWithAReason) {
  ASSERT_TRUE(MakeShown());
  // The internal object is a valid IUnknown but no sink, so Advise refuses it.
  IUnknown* notASink = m_object;  // answers no events interface
  VARIANT_BOOL on = 0;
  LONG first = 0;
  double from = 0;
  const struct {
    std::function<HRESULT()> call;
    HRESULT hr;
    const char* description;
  } cases[] = {
      {[&] { return m_view->Advise(notASink); }, E_INVALIDARG, "Advise takes a sink of view events or nothing."},
      {[&] { return m_view->GetRegion(&on, &first, nullptr); }, E_POINTER,
       "GetRegion needs places for the mark and both ends."},
      {[&] { return m_view->GetView(&from, nullptr, &on); }, E_POINTER,
       "GetView needs places for both ends and the zoom."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.hr) << c.description;
    EXPECT_EQ(TakeErrorDescription(), c.description);
  }
}

}  // namespace
}  // namespace graph_test
