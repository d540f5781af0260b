#pragma once
// CStatusBar: a row of panes along the bottom of a dialog, outside its
// client area as the menu bar is above it. Creating the bar makes the window
// taller by the bar's height, so GetClientRect, WM_SIZE and the dialog's own
// layout code see the client area they saw before; the bar follows the
// window's width. Each pane is a label with an id, a style, a width in
// pixels and a text that is cut with an ellipsis, never in the middle, when
// it does not fit. Any thread may call the members; the work is done on the
// dialog's thread.
#include "platform/ui/Wnd.h"

constexpr UINT ID_SEPARATOR = 0;             // a pane with no command of its own
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;  // the bar's window id under its dialog

// Pane styles: a normal pane is as wide as it is told; stretched panes share
// what the others leave, each never narrower than its own width.
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_STRETCH = 0x08000000;

class CStatusBar : public CWnd {
 public:
  CStatusBar() = default;
  // Takes the bar away, and the window gives back its height.
  ~CStatusBar() override;

  // Puts the bar under a dialog that has none yet; FALSE for anything else.
  BOOL Create(CWnd* parent);
  // One pane per id (all ID_SEPARATOR for null ids), replacing the panes
  // there were. A pane starts normal, with the id's string resource as its
  // text and as wide as that text, or 100 pixels wide and empty. FALSE for
  // a negative count or more than 256 panes.
  BOOL SetIndicators(const UINT* ids, int count);
  // Nothing happens for an index that names no pane.
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  // Repaints only a pane whose text changes; `update` is kept for callers
  // that pass it. FALSE for an index that names no pane.
  BOOL SetPaneText(int index, LPCTSTR text, BOOL update = TRUE);
  // The whole text, also when the pane shows it cut; empty for no pane.
  CString GetPaneText(int index) const;
  // The first pane with the id, or -1.
  int CommandToIndex(UINT id) const;
  // What assistive technology calls the pane ("Status pane" and the id
  // until it is named); its text is the pane's description.
  BOOL SetPaneAccessibleName(int index, LPCTSTR name);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
