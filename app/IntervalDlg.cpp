/*
 * Moves the interval field into m_dSeconds and rejects any value outside CLiveReads' limits, their
 * counts divided by 1000.
 */
#include "app/IntervalDlg.h"

#include "acquisition/LiveReads.h"
#include "platform/ui/DataExchange.h"

void CIntervalDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_INTERVAL, m_dSeconds);
  DDV_MinMaxDouble(dx, m_dSeconds, CLiveReads::kMinInterval.count() / 1000.0, CLiveReads::kMaxInterval.count() / 1000.0);
}
