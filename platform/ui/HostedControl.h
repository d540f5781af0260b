#pragma once
// What a control that a dialog hosts by class id offers the dialog: a window
// of its own, made in the dialog's client area from the configuration stored
// with the template. The control's object answers automation calls
// (IDispatch) through the window's InvokeHelper.
#include "platform/ole/Unknown.h"

class QWidget;

// {8C4E0A57-2F1D-4B6E-9A3C-5D7E1F20B4A9}
inline constexpr IID IID_IHostedControl = {0x8C4E0A57u, 0x2F1D, 0x4B6E, {0x9A, 0x3C, 0x5D, 0x7E, 0x1F, 0x20, 0xB4, 0xA9}};

struct IHostedControl : IUnknown {
  // Null when the configuration cannot be used: the dialog then fails to open.
  virtual QWidget* CreateControlWindow(QWidget* parent, const char* state) = 0;

 protected:
  ~IHostedControl() = default;
};
