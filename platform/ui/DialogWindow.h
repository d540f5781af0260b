#pragma once
// Building a dialog's window and controls from its template, and turning the
// Qt events of a dialog into the messages its window procedure expects.
#include "platform/ui/DialogTemplate.h"

class CWnd;
class QFont;

namespace ui {

struct DialogBaseUnits {
  int x;  // pixels per 4 horizontal dialog units
  int y;  // pixels per 8 vertical dialog units
};
DialogBaseUnits BaseUnitsOf(const QFont& font);

// Creates the dialog with `object` attached (its procedure is the
// framework's), sends WM_CREATE, then makes the controls in tab order. Null,
// with nothing left behind, when WM_CREATE refuses or a control cannot be
// made (a class id nobody registered). The window is not shown yet.
HWND CreateDialogWindow(const DialogTemplate& dialogTemplate, HWND owner, CWnd* object);

}  // namespace ui
