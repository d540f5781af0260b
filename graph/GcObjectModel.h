#pragma once
// What the wrappers know of the graph control's object model: the ids of its
// interfaces and of the events interface its containers implement, the
// method numbers they call, and the call itself. Method numbers count an
// interface's function table from 0, the three IUnknown methods being 0, 1
// and 2; the control's headers are not needed.
#include "platform/ole/Unknown.h"

namespace GC {

inline constexpr IID IID_GcGraph = {0x811BC7B8u, 0x34CB, 0x4226, {0xB9, 0x1D, 0x96, 0x8E, 0x51, 0xE6, 0x3F, 0x38}};
inline constexpr IID IID_GcPlots = {0x0B95E57Au, 0x43C4, 0x488A, {0x87, 0xB3, 0xA1, 0xBA, 0x62, 0x2D, 0x3A, 0xBE}};
inline constexpr IID IID_GcPlot = {0xAE50EBF0u, 0x821C, 0x4B40, {0x86, 0x04, 0xDD, 0x26, 0xEB, 0x27, 0x1B, 0x7A}};
inline constexpr IID IID_GcAxes = {0xA95A206Au, 0x9FF8, 0x49CB, {0x99, 0x17, 0x8B, 0x39, 0xE6, 0xE4, 0x19, 0x8C}};
inline constexpr IID IID_GcAxis = {0xE1CB82C6u, 0x8CA7, 0x469E, {0x8D, 0xC2, 0x36, 0x7B, 0xDA, 0x24, 0xCA, 0xDB}};
inline constexpr IID IID_GcVersion = {0xDF3801B1u, 0x96D8, 0x4E2D, {0xAA, 0x48, 0xEA, 0x12, 0x1E, 0x58, 0x64, 0x7A}};
inline constexpr IID IID_GcView = {0xF3E6ABE7u, 0xC680, 0x4B51, {0x97, 0x28, 0xF4, 0x3E, 0x31, 0xA2, 0xCB, 0x0B}};
inline constexpr IID IID_GcViewEvents = {0x0FC8BFD8u, 0x3F20, 0x40DC, {0x9E, 0xB4, 0xDE, 0xEF, 0x6A, 0x2E, 0xDA, 0x14}};

// The automation method of the hosted control that hands out its object.
constexpr LONG DISPID_GcControlObject = 2000;

enum GcMethod : int {
  kGraphGetPlots = 48,    // (void** plots)
  kGraphGetAxes = 49,     // (void** axes)
  kPlotsCount = 3,        // (SHORT* count)
  kPlotsItem = 4,         // (VARIANT index, void** plot)
  kPlotPlotPoints = 55,   // (VARIANT data, VARIANT options)
  kAxesCount = 3,         // (SHORT* count)
  kAxesItem = 4,          // (VARIANT index, void** axis)
  kAxisSetLogScale = 4,   // (VARIANT_BOOL on)
  kAxisSetRange = 31,     // (VARIANT minimum, VARIANT maximum)
  kVersionGetVersion = 3,  // (BSTR* text)
  // The view, found by QueryInterface on the graph.
  kViewAdvise = 3,          // (IUnknown* sink)
  kViewSetCalibration = 4,  // (VARIANT coefficients, BSTR unit)
  kViewSetRegion = 5,       // (LONG first, LONG last)
  kViewClearRegion = 6,     // ()
  kViewGetRegion = 7,       // (VARIANT_BOOL* marked, LONG* first, LONG* last)
  kViewSetRegionLabel = 8,  // (BSTR text)
  kViewZoomTo = 9,          // (double from, double to)
  kViewResetZoom = 10,      // ()
  kViewGetView = 11         // (double* from, double* to, VARIANT_BOOL* zoomed)
};

// Calls method number `method` of an interface with the arguments as given
// (VARIANTs by value, out pointers as pointers). The interface's function
// table is an array of methods that take the interface pointer first.
template <typename... Args>
HRESULT CallMethod(IUnknown* object, int method, Args... args) {
  using Method = HRESULT (*)(IUnknown*, Args...);
  void* const* table = *reinterpret_cast<void* const* const*>(object);
  return reinterpret_cast<Method>(table[method])(object, args...);
}

}  // namespace GC
