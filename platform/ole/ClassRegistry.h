#pragma once
// The process's registry of creatable classes: a class id names a factory,
// as an installed control's class id would name its server. A dialog creates
// the controls of its template from here.
#include "platform/ole/Unknown.h"

// Creates a new object and returns the interface iid of it in *object.
using CLASSFACTORYPROC = HRESULT (*)(REFIID iid, void** object);

constexpr DWORD CLSCTX_INPROC_SERVER = 1;

// Registers (or replaces) the factory of a class; E_INVALIDARG for a null factory.
HRESULT RegisterClassFactory(REFCLSID clsid, CLASSFACTORYPROC factory);
// Forgets a class; S_FALSE when it was not registered.
HRESULT RevokeClassFactory(REFCLSID clsid);

// The global interface table answers its own class id without registration
// (platform/ole/GlobalInterfaceTable.h).
// REGDB_E_CLASSNOTREG for a class nobody registered; aggregation is not
// supported (CLASS_E_NOAGGREGATION for an outer object).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// Puts an object into its running state. In-process objects are running as
// soon as they exist; a null object is E_INVALIDARG.
HRESULT OleRun(IUnknown* object);
