#include "layout/SizePosWndCtrl.h"

#include "platform/afx/Exception.h"
#include "platform/ui/Wnd.h"

void CSizePosWndCtrl::AddControl(int nID, float fMoveX, float fMoveY, float fSizeX, float fSizeY) {
  CRect window, client, control;
  m_pParent->GetWindowRect(&window);
  m_pParent->GetClientRect(&client);
  CWnd* item = m_pParent->GetDlgItem(nID);
  if (item) item->GetWindowRect(&control);

  // The frame is taken to be as wide on the left, right and bottom as half
  // the width difference; the rest of the height difference lies above the
  // client area (caption and menu).
  const int border = (window.Width() - client.Width()) / 2;
  const int top = window.Height() - client.Height() - border;

  _SZPOSDATA d{};
  d.nSlackX = client.Width() - control.Width();
  d.nSlackY = client.Height() - control.Height();
  d.nWidth = control.Width();
  d.nHeight = control.Height();
  d.nLeft = control.left - window.left - border;
  d.nTop = control.top - window.top - top;
  d.nRefClientWidth = client.Width();
  d.nRefClientHeight = client.Height();
  d.nRefWindowWidth = window.Width();
  d.nRefWindowHeight = window.Height();
  d.nID = nID;
  d.pWnd = nullptr;
  d.fMoveX = fMoveX;
  d.fMoveY = fMoveY;
  d.fSizeX = fSizeX;
  d.fSizeY = fSizeY;
  m_arrData.Add(d);
}

void CSizePosWndCtrl::RepositionControl(int index, int cx, int cy) {
  if (index < 0 || index >= m_arrData.GetSize()) AfxThrowInvalidArgException();
  const _SZPOSDATA& d = m_arrData[index];
  CWnd* control = d.pWnd ? d.pWnd : (m_pParent ? m_pParent->GetDlgItem(d.nID) : nullptr);
  if (!control) return;
  const float dx = static_cast<float>(cx - d.nRefClientWidth);
  const float dy = static_cast<float>(cy - d.nRefClientHeight);
  // Each share is cut toward zero before it is added: 0.5 of -3 is -1.
  const int width = d.nWidth + static_cast<int>(d.fSizeX * dx);
  const int height = d.nHeight + static_cast<int>(d.fSizeY * dy);
  const int left = d.nLeft + static_cast<int>(d.fMoveX * dx);
  const int top = d.nTop + static_cast<int>(d.fMoveY * dy);
  control->SetWindowPos(nullptr, left, top, width, height, SWP_NOZORDER);
}
