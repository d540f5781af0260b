// The main dialog's spectrum files: Save Spectrum As saves what the graph
// shows, Open Spectrum shows a saved one as a block is shown (the same
// narrowing, the same log switch), and the recent files and the last folder
// are remembered between runs.
#include <algorithm>
#include <ctime>

#include "app/AboutDlg.h"
#include "app/TessalyDlg.h"
#include "graph/GcAxes.h"
#include "graph/GcAxis.h"
#include "graph/GcPlot.h"
#include "graph/GcPlots.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

namespace {

// Holds the "LastFolder" and "SaveFormat" values; the recent paths live under their own section
// below.
constexpr const char* kSettings = "Settings";
constexpr const char* kRecentSection = "Recent File List";
// The filter order must match kSaveFormats and kSaveExtensions, since the dialog's one-based
// nFilterIndex picks from both with index - 1.
constexpr const char* kSaveFilter = "IAEA SPE (*.spe)|*.spe|N42 (*.n42)|*.n42|CSV (*.csv)|*.csv||";
constexpr const char* kOpenFilter =
    "Spectrum files (*.spe;*.n42;*.xml;*.csv;*.txt)|*.spe;*.n42;*.xml;*.csv;*.txt|All files (*)|*||";
constexpr SpectrumFormat kSaveFormats[] = {SpectrumFormat::Spe, SpectrumFormat::N42, SpectrumFormat::Csv};
constexpr const char* kSaveExtensions[] = {"spe", "n42", "csv"};

// Turns a zero-based slot into a one-based profile key, e.g. 0 gives "File1".
CString RecentEntry(int index) {
  CString entry;
  entry.Format("File%d", index + 1);
  return entry;
}

// Keeps the text before the last '/', e.g. "/data/a.spe" gives "/data" and "/a.spe" gives "/"; a
// path without a slash gives an empty folder, which the file dialogs then leave unset.
CString FolderOf(const CString& path) {
  const std::string text(static_cast<const char*>(path));
  const std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? CString() : CString(text.substr(0, slash == 0 ? 1 : slash).c_str());
}

// The text after the last '/', or the whole path when it has none; used only for the caption.
CString FileNameOf(const CString& path) {
  const std::string text(static_cast<const char*>(path));
  const std::size_t slash = text.rfind('/');
  return CString((slash == std::string::npos ? text : text.substr(slash + 1)).c_str());
}

// The first channel and the last that hold anything, with the margin a
// block gets, and never wider than the spectrum can show.
std::pair<int, int> OccupiedRange(const std::vector<std::int32_t>& counts) {
  // With occupied channels 100..200, the range is 100 - kMargin to 200 + kMargin, so the outermost
  // counts are not drawn on the frame.
  constexpr int kMargin = CTessalyDlg::kRangeMargin;
  const int channels = static_cast<int>(counts.size());
  int first = channels, last = 0;
  for (int i = 0; i < channels; ++i) {
    if (counts[i] == 0) continue;
    first = std::min(first, i);
    last = std::max(last, i);
  }
  return {std::max(first - kMargin, -kMargin), std::min(last + kMargin, channels - 1 + kMargin)};
}

}  // namespace

// The block now in the graph becomes what Save As writes, with the times the measurement gave for
// it.
void CTessalyDlg::KeepShownBlock() {
  m_shown = {};
  m_shown.counts.resize(static_cast<std::size_t>(m_points.GetSize()));
  for (INT_PTR i = 0; i < m_points.GetSize(); ++i) m_shown.counts[static_cast<std::size_t>(i)] = m_points.GetAt(i).y;
  const CMeasurement::Times times = m_measurement.BlockArrived();
  m_shown.startTime = times.start;
  m_shown.realTime = times.realTime;
  m_shown.preset = times.preset;
  m_shown.title = "Tessaly";
  m_shown.port = static_cast<const char*>(m_strPort);
  m_bShowing = true;
  // A caption naming a file would be wrong once an instrument block replaces it, so it goes back
  // to the plain title.
  if (m_bCaptionNamesFile) NameShownFile(CString());
}

void CTessalyDlg::NameShownFile(const CString& path) {
  // UpdateStatus reads this flag to show the file's real time and preset instead of the
  // instrument's.
  m_bCaptionNamesFile = !path.IsEmpty();
  if (path.IsEmpty()) {
    SetWindowText("Tessaly");
  } else {
    CString caption;
    caption.Format("%s - Tessaly", static_cast<const char*>(FileNameOf(path)));
    SetWindowText(caption);
  }
}

void CTessalyDlg::ShowSpectrum(const Spectrum& spectrum) {
  // The points are built whole and only then replace m_pFilePoints, so the previous set is
  // released once the new one is ready.
  auto points = std::make_unique<CXYPointSet>();
  for (std::size_t i = 0; i < spectrum.counts.size(); ++i) points->SetPoint(static_cast<std::int32_t>(i), spectrum.counts[i]);
  m_pFilePoints = std::move(points);
  m_shown = spectrum;
  m_bShowing = true;
  // Plots are numbered from 1; with no plot the spectrum is still kept for saving and region
  // statistics, just not drawn.
  if (m_graph.GetPlots().Count() >= 1) {
    m_graph.GetPlots().Item(1).PlotPoints(m_pFilePoints->GetMatrix());
    const auto [first, last] = OccupiedRange(spectrum.counts);
    m_graph.GetAxes().Item(1).SetRange(static_cast<double>(first), static_cast<double>(last));
  }
  // The file's own calibration when it holds a sound one; else the operator's.
  EnergyCalibration own;
  std::string why;
  // The check takes the channel count, so coefficients that fail it for this spectrum fall back to
  // the operator's calibration.
  const bool sound = EnergyCalibration::FromCoefficients(spectrum.calibration, static_cast<int>(spectrum.counts.size()), &own, &why);
  ShowCalibration(sound ? own : m_calibration);
  // False clears the count rate, since a file's total says nothing about the instrument's run.
  NoteShownTotal(false);
  UpdateStatus();
}

BOOL CTessalyDlg::OpenSpectrumFile(const CString& path) {
  Spectrum spectrum;
  std::string error;
  // On failure nothing is changed: not the shown spectrum, the caption or the recent list.
  if (!LoadSpectrum(static_cast<const char*>(path), &spectrum, &error)) {
    AfxMessageBox(error.c_str(), MB_OK | MB_ICONHAND);
    return FALSE;  // the graph stays as it was
  }
  ShowSpectrum(spectrum);
  NameShownFile(path);
  // Only a file that loaded goes to the recent list and sets the last folder.
  RememberFile(path);
  return TRUE;
}

void CTessalyDlg::OnFileOpen() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kOpenFilter, this);
  const CString folder = AfxGetApp()->GetProfileString(kSettings, "LastFolder", "");
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  OpenSpectrumFile(dialog.GetPathName());
}

void CTessalyDlg::OnFileSaveAs() {
  if (!m_bShowing) {
    AfxMessageBox("There is no spectrum to save yet", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CWinApp* app = AfxGetApp();
  // A profile value outside 1..3 is clamped, so it can still index the two arrays.
  const int last = std::clamp(static_cast<int>(app->GetProfileInt(kSettings, "SaveFormat", 1)), 1, 3);
  char name[64];
  // The suggested name comes from the spectrum's start time, or the current time when it has none.
  const std::time_t when = m_shown.startTime.value_or(std::time(nullptr));
  std::tm local{};
  localtime_r(&when, &local);
  std::strftime(name, sizeof name, "spectrum-%Y%m%d-%H%M%S", &local);
  CFileDialog dialog(FALSE, kSaveExtensions[last - 1], name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter, this);
  const CString folder = app->GetProfileString(kSettings, "LastFolder", "");
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
  // Preselects the filter used at the last successful save.
  dialog.m_ofn.nFilterIndex = static_cast<DWORD>(last);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  // The extension decides; a name without a known one takes the filter's.
  const int index = std::clamp(static_cast<int>(dialog.m_ofn.nFilterIndex), 1, 3);
  // An extension the loader knows wins over the filter: a name ending ".n42" is saved as N42 even
  // with the CSV filter chosen.
  const SpectrumFormat format = FormatOfPath(static_cast<const char*>(path)).value_or(kSaveFormats[index - 1]);
  std::string error;
  if (!SaveSpectrum(static_cast<const char*>(path), m_shown, format, &error)) {
    AfxMessageBox(error.c_str(), MB_OK | MB_ICONHAND);
    return;
  }
  // Stored only after a successful save, so a failed format is not suggested again.
  app->WriteProfileInt(kSettings, "SaveFormat", index);
  RememberFile(path);
}

void CTessalyDlg::OnRecentFile(UINT id) {
  // The offset from the first recent-file command gives the zero-based slot that RecentEntry turns
  // into its key.
  const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
  const CString path = AfxGetApp()->GetProfileString(kRecentSection, RecentEntry(index), "");
  // An empty slot opens nothing.
  if (!path.IsEmpty()) OpenSpectrumFile(path);
}

void CTessalyDlg::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

// Closing by WM_CLOSE sends Exit through the same handling as the window's close button.
void CTessalyDlg::OnAppExit() { SendMessage(WM_CLOSE); }

// The file goes to the top of the recent list, and its folder is where the
// next file dialog starts.
void CTessalyDlg::RememberFile(const CString& path) {
  CWinApp* app = AfxGetApp();
  // The new path goes first and its older copies are skipped: with A, B, C stored, opening B gives
  // B, A, C.
  std::vector<CString> recent{path};
  for (int i = 0; i < kRecentFiles; ++i) {
    const CString entry = app->GetProfileString(kRecentSection, RecentEntry(i), "");
    if (!entry.IsEmpty() && entry != path) recent.push_back(entry);
  }
  // Cuts the list to kRecentFiles after the new path was added.
  recent.resize(std::min<std::size_t>(recent.size(), kRecentFiles));
  for (int i = 0; i < kRecentFiles; ++i)
    app->WriteProfileString(kRecentSection, RecentEntry(i), i < static_cast<int>(recent.size()) ? static_cast<LPCTSTR>(recent[i]) : nullptr);
  app->WriteProfileString(kSettings, "LastFolder", FolderOf(path));
  RebuildRecentFiles();
}

void CTessalyDlg::RebuildRecentFiles() {
  CMenu* bar = GetMenu();
  CMenu* file = bar ? bar->GetSubMenu(0) : nullptr;
  if (!file) return;
  // Removes every recent item, including the grey placeholder, which shares the first slot's
  // command id.
  for (int i = 0; i < kRecentFiles; ++i) file->DeleteMenu(ID_FILE_MRU_FILE1 + i, MF_BYCOMMAND);
  constexpr UINT kFirstPlace = 3;  // after Open, Save As and the separator
  UINT place = kFirstPlace;
  for (int i = 0; i < kRecentFiles; ++i) {
    const CString path = AfxGetApp()->GetProfileString(kRecentSection, RecentEntry(i), "");
    if (path.IsEmpty()) continue;
    // "&1 " makes the digit the menu accelerator; each '&' in the path is doubled so it shows as
    // written.
    std::string text = "&";
    text.append(std::to_string(i + 1)).append(" ");
    for (const char c : std::string(static_cast<const char*>(path))) text.append(c == '&' ? "&&" : std::string(1, c));
    // The command id follows the slot, not the menu position, so OnRecentFile reads the same key
    // even when earlier slots are empty.
    file->InsertMenu(place++, MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1 + i, text.c_str());
  }
  // With no recent files, a greyed "Recent File" item keeps the place in the menu.
  if (place == kFirstPlace) {
    file->InsertMenu(place, MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1, "Recent File");
    file->EnableMenuItem(ID_FILE_MRU_FILE1, MF_BYCOMMAND | MF_GRAYED);
  }
  DrawMenuBar();
}
