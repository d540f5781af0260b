// Reading a spectrum in the real dialog: the region the operator marks is
// measured on what is shown, in the status bar and at the graph, and stays
// across refreshes; the energy calibration is taken from Tools, refused when
// it is not sound, remembered, saved with the spectrum and read back.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppFixtures.h"
#include "acquisition/Decoder.h"
#include "analysis/RegionStats.h"
#include "app/StatusTexts.h"
#include "platform/ui/FileDialog.h"
#include "spectrum/Spectrum.h"

namespace app_test {
namespace {

// A peak of known shape on a flat ground of 20 counts per channel.
std::vector<std::int32_t> PeakOnGround(int scale) {
  // Channels 100 to 399 get a ground of 20·scale; channels 240 to 260 add scale·(1000 −
  // 4·(c−250)²), which is 1000·scale at 250 and 600·scale at 240 and 260. All other channels stay
  // 0.
  std::vector<std::int32_t> counts(DAQ_CHANNELS, 0);
  for (int c = 100; c < 400; ++c) counts[c] = 20 * scale;
  for (int c = 240; c <= 260; ++c) counts[c] += scale * (1000 - 4 * (c - 250) * (c - 250));
  return counts;
}

// The sizes must match before any coefficient is compared. Each coefficient may differ by at most
// 1e-9, and the failure message names the index.
void ExpectCoefficients(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

// Sends every channel from 0 to DAQ_CHANNELS−1 as a pair, so `counts` must hold at least
// DAQ_CHANNELS entries.
Bytes BlockOf(const std::vector<std::int32_t>& counts) {
  std::vector<std::pair<int, std::int32_t>> pairs;
  for (int i = 0; i < DAQ_CHANNELS; ++i) pairs.push_back({i, counts[i]});
  return DataBlock(pairs);
}

class Reading : public AppTest {
 protected:
  void TearDown() override {
    SetFileDialogInterceptor({});
    AppTest::TearDown();
  }

  static std::string Pane(CTessalyDlg& dialog, UINT id) {
    return static_cast<const char*>(dialog.m_wndStatusBar.GetPaneText(dialog.m_wndStatusBar.CommandToIndex(id)));
  }

  // Read pressed and answered with these counts; the block is plotted.
  void ReadBlock(CTessalyDlg& dialog, PtyLine& line, const std::vector<std::int32_t>& counts, int blocksSoFar) {
    // The counter is made before Read is pressed, so WaitFor(…, 1) counts only this block's
    // WM_DAQ_DATA. `blocksSoFar` only labels the failure message.
    MessageCounter messages(dialog.m_hWnd);
    Click(dialog, IDC_READ);
    // Only the command's length is checked here, not its code.
    ASSERT_EQ(line.ReadCommand().size(), 8u);
    line.Write(BlockOf(counts));
    ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 1)) << "block " << blocksSoFar + 1;
  }

  // Tools > Energy Calibration, with `fill` run inside its modal loop on
  // the box's own widgets.
  static void Calibrate(CTessalyDlg& dialog, const std::function<void(QWidget* box)>& fill) {
    // SendMessage below does not return until the box closes, so `fill` runs from inside the box's
    // modal loop. `fill` must close the box itself, or the test hangs.
    QTimer::singleShot(0, [fill] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      fill(box);
    });
    dialog.SendMessage(WM_COMMAND, ID_TOOLS_CALIBRATION, 0);
  }

  // Finds a child by accessible name rather than by text, and returns the first match or nullptr.
  template <class T>
  static T* Named(QWidget* box, const char* name) {
    for (T* w : box->findChildren<T*>())
      if (w->accessibleName() == QLatin1String(name)) return w;
    return nullptr;
  }

  // Button texts may carry '&' mnemonic marks, which are stripped before comparing. The first
  // matching button is clicked; if none matches, the test fails.
  static void Press(QWidget* box, const char* text) {
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
      if (b->text().remove(QLatin1Char('&')) == QLatin1String(text)) return b->click();
    ADD_FAILURE() << "no button " << text;
  }
};

TEST_F(Reading, TheRegionIsMeasuredOnWhatIsShownAndStaysAcrossRefreshes) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  ReadBlock(dialog, line, PeakOnGround(1), 0);
  // The ends are given high first; the view is expected to report first 230 and last 270.
  dialog.m_graph.GetView().SetRegion(270, 230);  // either order

  // At scale 3 a new block replaces the shown one without the region being set again, which shows
  // that the region survives the refresh and is measured on the new counts.
  for (const int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    if (scale > 1) ReadBlock(dialog, line, PeakOnGround(scale), 1);
    const std::vector<std::int32_t> counts = PeakOnGround(scale);
    const std::optional<RegionStats> stats = MeasureRegion(counts, 230, 270);
    ASSERT_TRUE(stats);
    // The ground is flat, so the net is the peak's own area.
    long long peak = 0;
    // With d = c − 250 running from −10 to 10, the sum is 21·1000 − 4·770 = 17920 per scale. So
    // the net is 17920 at scale 1 and 53760 at scale 3.
    for (int c = 240; c <= 260; ++c) peak += scale * (1000 - 4 * (c - 250) * (c - 250));
    EXPECT_NEAR(stats->net, static_cast<double>(peak), 1e-6);
    // No calibration is set in this test, so the texts are built with an empty EnergyCalibration.
    EXPECT_EQ(Pane(dialog, ID_INDICATOR_REGION), RegionLine(*stats, EnergyCalibration()));
    const GraphTestView graph = Graph(dialog);
    EXPECT_TRUE(graph.state.view.marked);
    EXPECT_EQ(graph.state.view.first, 230);
    EXPECT_EQ(graph.state.view.last, 270);
    EXPECT_EQ(graph.state.view.label, RegionLabel(*stats, EnergyCalibration()));
  }

  // Clearing the region empties both the status pane and the graph label.
  dialog.m_graph.GetView().ClearRegion();
  EXPECT_EQ(Pane(dialog, ID_INDICATOR_REGION), "");
  EXPECT_EQ(Graph(dialog).state.view.label, "");
  Click(dialog, IDC_CLOSE);
}

TEST_F(Reading, ACalibrationFromPairsLabelsTheAxisIsRememberedAndSavedWithTheSpectrum) {
  const std::string file = m_configHome + "/calibrated.spe";
  {
    PtyLine line;
    CTessalyDlg dialog;
    OpenOn(dialog, line);
    ReadBlock(dialog, line, PeakOnGround(1), 0);
    EXPECT_FALSE(Graph(dialog).xCaption.contains("keV"));
    Calibrate(dialog, [](QWidget* box) {
      // The two pairs give a slope of (150.5 − 50.5)/(300 − 100) = 0.5 and an intercept of 50.5 −
      // 0.5·100 = 0.5, which is why {0.5, 0.5} is expected below.
      Named<QPlainTextEdit>(box, "Calibration pairs")->setPlainText("100 50.5\n300 150.5\n");
      Press(box, "Fit");
      const QString shown = Named<QPlainTextEdit>(box, "Fit and residuals")->toPlainText();
      EXPECT_TRUE(shown.contains("0.5")) << shown.toStdString();
      Press(box, "OK");
    });
    EXPECT_TRUE(m_boxes.empty());
    const GraphTestView graph = Graph(dialog);
    ExpectCoefficients(graph.state.view.calibration, {0.5, 0.5});
    EXPECT_TRUE(graph.xCaption.contains("keV")) << graph.xCaption.toStdString();
    // Region 230 to 270 is centred on the peak at channel 250, and 0.5 + 0.5·250 = 125.5 keV.
    dialog.m_graph.GetView().SetRegion(230, 270);
    EXPECT_NE(Pane(dialog, ID_INDICATOR_REGION).find("(125.50 keV)"), std::string::npos)
        << Pane(dialog, ID_INDICATOR_REGION);

    // The Save As box is answered with a .spe path and no filter index is set.
    SetFileDialogInterceptor([file](CFileDialog& box) {
      box.SetPathName(file.c_str());
      return static_cast<int>(IDOK);
    });
    dialog.SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
    Spectrum saved;
    std::string error;
    ASSERT_TRUE(LoadSpectrum(file, &saved, &error)) << error;
    ExpectCoefficients(saved.calibration, {0.5, 0.5});
    Click(dialog, IDC_CLOSE);
    // The main window pointer is cleared before the dialog is destroyed at the end of the block.
    m_app.m_pMainWnd = nullptr;
  }
  // A new window has it again; Remove goes back to channels, and that is
  // remembered too.
  for (const bool remove : {false, true}) {
    CTessalyDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
    m_app.m_pMainWnd = &dialog;
    // On the first pass the calibration remembered from the block above comes back and is then
    // removed. On the second pass, an empty calibration shows that the removal was remembered too.
    ExpectCoefficients(Graph(dialog).state.view.calibration, remove ? std::vector<double>{} : std::vector<double>{0.5, 0.5});
    if (!remove) Calibrate(dialog, [](QWidget* box) { Press(box, "Remove"); });
    EXPECT_TRUE(Graph(dialog).state.view.calibration.empty());
    m_app.m_pMainWnd = nullptr;
  }
}

TEST_F(Reading, AnUnsoundCalibrationIsRefusedWithItsReasonAndTheBoxStaysOpen) {
  // An empty `why` matches any text, so the two coefficient-only cases check only that exactly one
  // box is told and that the box stays open.
  const struct {
    const char* pairs;
    const char* coefficients;
    const char* why;  // words the reason holds
  } cases[] = {
      {"", "", "two or more pairs"},
      {"100 50", "", "two pairs"},
      {"100 50\n100 60", "", "given twice"},
      {"100 50\n200 40", "", "increase"},
      {"100 fifty\n200 100", "", "Line 1"},
      {"", "1", ""},
      {"", "5 -0.5", ""},
  };
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  m_app.m_pMainWnd = &dialog;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pairs) + " / " + c.coefficients);
    m_boxes.clear();
    bool stayedOpen = false;
    Calibrate(dialog, [&](QWidget* box) {
      Named<QPlainTextEdit>(box, "Calibration pairs")->setPlainText(c.pairs);
      Named<QLineEdit>(box, "Calibration coefficients")->setText(c.coefficients);
      Press(box, "OK");
      // The box is still the active modal widget after OK only if OK was refused. Cancel then
      // closes it so that SendMessage returns.
      stayedOpen = QApplication::activeModalWidget() == box;
      Press(box, "Cancel");
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].text.find(c.why), std::string::npos) << m_boxes[0].text;
    // A refused calibration leaves the graph in channels.
    EXPECT_TRUE(Graph(dialog).state.view.calibration.empty());
  }
  m_app.m_pMainWnd = nullptr;
}

TEST_F(Reading, AFileShowsItsOwnCalibrationAndTheInstrumentsBlockTheOperators) {
  const std::string file = m_configHome + "/own.spe";
  Spectrum own;
  own.counts = PeakOnGround(1);
  // The file's own coefficients are shown when it is opened.
  own.calibration = {1.0, 2.0};
  std::string error;
  ASSERT_TRUE(SaveSpectrum(file, own, SpectrumFormat::Spe, &error)) << error;

  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  SetFileDialogInterceptor([file](CFileDialog& box) {
    box.SetPathName(file.c_str());
    return static_cast<int>(IDOK);
  });
  dialog.SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
  EXPECT_EQ(Graph(dialog).state.view.calibration, (std::vector<double>{1.0, 2.0}));
  // The total pane shows the opened file's total, grouped the way the pane groups it.
  EXPECT_EQ(Pane(dialog, ID_INDICATOR_TOTAL), "Total " + GroupedCount(own.Total()));
  ReadBlock(dialog, line, PeakOnGround(2), 0);
  // A block from the instrument replaces the file, and with it the file's calibration.
  EXPECT_TRUE(Graph(dialog).state.view.calibration.empty());
  Click(dialog, IDC_CLOSE);
}

}  // namespace
}  // namespace app_test
