/*
 * Each method builds a CGcReceiver from m_pInterface and the class name, calls one of the
 * control's methods through CallMethod on view.Get(), and hands the HRESULT to CheckHResult, where
 * a failing call raises. Arguments that need owning, such as a CGcVariant array or a CGcBstr, live
 * as locals for the length of the call. The getters read into locals and copy out only through
 * pointers that are not null.
 */
#include "graph/GcView.h"

#include "graph/GcExceptions.h"
#include "graph/GcHeld.h"
#include "graph/GcObjectModel.h"
#include "graph/GcReceiver.h"
#include "graph/GcVariant.h"
#include "graph/GcViewSink.h"
#include "platform/ole/SafeArray.h"

namespace GC {

namespace {

constexpr const char* kClass = "CGcView";

}  // namespace

// m_pInterface names this object's own CGcInterface base, which every method hands to CGcReceiver.
CGcView::CGcView(IUnknown* pointer, int mode, bool adopt)
    : CGcInterface(pointer, IID_GcView, mode, adopt), m_pInterface(this) {}

void CGcView::Advise(CGcViewListener* listener) {
  CGcReceiver view(*m_pInterface, kClass);
  CGcViewSink* sink = nullptr;
  // A null listener leaves sink null, and the control receives that null to stop events; only a
  // listener whose sink cannot be made throws.
  if (listener != nullptr && (sink = CGcViewSink::Create(listener)) == nullptr) AfxThrowMemoryException();
  CGcReleased ours(sink);  // the control keeps a reference of its own
  CheckHResult(CallMethod(view.Get(), kViewAdvise, static_cast<IUnknown*>(sink)));
}

void CGcView::SetCalibration(const std::vector<double>& coefficients, const char* unit) {
  CGcReceiver view(*m_pInterface, kClass);
  // The bound is zero-based and sized to the vector: three coefficients give indexes 0 to 2, with
  // c0 at 0. An empty vector gives an empty array and skips the copy.
  SAFEARRAYBOUND bound{static_cast<ULONG>(coefficients.size()), 0};
  CGcVariant values;
  values.parray = SafeArrayCreate(VT_R8, 1, &bound);
  // vt is set only once parray exists, so on failure values is still the empty variant and has
  // nothing to clear.
  if (values.parray == nullptr) AfxThrowMemoryException();
  values.vt = static_cast<VARTYPE>(VT_ARRAY | VT_R8);
  if (!coefficients.empty()) {
    void* block = nullptr;
    SafeArrayAccessData(values.parray, &block);
    auto* out = static_cast<double*>(block);
    for (double c : coefficients) *out++ = c;
    SafeArrayUnaccessData(values.parray);
  }
  const CGcBstr text(unit);
  // VARIANT(values) passes a shallow copy of the structure, and the array stays owned by values.
  CheckHResult(CallMethod(view.Get(), kViewSetCalibration, VARIANT(values), text.Get()));
}

void CGcView::ClearCalibration() {
  CGcReceiver view(*m_pInterface, kClass);
  CGcVariant none;
  CheckHResult(CallMethod(view.Get(), kViewSetCalibration, VARIANT(none), static_cast<BSTR>(nullptr)));
}

void CGcView::SetRegion(int first, int last) {
  CGcReceiver view(*m_pInterface, kClass);
  CheckHResult(CallMethod(view.Get(), kViewSetRegion, static_cast<LONG>(first), static_cast<LONG>(last)));
}

void CGcView::ClearRegion() {
  CGcReceiver view(*m_pInterface, kClass);
  CheckHResult(CallMethod(view.Get(), kViewClearRegion));
}

bool CGcView::GetRegion(int* first, int* last) {
  CGcReceiver view(*m_pInterface, kClass);
  VARIANT_BOOL marked = VARIANT_FALSE;
  LONG low = 0, high = 0;
  CheckHResult(CallMethod(view.Get(), kViewGetRegion, &marked, &low, &high));
  if (first != nullptr) *first = low;
  if (last != nullptr) *last = high;
  // Any nonzero VARIANT_BOOL counts as marked, not only VARIANT_TRUE.
  return marked != VARIANT_FALSE;
}

void CGcView::SetRegionLabel(const char* text) {
  CGcReceiver view(*m_pInterface, kClass);
  const CGcBstr label(text);
  CheckHResult(CallMethod(view.Get(), kViewSetRegionLabel, label.Get()));
}

void CGcView::ZoomTo(double from, double to) {
  CGcReceiver view(*m_pInterface, kClass);
  CheckHResult(CallMethod(view.Get(), kViewZoomTo, from, to));
}

void CGcView::ResetZoom() {
  CGcReceiver view(*m_pInterface, kClass);
  CheckHResult(CallMethod(view.Get(), kViewResetZoom));
}

bool CGcView::GetView(double* from, double* to) {
  CGcReceiver view(*m_pInterface, kClass);
  double low = 0, high = 0;
  VARIANT_BOOL zoomed = VARIANT_FALSE;
  CheckHResult(CallMethod(view.Get(), kViewGetView, &low, &high, &zoomed));
  if (from != nullptr) *from = low;
  if (to != nullptr) *to = high;
  return zoomed != VARIANT_FALSE;
}

}  // namespace GC
