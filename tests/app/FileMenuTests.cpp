// The File menu through the real dialog: Save Spectrum As saves what the
// graph shows, Open Spectrum shows it again as a block is shown, a bad file
// changes nothing, and the recent files and the run's times are kept.
#include <QTest>
#include <filesystem>
#include <fstream>

#include "AppFixtures.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "spectrum/Spectrum.h"

namespace app_test {
namespace {

namespace fs = std::filesystem;

class FileMenu : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    char folder[] = "/tmp/tessaly-files-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
  }
  void TearDown() override {
    SetFileDialogInterceptor({});
    fs::remove_all(m_folder);
    AppTest::TearDown();
  }

  // The next file box is answered with this path (and filter), or cancelled.
  void AnswerFileBox(const std::string& path, DWORD filter = 1) {
    SetFileDialogInterceptor([this, path, filter](CFileDialog& box) {
      ++m_fileBoxes;
      if (path.empty()) return static_cast<int>(IDCANCEL);
      box.SetPathName(path.c_str());
      box.m_ofn.nFilterIndex = filter;
      return static_cast<int>(IDOK);
    });
  }

  static std::vector<std::int32_t> Plotted(CTessalyDlg& dialog) {
    const GraphTestView graph = Graph(dialog);
    std::vector<std::int32_t> counts;
    for (const GraphPoint& p : graph.state.plots.at(0).points) counts.push_back(static_cast<std::int32_t>(p.y));
    return counts;
  }

  static QString Caption(CTessalyDlg& dialog) { return WidgetOfWindow(dialog.m_hWnd)->windowTitle(); }

  // Reads a block from the line as the Read button does.
  static void ReadBlock(CTessalyDlg& dialog, PtyLine& line, MessageCounter& messages, int seen,
                        const std::vector<std::pair<int, std::int32_t>>& counts) {
    Click(dialog, IDC_READ);
    EXPECT_EQ(line.ReadCommand(), Scalar(DAQ_CMD_READ, 0));
    line.Write(DataBlock(counts));
    ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, seen));
  }

  std::string m_folder;
  int m_fileBoxes = 0;
};

std::vector<std::pair<int, std::int32_t>> Spiky() {
  return {{0, 3}, {100, 7}, {101, 2147483647}, {4000, 12}, {8191, 1}};
}

TEST_F(FileMenu, SavedInEachFormatAndOpenedAgainTheGraphShowsTheSamePoints) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  int blocks = 0;
  ReadBlock(dialog, line, messages, ++blocks, Spiky());
  const std::vector<std::int32_t> saved = Plotted(dialog);
  const std::pair<const char*, DWORD> formats[] = {{"run.spe", 1}, {"run.n42", 2}, {"run.csv", 3}};
  for (auto [name, filter] : formats) {
    SCOPED_TRACE(name);
    const std::string path = m_folder + "/" + name;
    AnswerFileBox(path, filter);
    dialog.SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
    ASSERT_TRUE(m_boxes.empty()) << m_boxes.front().text;
    ASSERT_TRUE(fs::exists(path));
  }
  for (auto [name, filter] : formats) {
    SCOPED_TRACE(name);
    ReadBlock(dialog, line, messages, ++blocks, {{50, 1}});  // the graph shows something else now
    const std::string path = m_folder + "/" + name;
    AnswerFileBox(path);
    dialog.SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_TRUE(m_boxes.empty()) << m_boxes.front().text;
    EXPECT_EQ(Plotted(dialog), saved);
    const GraphAxisState x = Graph(dialog).state.axes.at(0);
    EXPECT_EQ(x.minimum, -5);
    EXPECT_EQ(x.maximum, 8196);
    EXPECT_EQ(Caption(dialog), QString(name) + " - Tessaly");
  }
  // The next block from the instrument takes the graph and the caption back.
  ReadBlock(dialog, line, messages, ++blocks, {{50, 1}});
  EXPECT_EQ(Caption(dialog), "Tessaly");
}

TEST_F(FileMenu, ABadFileIsToldAndLeavesTheGraphAsItWas) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  ReadBlock(dialog, line, messages, 1, Spiky());
  const std::vector<std::int32_t> before = Plotted(dialog);
  const std::string path = m_folder + "/broken.spe";
  std::ofstream(path) << "$SPEC_ID:\nnot much\n$DATA:\n0 8191\n1\n2\n";  // cut short
  AnswerFileBox(path);
  dialog.SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].text.find(path), std::string::npos) << m_boxes[0].text;
  EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONHAND);
  EXPECT_EQ(Plotted(dialog), before);
  EXPECT_EQ(Caption(dialog), "Tessaly");
  // A save that cannot be done says why and leaves what was there.
  m_boxes.clear();
  fs::create_directory(m_folder + "/taken.csv");
  AnswerFileBox(m_folder + "/taken.csv", 3);
  dialog.SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].text.find("taken.csv"), std::string::npos) << m_boxes[0].text;
  EXPECT_TRUE(fs::is_directory(m_folder + "/taken.csv"));
}

TEST_F(FileMenu, NothingShownYetIsToldAndACancelledBoxDoesNothing) {
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  AnswerFileBox("");
  dialog.SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_fileBoxes, 0) << "no box for a spectrum there is not";
  m_boxes.clear();
  dialog.SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
  EXPECT_EQ(m_fileBoxes, 1);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(Caption(dialog), "Tessaly");
}

// The run's times come from the instrument: counting starts when it
// acknowledges Start and ends at "End DAQ". No live time is claimed.
TEST_F(FileMenu, ASavedRunKeepsItsStartItsRealTimeAndItsPreset) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  const std::time_t before = std::time(nullptr);
  Type(dialog, IDC_PRESET, "5000");
  Click(dialog, IDC_START);
  EXPECT_EQ(line.ReadCommand(), Scalar(DAQ_CMD_START, 5000));
  line.Write(Scalar(DAQ_RSP_START, 0));
  line.Write(Scalar(DAQ_RSP_END, 0));
  line.Write(Scalar(DAQ_RSP_QUERY, 5000));  // handed over after both: the run has ended
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_VALUE, 1));
  ReadBlock(dialog, line, messages, 1, Spiky());
  const std::string path = m_folder + "/run.n42";
  AnswerFileBox(path, 2);
  dialog.SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "End DAQ");
  Spectrum spectrum;
  std::string error;
  ASSERT_TRUE(LoadSpectrum(path, &spectrum, &error)) << error;
  ASSERT_TRUE(spectrum.startTime.has_value());
  EXPECT_GE(*spectrum.startTime, before);
  EXPECT_LE(*spectrum.startTime, std::time(nullptr));
  ASSERT_TRUE(spectrum.realTime.has_value());
  EXPECT_GE(*spectrum.realTime, 0.0);
  EXPECT_FALSE(spectrum.liveTime.has_value());
  EXPECT_EQ(spectrum.preset, 5000);
  EXPECT_EQ(spectrum.counts.at(101), 2147483647);
  // A block read with no run known claims no times.
  ReadBlock(dialog, line, messages, 2, Spiky());
  dialog.m_measurement.Forget();
  ReadBlock(dialog, line, messages, 3, Spiky());
  const std::string unknown = m_folder + "/unknown.spe";
  AnswerFileBox(unknown, 1);
  dialog.SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
  Spectrum plain;
  ASSERT_TRUE(LoadSpectrum(unknown, &plain, &error)) << error;
  EXPECT_FALSE(plain.startTime.has_value());
  EXPECT_FALSE(plain.liveTime.has_value());
}

// The files opened and saved are offered again under File, newest first,
// and a file named on the command line is shown at start.
TEST_F(FileMenu, RecentFilesAreOfferedAndAFileGivenAtStartIsShown) {
  Spectrum spectrum;
  spectrum.counts.assign(DAQ_CHANNELS, 0);
  spectrum.counts[10] = 4;
  std::string error;
  const std::string first = m_folder + "/first.csv", second = m_folder + "/second.spe";
  ASSERT_TRUE(SaveSpectrum(first, spectrum, SpectrumFormat::Csv, &error)) << error;
  spectrum.counts[20] = 9;
  ASSERT_TRUE(SaveSpectrum(second, spectrum, SpectrumFormat::Spe, &error)) << error;
  {
    CTessalyDlg dialog;
    dialog.m_strOpenAtStart = first;
    ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
    EXPECT_EQ(Plotted(dialog).at(10), 4);
    EXPECT_EQ(Caption(dialog), "first.csv - Tessaly");
    AnswerFileBox(second);
    dialog.SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    EXPECT_EQ(Plotted(dialog).at(20), 9);
  }
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  CMenu* file = dialog.GetMenu()->GetSubMenu(0);
  CString text;
  file->GetMenuString(ID_FILE_MRU_FILE1, text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(static_cast<const char*>(text)), "&1 " + second);
  file->GetMenuString(ID_FILE_MRU_FILE1 + 1, text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(static_cast<const char*>(text)), "&2 " + first);
  dialog.SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1, 0);
  EXPECT_EQ(Caption(dialog), "first.csv - Tessaly");
  EXPECT_EQ(Plotted(dialog).at(20), 0);
  EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
}  // namespace app_test
