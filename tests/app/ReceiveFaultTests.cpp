// What the plot shows must be what the instrument sent. The instrument here
// is the test's own, on a real line: it cuts its answers short, pauses
// between their pieces, garbles them, and answers while the operator presses
// Close, Open, Read and Clear. The plot is checked channel by channel.
#include <QEventLoop>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "AppFixtures.h"
#include "acquisition/Decoder.h"

namespace app_test {
namespace {

using namespace std::chrono_literals;
using Counts = std::vector<std::int32_t>;  // one per channel

// A block in which every channel holds a count of its own, so that a part
// shifted, torn or zeroed shows.
Counts Distinct(int seed) {
  Counts counts(DAQ_CHANNELS);
  for (int i = 0; i < DAQ_CHANNELS; ++i) counts[i] = seed * 100000 + i + 1;
  return counts;
}

// A block whose only counts are in [first, last].
Counts Peak(int first, int last) {
  Counts counts(DAQ_CHANNELS, 0);
  for (int i = first; i <= last; ++i) counts[i] = i;
  return counts;
}

Bytes BlockOf(const Counts& counts) {
  std::vector<std::pair<int, std::int32_t>> pairs;
  for (int i = 0; i < DAQ_CHANNELS; ++i) pairs.push_back({i, counts[i]});
  return DataBlock(pairs);
}

Bytes Slice(const Bytes& all, std::size_t from, std::size_t to) {
  return Bytes(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(std::min(to, all.size())));
}

// The decoder asks for the block area when it starts on a payload: the
// dialog tells the test, so that the test can act while a block is half
// received.
class WatchedDlg : public CTessalyDlg {
 public:
  // The reader may still ask for the block area (a Clear carried out after
  // the last block): it is stopped while this part of the dialog lives.
  ~WatchedDlg() override { m_port.Close(); }

  std::int32_t* BlockArea() override {
    {
      std::lock_guard guard(m_lock);
      ++m_nAsks;
    }
    m_asked.notify_all();
    return CTessalyDlg::BlockArea();
  }
  int Asks() {
    std::lock_guard guard(m_lock);
    return m_nAsks;
  }
  // True once the block area has been asked for more than `asks` times.
  bool WaitForAsksAbove(int asks) {
    std::unique_lock guard(m_lock);
    return m_asked.wait_for(guard, 10s, [&] { return m_nAsks > asks; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_asked;
  int m_nAsks = 0;
};

class ReceiveFaults : public AppTest {
 protected:
  // Counts the plot's channels that differ from `counts`.
  void ExpectPlotted(CTessalyDlg& dialog, const Counts& counts) {
    const GraphTestView graph = Graph(dialog);
    const std::vector<GraphPoint>& points = graph.state.plots.at(0).points;
    ASSERT_EQ(points.size(), static_cast<std::size_t>(DAQ_CHANNELS));
    int wrong = 0, first = -1;
    for (int i = 0; i < DAQ_CHANNELS; ++i) {
      if (points[i].x == i && points[i].y == counts[i]) continue;
      if (wrong++ == 0) first = i;
    }
    EXPECT_EQ(wrong, 0) << "channels wrong, the first is " << first << ": " << points[first].y << " for "
                        << counts[first];
  }

  // Waits in an event loop until `count` boxes have been asked for.
  bool WaitForBoxes(std::size_t count) {
    QEventLoop loop;
    SetMessageBoxInterceptor([this, &loop](const CString& text, UINT type) {
      m_boxes.push_back({static_cast<const char*>(text), type, GetCurrentThreadId()});
      loop.quit();
      return IDOK;
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(10000);
    while (m_boxes.size() < count && guard.isActive()) loop.exec();
    SetMessageBoxInterceptor([this](const CString& text, UINT type) {
      m_boxes.push_back({static_cast<const char*>(text), type, GetCurrentThreadId()});
      return IDOK;
    });
    return m_boxes.size() >= count;
  }

  // The instrument says nothing for longer than the quiet gap of the line
  // (a second at the line's 9600 Bd); the window thread serves meanwhile.
  static void FallQuiet() { QTest::qWait(static_cast<int>(QuietGapMilliseconds(9600)) + 500); }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const ui_test::BoxRecord& box : m_boxes) texts.push_back(box.text);
    return texts;
  }
};

// Close while a block arrives, then Open: the rest of that block was
// flushed with the line's queues, so the next Read's block must be taken
// from its header, not as the rest of the old one.
TEST_F(ReceiveFaults, CloseAndOpenWhileABlockArrivesStartAFreshAnswer) {
  PtyLine line;
  WatchedDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  const int asks = dialog.Asks();
  line.Write(Slice(BlockOf(Distinct(1)), 0, 4 + 4000));
  ASSERT_TRUE(dialog.WaitForAsksAbove(asks)) << "the block's payload is being received";
  Click(dialog, IDC_CLOSE);
  Click(dialog, IDC_OPEN);
  Click(dialog, IDC_READ);
  EXPECT_EQ(line.ReadCommand(), Scalar(DAQ_CMD_READ, 0));
  const Counts second = Distinct(2);
  line.Write(BlockOf(second));
  line.Write(Scalar(DAQ_RSP_QUERY, 77));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_VALUE, 1));
  EXPECT_EQ(Text(dialog, IDC_VALUE), "77");
  ExpectPlotted(dialog, second);
  EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text;
}

// An answer that stops half way, or a burst of bytes out of step, is told
// once; after the line has been quiet, the next answers are read whole.
TEST_F(ReceiveFaults, TheStreamRecoversAfterABrokenAnswer) {
  std::string banner;
  while (banner.size() < 400) banner += "\r\nself test passed, firmware 2.1, channels 8192";
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"a block cut short", Slice(BlockOf(Distinct(3)), 0, 4 + 1000), {kIncompleteAnswerText}},
      {"a banner of text", Bytes(banner.begin(), banner.end()), {"Unknow command", kOutOfStepText}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_boxes.clear();
    PtyLine line;
    WatchedDlg dialog;
    OpenOn(dialog, line);
    MessageCounter messages(dialog.m_hWnd);
    const int asks = dialog.Asks();
    line.Write(c.bytes);
    if (c.told.size() == 2)
      ASSERT_TRUE(WaitForBoxes(2));
    else
      ASSERT_TRUE(dialog.WaitForAsksAbove(asks));
    FallQuiet();
    Click(dialog, IDC_READ);
    EXPECT_EQ(line.ReadCommand(), Scalar(DAQ_CMD_READ, 0));
    const Counts block = Distinct(4);
    // From a thread of its own: the reader asks the window thread for a box
    // before it takes these bytes, and the line holds only so many.
    std::thread instrument([&] {
      line.Write(BlockOf(block));
      line.Write(Scalar(DAQ_RSP_QUERY, -12));
    });
    const bool shown = messages.WaitFor(WM_DAQ_VALUE, 1);
    instrument.join();
    ASSERT_TRUE(shown);
    EXPECT_EQ(Text(dialog, IDC_VALUE), "-12");
    ExpectPlotted(dialog, block);
    EXPECT_EQ(BoxTexts(), c.told);
  }
}

// A slow line hands an answer over in pieces with short pauses between them:
// each answer is still read whole, and nothing is told.
TEST_F(ReceiveFaults, ASlowLineInPiecesDecodesWhole) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  Click(dialog, IDC_READ);
  EXPECT_EQ(line.ReadCommand(), Scalar(DAQ_CMD_READ, 0));
  const Counts block = Distinct(5);
  Bytes slow = BlockOf(block);
  const Bytes value = Scalar(DAQ_RSP_QUERY, 31);
  const Bytes shortBlock = ShortBlock({{3, 200}, {7, 1}});
  // The instrument's side writes on a thread of its own, so that the
  // window thread serves the reader meanwhile: the block in pieces of 2 KB,
  // the value and the short block a byte at a time, 30 ms apart.
  std::thread instrument([&] {
    std::vector<std::pair<Bytes, std::size_t>> parts = {{slow, 2048}, {value, 1}, {shortBlock, 1}};
    for (const auto& [bytes, piece] : parts) {
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        line.Write(Slice(bytes, at, at + piece));
        std::this_thread::sleep_for(30ms);  // the line's own pace, not a wait for the program
      }
    }
  });
  const bool valueShown = messages.WaitFor(WM_DAQ_VALUE, 1);
  const bool blocksShown = valueShown && messages.WaitFor(WM_DAQ_DATA, 1);
  if (blocksShown) ExpectPlotted(dialog, block);
  const bool shortShown = blocksShown && messages.WaitFor(WM_DAQ_DATA, 2);
  instrument.join();
  ASSERT_TRUE(valueShown && blocksShown && shortShown);
  EXPECT_EQ(Text(dialog, IDC_VALUE), "31");
  Counts expected(DAQ_CHANNELS, 0);
  expected[3] = 200;
  expected[7] = 1;
  ExpectPlotted(dialog, expected);
  EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text;
}

// Clear pressed while a block arrives: the block is the reader's until it
// has been plotted, and is plotted as the instrument sent it.
TEST_F(ReceiveFaults, ClearWhileABlockArrivesLeavesItWhole) {
  PtyLine line;
  WatchedDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  const Counts block = Distinct(6);
  const Bytes bytes = BlockOf(block);
  const int asks = dialog.Asks();
  line.Write(Slice(bytes, 0, 4 + 16000));
  ASSERT_TRUE(dialog.WaitForAsksAbove(asks));
  Click(dialog, IDC_CLEAR);
  EXPECT_EQ(line.ReadCommand(), Scalar(DAQ_CMD_CLEAR, 0));
  line.Write(Slice(bytes, 4 + 16000, bytes.size()));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 1));
  ExpectPlotted(dialog, block);
}

// Read pressed while a block the instrument sent unasked is arriving: that
// block extends the range as it stood, and the Read's own answer gets a
// range of its own.
TEST_F(ReceiveFaults, ReadWhileABlockArrivesEmptiesTheRangeForItsOwnAnswer) {
  PtyLine line;
  WatchedDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  const auto range = [&] {
    const GraphTestView graph = Graph(dialog);
    const GraphAxisState& x = graph.state.axes.at(0);
    return std::pair<double, double>(x.minimum, x.maximum);
  };
  Click(dialog, IDC_READ);
  line.Write(BlockOf(Peak(100, 200)));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 1));
  EXPECT_EQ(range(), (std::pair<double, double>(95, 205)));

  const Bytes unasked = BlockOf(Peak(300, 400));
  const int asks = dialog.Asks();
  line.Write(Slice(unasked, 0, 4 + 2000));
  ASSERT_TRUE(dialog.WaitForAsksAbove(asks));
  Click(dialog, IDC_READ);
  line.Write(Slice(unasked, 4 + 2000, unasked.size()));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 2));
  EXPECT_EQ(range(), (std::pair<double, double>(90, 405)));

  line.Write(BlockOf(Peak(500, 600)));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 3));
  EXPECT_EQ(range(), (std::pair<double, double>(495, 605)));
}

// The value text is the dialog's field: values keep arriving while the
// operator presses Start, whose data exchange reads the fields. Only the
// window thread writes it (the thread sanitizer watches this).
TEST_F(ReceiveFaults, ValuesArrivingWhileTheOperatorStartsAreShownInOrder) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  constexpr int kValues = 200;
  std::thread instrument([&] {
    for (int i = 1; i <= kValues; ++i) line.Write(Scalar(DAQ_RSP_QUERY, i));
  });
  Type(dialog, IDC_PRESET, "7");
  for (int i = 0; i < kValues; ++i) {
    Click(dialog, IDC_START);
    QApplication::processEvents();
  }
  instrument.join();
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_VALUE, kValues));
  EXPECT_EQ(Text(dialog, IDC_VALUE), QString::number(kValues));
  EXPECT_EQ(std::string(static_cast<const char*>(dialog.m_strValue)), std::to_string(kValues));
  EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
}  // namespace app_test
