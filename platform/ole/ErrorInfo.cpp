/*
 * Implements the error record as one object with a reading and a writing face, and keeps each
 * thread's current record in a thread-local slot. CreateErrorInfo hands out a record with one
 * reference. SetErrorInfo stores a further reference in the slot, and GetErrorInfo moves the
 * slot's reference to the caller and leaves the slot empty. Whatever is left is released when the
 * thread ends.
 */
#include "platform/ole/ErrorInfo.h"

#include <atomic>
#include <new>

namespace {

class ErrorRecord final : public IErrorInfo, public ICreateErrorInfo {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // IUnknown gets the IErrorInfo face, so both queries return the same pointer.
    if (iid == IID_IUnknown || iid == IID_IErrorInfo) {
      *object = static_cast<IErrorInfo*>(this);
    } else if (iid == IID_ICreateErrorInfo) {
      *object = static_cast<ICreateErrorInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetGUID(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = m_guid;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return Hand(m_source, source); }
  HRESULT GetDescription(BSTR* description) override { return Hand(m_description, description); }
  HRESULT GetHelpFile(BSTR* helpFile) override { return Hand(m_helpFile, helpFile); }
  HRESULT GetHelpContext(DWORD* helpContext) override {
    if (helpContext == nullptr) return E_INVALIDARG;
    *helpContext = m_helpContext;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    m_guid = guid;
    return S_OK;
  }
  HRESULT SetSource(LPCOLESTR source) override { return Keep(source, &m_source); }
  HRESULT SetDescription(LPCOLESTR description) override { return Keep(description, &m_description); }
  HRESULT SetHelpFile(LPCOLESTR helpFile) override { return Keep(helpFile, &m_helpFile); }
  HRESULT SetHelpContext(DWORD helpContext) override {
    m_helpContext = helpContext;
    return S_OK;
  }

 private:
  ~ErrorRecord() {
    SysFreeString(m_source);
    SysFreeString(m_description);
    SysFreeString(m_helpFile);
  }

  static HRESULT Hand(BSTR kept, BSTR* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = SysAllocStringLen(kept, SysStringLen(kept));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT Keep(LPCOLESTR text, BSTR* field) {
    BSTR copy = nullptr;
    if (text != nullptr) {
      // The copy is made before the old text is freed, so a failed allocation leaves the field
      // unchanged; a null text clears it.
      copy = SysAllocString(text);
      if (copy == nullptr) return E_OUTOFMEMORY;
    }
    SysFreeString(*field);
    *field = copy;
    return S_OK;
  }

  // Starts at 1 for the reference CreateErrorInfo hands to its caller.
  std::atomic<ULONG> m_refs{1};
  GUID m_guid = GUID_NULL;
  BSTR m_source = nullptr;
  BSTR m_description = nullptr;
  BSTR m_helpFile = nullptr;
  DWORD m_helpContext = 0;
};

// The thread's record; released when the thread ends.
struct ThreadRecord {
  IErrorInfo* record = nullptr;
  ~ThreadRecord() {
    if (record != nullptr) record->Release();
  }
};

thread_local ThreadRecord t_error;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** record) {
  if (record == nullptr) return E_INVALIDARG;
  auto* created = new (std::nothrow) ErrorRecord;
  *record = created;
  return created != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* record) {
  if (reserved != 0) return E_INVALIDARG;
  // Taking the new reference before dropping the old one keeps a record alive when it is set over
  // itself.
  if (record != nullptr) record->AddRef();
  IErrorInfo* old = t_error.record;
  t_error.record = record;
  // Released last: its destructor might set error info again.
  if (old != nullptr) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** record) {
  if (record == nullptr) return E_INVALIDARG;
  *record = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  *record = t_error.record;
  // The slot's reference passes to the caller without an AddRef, which is why the slot must be
  // cleared.
  t_error.record = nullptr;
  return *record != nullptr ? S_OK : S_FALSE;
}
