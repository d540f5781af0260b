#pragma once
// The graph control that dialogs host by class id (CLSID_GraphControl, see
// GraphInterfaces.h). Its window draws the spectrum; its automation call
// 2000 hands out the internal object with the graph's object model.
//
// An executable finds the control the way an installed control is found:
// link the target tessaly_graphctl_installed, whose registrar enters the
// class when the program starts. RegisterGraphControl does the same by hand
// and may be called any number of times.
void RegisterGraphControl();
