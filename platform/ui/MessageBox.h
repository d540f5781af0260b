#pragma once
// The application's message box: modal over the main window, captioned with
// the application's name, OK only. Any thread may ask; the box is shown by
// the main window's thread while the asking thread waits for the answer.
#include <functional>

#include "platform/afx/String.h"
#include "platform/ui/WinDefs.h"

int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);

// Tests answer boxes themselves: the interceptor is called where the box
// would be shown (on the main window's thread) with the text and the type,
// and its result is the box's answer. An empty function removes it.
using MessageBoxInterceptor = std::function<int(const CString& text, UINT type)>;
void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor);
