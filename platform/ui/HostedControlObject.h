#pragma once
// The common part of a control object that dialogs host by class id: its
// reference count, the interfaces every such control answers (IUnknown,
// IDispatch, IHostedControl), and the type-information calls nobody uses.
// A control adds its automation calls (Invoke), its window, and any further
// interfaces of its own.
#include <atomic>

#include "platform/ole/Dispatch.h"
#include "platform/ui/HostedControl.h"

class CHostedControlObject : public IDispatch, public IHostedControl {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, void** typeInfo) override;
  HRESULT GetIDsOfNames(REFIID iid, OLECHAR** names, UINT count, LCID locale, DISPID* ids) override;

  // Creates an object of a control class and hands out the asked interface;
  // for a class factory: RegisterClassFactory(clsid, &CHostedControlObject::Create<MyControl>).
  template <class Control>
  static HRESULT Create(REFIID iid, void** object) {
    auto* control = new Control;
    const HRESULT hr = control->QueryInterface(iid, object);
    control->Release();
    return hr;
  }

 protected:
  CHostedControlObject() = default;
  virtual ~CHostedControlObject() = default;
  // Further interfaces of the control: the object's pointer for iid, or null.
  virtual void* FindInterface(REFIID iid);

 private:
  std::atomic<ULONG> m_refs{1};
};
