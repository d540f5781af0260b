#pragma once
// Between window handles and the Qt widgets behind them, for the layer's own
// Qt-side code, hosted controls and tests.
#include "platform/ui/WinDefs.h"

class QWidget;

QWidget* WidgetOfWindow(HWND hwnd);
HWND WindowOfWidget(const QWidget* widget);

// Qt wants a private runtime folder (XDG_RUNTIME_DIR); a session as root
// often has none. Makes one under /tmp when it is missing.
void EnsureRuntimeDirectory();
