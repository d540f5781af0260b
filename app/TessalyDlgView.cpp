// The main dialog's side of reading a spectrum: the graph tells where the
// pointer is, which region the operator marked and how far the view is
// zoomed; the dialog measures the region on the spectrum shown and labels
// it, and keeps the energy calibration (Tools > Energy Calibration),
// remembered between runs and carried by the files it saves and opens.

#include "app/CalibrationDlg.h"
#include "app/TessalyDlg.h"
#include "analysis/CalibrationText.h"
#include "analysis/RegionStats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

namespace {

constexpr const char* kCalibrationSection = "Calibration";

}  // namespace

void CTessalyDlg::OnPointer(bool inside, double channel, long counts) {
  SetPane(ID_INDICATOR_POINTER, PointerText(inside, channel, counts, m_shownCalibration));
}

void CTessalyDlg::OnRegion(bool marked, long first, long last) {
  m_bRegion = marked;
  m_nRegionFirst = first;
  m_nRegionLast = last;
  RefreshRegion();
}

void CTessalyDlg::OnView(double, double, bool) {}

void CTessalyDlg::RefreshRegion() {
  std::string line, label;
  if (m_bRegion && m_bShowing) {
    if (const std::optional<RegionStats> stats = MeasureRegion(m_shown.counts, static_cast<int>(m_nRegionFirst),
                                                               static_cast<int>(m_nRegionLast))) {
      line = RegionLine(*stats, m_shownCalibration);
      label = RegionLabel(*stats, m_shownCalibration);
    }
  }
  SetPane(ID_INDICATOR_REGION, line);
  if (m_graph.IsAttached()) m_graph.GetView().SetRegionLabel(label.c_str());
}

void CTessalyDlg::OnViewResetZoom() {
  if (m_graph.IsAttached()) m_graph.GetView().ResetZoom();
}

void CTessalyDlg::OnViewClearRegion() {
  if (m_graph.IsAttached()) m_graph.GetView().ClearRegion();
}

// The remembered calibration, when it is still a sound one.
void CTessalyDlg::LoadCalibration() {
  const CString text = AfxGetApp()->GetProfileString(kCalibrationSection, "Coefficients", "");
  std::string why;
  EnergyCalibration calibration;
  if (!text.IsEmpty() && ParseCalibration(static_cast<const char*>(text), DAQ_CHANNELS, &calibration, &why))
    m_calibration = calibration;
  ShowCalibration(m_calibration);
}

void CTessalyDlg::ShowCalibration(const EnergyCalibration& calibration) {
  m_shownCalibration = calibration;
  if (m_bShowing) m_shown.calibration = calibration.Coefficients();
  if (m_graph.IsAttached()) {
    if (calibration.IsSet())
      m_graph.GetView().SetCalibration(calibration.Coefficients(), "keV");
    else
      m_graph.GetView().ClearCalibration();
  }
  RefreshRegion();
}

void CTessalyDlg::OnToolsCalibration() {
  CCalibrationDlg dialog(this);
  CWinApp* app = AfxGetApp();
  dialog.m_strPairs = app->GetProfileString(kCalibrationSection, "Pairs", "");
  dialog.m_strCoefficients = CoefficientsText(m_shownCalibration.Coefficients()).c_str();
  if (m_shownCalibration.IsSet()) dialog.m_strResult = DescribeCalibration(m_shownCalibration).c_str();
  if (dialog.DoModal() != IDOK) return;
  m_calibration = dialog.m_calibration;
  app->WriteProfileString(kCalibrationSection, "Pairs", dialog.m_strPairs);
  app->WriteProfileString(kCalibrationSection, "Coefficients",
                          m_calibration.IsSet() ? CoefficientsText(m_calibration.Coefficients()).c_str() : nullptr);
  ShowCalibration(m_calibration);
}
