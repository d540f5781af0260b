/*
 * Binds the dialog's graph control to its object. The attach fetches the hosted control's object
 * by automation, holds its graph interface in a CGcInterface of the graph's interface mode, and
 * checks the version interface. Only a complete attach sets m_bAttached. Every accessor goes
 * through GetControlInterface, which retries the attach, then calls the graph through a receiver
 * and wraps the result in the holder's current mode.
 */
#include "graph/GcGraph.h"

#include <new>
#include <string>

#include "graph/GcAxes.h"
#include "graph/GcExceptions.h"
#include "graph/GcHeld.h"
#include "graph/GcInterface.h"
#include "graph/GcObjectModel.h"
#include "graph/GcPlots.h"
#include "graph/GcReceiver.h"
#include "graph/GcView.h"
#include "graph/Version.h"
#include "platform/ole/Bstr.h"
#include "platform/ole/Dispatch.h"

namespace GC {

namespace {

constexpr const char* kExpectedVersion = "6.0";

// Builds the version exception with the text found, or without any when the control has no version
// interface. It is thrown as a heap pointer, so a failed allocation raises out-of-memory instead.
[[noreturn]] void RaiseVersion(const char* found) {
  auto* e = found != nullptr ? new (std::nothrow) CGcControlVersionException(kExpectedVersion, found)
                             : new (std::nothrow) CGcControlVersionException(kExpectedVersion);
  if (e == nullptr) AfxThrowMemoryException();
  throw e;
}

}  // namespace

CGcGraph::CGcGraph(int interfaceMode) : CGcControl(interfaceMode) {}

CGcGraph::~CGcGraph() { DetachControl(); }

void CGcGraph::CheckThread() {
  if (m_pControl != nullptr) m_pControl->CheckThread();
}

void CGcGraph::AttachControl() {
  // A completed attach is not repeated; a failed one left m_bAttached false, so this runs again.
  if (m_bAttached) return;
  IUnknown* unknown = nullptr;
  InvokeHelper(DISPID_GcControlObject, DISPATCH_METHOD, VT_UNKNOWN, &unknown, VTS_NONE);
  CGcReleased releaseUnknown(unknown);

  // The holder survives a failed attempt and is reused, since Attach first lets go of what it
  // held.
  if (m_pControl == nullptr) {
    m_pControl = new (std::nothrow) CGcInterface;
    if (m_pControl == nullptr) AfxThrowMemoryException();
  }
  EXCEPINFO error;
  if (!m_pControl->AttachQueried(unknown, IID_GcGraph, &error, m_interfaceMode) && FAILED(error.scode)) {
    ThrowOleException(error.scode, "");
  }

  CGcInterface version;
  // A control without the version interface is treated as older than kExpectedVersion.
  if (!version.AttachQueried(unknown, IID_GcVersion, &error, 0)) RaiseVersion(nullptr);
  CGcBstr found;
  // The call's result is not examined: a text that does not come counts as empty.
  CallMethod(version.GetInterface(false), kVersionGetVersion, found.Out());
  const std::string text = Utf8FromBstr(found.Get());
  if (CVersion(text.c_str()) < CVersion(kExpectedVersion)) RaiseVersion(text.c_str());
  // Set last: any raise above leaves the graph unattached, though m_pControl may already hold the
  // graph interface.
  m_bAttached = true;
}

IUnknown* CGcGraph::GetControlInterface(bool* mustRelease) {
  if (!m_bAttached) AttachControl();
  if (m_pControl == nullptr) {
    if (mustRelease != nullptr) *mustRelease = false;
    return nullptr;
  }
  return m_pControl->GetInterface(false, mustRelease);
}

void CGcGraph::DetachControl() {
  if (m_pControl == nullptr) return;
  delete m_pControl;
  m_pControl = nullptr;
  m_bAttached = false;
}

IUnknown* CGcGraph::GraphObject(int method) {
  bool mustRelease = false;
  IUnknown* graph = GetControlInterface(&mustRelease);
  CGcReceiver receiver(graph, mustRelease, "CGcGraph");
  IUnknown* object = nullptr;
  // The receiver releases the graph's reference, if it carries one, when this call ends. The out
  // object's reference passes to the caller.
  CheckHResult(CallMethod(graph, method, reinterpret_cast<void**>(&object)));
  return object;
}

// The mode is asked only after the call: the call may attach the control.
CGcPlots CGcGraph::GetPlots() {
  IUnknown* plots = GraphObject(kGraphGetPlots);
  return AdoptInto<CGcPlots>(plots, m_pControl->GetMode());
}

CGcAxes CGcGraph::GetAxes() {
  IUnknown* axes = GraphObject(kGraphGetAxes);
  return AdoptInto<CGcAxes>(axes, m_pControl->GetMode());
}

// The view is another face of the graph's object, not a method's result: it
// is asked for by id, and a refusal says so as the attach's refusals do.
CGcView CGcGraph::GetView() {
  bool mustRelease = false;
  IUnknown* graph = GetControlInterface(&mustRelease);
  CGcReceiver receiver(graph, mustRelease, "CGcGraph");
  IUnknown* view = nullptr;
  const HRESULT hr = graph->QueryInterface(IID_GcView, reinterpret_cast<void**>(&view));
  if (FAILED(hr)) ThrowOleException(hr, "The graph control has no view.");
  return AdoptInto<CGcView>(view, m_pControl->GetMode());
}

}  // namespace GC
