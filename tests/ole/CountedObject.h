#pragma once
// A test object that counts its references instead of deleting itself, and
// remembers what a watched variant held when the last Release came.
#include "platform/ole/Dispatch.h"
#include "platform/ole/Variant.h"

class CountedObject final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    if (watched != nullptr) tagSeenOnRelease = watched->vt;
    return --refs;
  }

  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  ULONG refs = 1;  // the test's own reference
  const VARIANT* watched = nullptr;
  VARTYPE tagSeenOnRelease = 0xFFFF;
};
