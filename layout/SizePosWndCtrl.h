#pragma once
// Keeps chosen controls of a window placed as its client area changes size.
// Each registered control moves and grows by fixed fractions of the change
// from the size at registration, so repeated resizes never drift.
#include "platform/afx/Array.h"
#include "platform/kernel/Types.h"

class CWnd;

struct _SZPOSDATA {
  int nSlackX;            // parent client width minus control width, at registration
  int nSlackY;            // parent client height minus control height
  int nWidth;             // control size and position at registration, in the
  int nHeight;            // parent's client coordinates
  int nLeft;
  int nTop;
  int nRefClientWidth;    // parent client size at registration
  int nRefClientHeight;
  int nRefWindowWidth;    // parent window size (frame included) at registration
  int nRefWindowHeight;
  int nID;
  CWnd* pWnd;             // cached control, or null: then found by nID each time
  float fMoveX;           // fractions of the client size change added to the
  float fMoveY;           // left and top edges ...
  float fSizeX;           // ... and to the width and height
  float fSizeY;
};

class CSizePosWndCtrl {
 public:
  CSizePosWndCtrl() = default;
  virtual ~CSizePosWndCtrl() = default;
  CSizePosWndCtrl(const CSizePosWndCtrl&) = delete;
  CSizePosWndCtrl& operator=(const CSizePosWndCtrl&) = delete;

  // Registers control nID of m_pParent as it stands now.
  void AddControl(int nID, float fMoveX, float fMoveY, float fSizeX, float fSizeY);
  // Places record `index` for a parent client area of cx by cy pixels. An
  // index outside the records raises the invalid-argument exception; a
  // control that no longer exists is skipped.
  void RepositionControl(int index, int cx, int cy);

  CArray<_SZPOSDATA, _SZPOSDATA&> m_arrData;
  CWnd* m_pParent = nullptr;
};
