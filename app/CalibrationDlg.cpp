/*
 * Backs the calibration dialog: DoDataExchange moves the three edit fields to and from the CString
 * members, and both Fit and OK go through Calibrate, which prefers the pairs field and falls back
 * to the coefficients. Fit writes the result or the reason into the result field. OK keeps the
 * calibration in m_calibration and closes only when Calibrate succeeds; otherwise it shows why and
 * stays open. Remove closes with an empty calibration.
 */
#include "app/CalibrationDlg.h"

#include <cstdio>
#include <string>
#include <vector>

#include "acquisition/DaqProtocol.h"
#include "analysis/CalibrationText.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

BEGIN_MESSAGE_MAP(CCalibrationDlg, CDialog)
  ON_BN_CLICKED(IDC_CAL_FIT, &CCalibrationDlg::OnFit)
  ON_BN_CLICKED(IDC_CAL_REMOVE, &CCalibrationDlg::OnRemove)
END_MESSAGE_MAP()

namespace {

bool Blank(const CString& text) {
  for (const char c : std::string(static_cast<const char*>(text)))
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The multi-line fields end their lines as the window layer gives them.
std::string Lines(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

}  // namespace

void CCalibrationDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_CAL_PAIRS, m_strPairs);
  DDX_Text(dx, IDC_CAL_COEFFICIENTS, m_strCoefficients);
  DDX_Text(dx, IDC_CAL_RESULT, m_strResult);
}

bool CCalibrationDlg::Calibrate(EnergyCalibration* calibration, std::string* why) {
  // Pairs win when both fields hold text, so typed coefficients are ignored while any pair line
  // remains.
  if (!Blank(m_strPairs)) {
    std::vector<CalibrationPair> pairs;
    if (!ParseCalibrationPairs(static_cast<const char*>(m_strPairs), &pairs, why)) return false;
    CalibrationFit fit;
    // Three or more pairs are fitted as a quadratic and two as the exact line, checked over
    // DAQ_CHANNELS channels.
    if (!FitCalibration(pairs, pairs.size() >= 3 ? 2 : 1, DAQ_CHANNELS, &fit, why)) return false;
    *calibration = fit.calibration;
    std::string text = DescribeCalibration(fit.calibration) + "\n\n  Channel     Energy     Fitted   Residual\n";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      char line[128];
      // The field widths line up with the header's columns: the channel 9 wide, the others 10, and
      // the residual always with its sign.
      std::snprintf(line, sizeof line, "%9.2f %10.3f %10.3f %+10.3f\n", pairs[i].channel, pairs[i].energy,
                    fit.calibration.Energy(pairs[i].channel), fit.residuals[i]);
      text += line;
    }
    m_strResult = Lines(text).c_str();
    return true;
  }
  if (!Blank(m_strCoefficients)) {
    if (!ParseCalibration(static_cast<const char*>(m_strCoefficients), DAQ_CHANNELS, calibration, why)) return false;
    m_strResult = Lines(DescribeCalibration(*calibration)).c_str();
    return true;
  }
  *why = "Enter two or more pairs of channel and energy, or the coefficients.";
  return false;
}

void CCalibrationDlg::OnFit() {
  if (!UpdateData(TRUE)) return;
  EnergyCalibration calibration;
  std::string why;
  // Fit never changes m_calibration; only OK and Remove do.
  if (!Calibrate(&calibration, &why)) m_strResult = why.c_str();
  UpdateData(FALSE);
}

void CCalibrationDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  EnergyCalibration calibration;
  std::string why;
  if (!Calibrate(&calibration, &why)) {
    AfxMessageBox(why.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return;  // stays open for the operator to mend
  }
  m_calibration = calibration;
  EndDialog(IDOK);
}

void CCalibrationDlg::OnRemove() {
  UpdateData(TRUE);
  m_calibration = EnergyCalibration();
  EndDialog(IDOK);
}
