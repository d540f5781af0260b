/*
 * Shared COM plumbing for hosted controls: interface lookup, an atomic reference count, and empty
 * type information.
 */
#include "platform/ui/HostedControlObject.h"

HRESULT CHostedControlObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // IUnknown is answered with the IDispatch base pointer, so every request for IUnknown yields the
  // same pointer.
  if (iid == IID_IUnknown || iid == IID_IDispatch)
    *object = static_cast<IDispatch*>(this);
  else if (iid == IID_IHostedControl)
    *object = static_cast<IHostedControl*>(this);
  else
    *object = FindInterface(iid);
  // Only a found interface is AddRef'd; a miss returns E_NOINTERFACE.
  if (!*object) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CHostedControlObject::AddRef() { return ++m_refs; }

ULONG CHostedControlObject::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT CHostedControlObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CHostedControlObject::GetTypeInfo(UINT, LCID, void**) { return E_NOTIMPL; }
HRESULT CHostedControlObject::GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) { return E_NOTIMPL; }
void* CHostedControlObject::FindInterface(REFIID) { return nullptr; }
