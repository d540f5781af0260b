#pragma once
// The application's message box: modal over the main window, captioned with
// the application's name, OK only. Any thread may ask; the box is shown by
// the main window's thread while the asking thread waits for the answer.
// A box asked for by another thread does not nest a loop on the window
// thread, so the window thread can still close what that thread is part of.
#include <functional>

#include "platform/afx/String.h"
#include "platform/ui/WinDefs.h"

int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);

class CException;
// What the framework does with an exception that nobody caught: tells the
// user what it says (a general text when it says nothing) in a box with the
// stop icon, and deletes it.
void ReportFrameworkException(CException* e);

// For a main window that is closing while other threads may wait in its
// boxes: answers every box open over it (IDOK) and every box asked for over
// it from now on, until the window has gone. Window thread only.
void AfxEndMessageBoxes();

// Ends what AfxEndMessageBoxes began, for a main window that stays: boxes
// are shown again. Window thread only.
void AfxResumeMessageBoxes();

// Tests answer boxes themselves: the interceptor is called where the box
// would be shown (on the main window's thread) with the text and the type,
// and its result is the box's answer. An empty function removes it.
using MessageBoxInterceptor = std::function<int(const CString& text, UINT type)>;
void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor);
