// The port field's list of serial lines: what is plugged in now, each by
// its stable by-id name with its maker and product, kept up to date as
// adapters come and go (the kernel wakes the window; nothing polls). Picking
// one puts its name in the field; the field still takes any settings text.
#include "app/TessalyDlg.h"
#include "lines/LineMonitor.h"
#include "lines/SerialLines.h"
#include "platform/ui/DescriptorWatch.h"

void CTessalyDlg::StartLineList() {
  ListLines();
  m_pLineMonitor = std::make_unique<LineMonitor>();
  if (m_pLineMonitor->Fd() >= 0) WatchDescriptor(m_hWnd, m_pLineMonitor->Fd(), WM_LINES_CHANGED);
}

void CTessalyDlg::ListLines() {
  if (!m_portList.GetSafeHwnd()) return;
  m_portList.ResetContent();
  m_linePaths.clear();
  for (const SerialLineInfo& line : FindSerialLines()) {
    m_portList.AddString(DescribeLine(line).c_str());
    m_linePaths.push_back(LineOpenPath(line));
  }
}

LRESULT CTessalyDlg::OnLinesChanged(WPARAM, LPARAM) {
  if (m_pLineMonitor && m_pLineMonitor->TakeChanges()) ListLines();
  return 0;
}

void CTessalyDlg::OnPortPicked() {
  const int index = m_portList.GetCurSel();
  if (index < 0 || index >= static_cast<int>(m_linePaths.size())) return;
  m_portList.SetWindowText(m_linePaths[static_cast<std::size_t>(index)].c_str());
}
