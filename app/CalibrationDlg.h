#pragma once
// Tools > Energy Calibration: pairs of channel and energy that a line or a
// quadratic is fitted to, or the polynomial's coefficients typed in. Fit
// shows the polynomial and each pair's residual; OK keeps the calibration
// only when it is sound, and says why not otherwise; Remove goes back to
// channels.
#include "analysis/EnergyCalibration.h"
#include "app/Resource.h"
#include "platform/ui/Dialog.h"
#include "platform/afx/String.h"

class CCalibrationDlg : public CDialog {
 public:
  explicit CCalibrationDlg(CWnd* parent = nullptr) : CDialog(IDD_CALIBRATION, parent) {}
  enum { IDD = IDD_CALIBRATION };

  CString m_strPairs;         // one "channel energy" pair per line
  CString m_strCoefficients;  // "c0 c1 [c2]"
  CString m_strResult;        // the fit and its residuals, or why there is none
  // What OK leaves: the calibration chosen, or none after Remove.
  EnergyCalibration m_calibration;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnFit();
  void OnRemove();
  DECLARE_MESSAGE_MAP()

 private:
  // The calibration the fields give: from the pairs when there are any,
  // else from the coefficients. False with the reason when there is none.
  bool Calibrate(EnergyCalibration* calibration, std::string* why);
};
