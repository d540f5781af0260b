/*
 * Implements the process-wide interface table as a cookie-to-entry map behind a mutex, holding one
 * reference per registered object. Register takes a reference and stores it under a fresh cookie,
 * Get hands out a further reference when the iid matches, and Revoke erases the entry and drops
 * the stored reference. The table is created once and never freed.
 */
#include "platform/ole/GlobalInterfaceTable.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/ole/ComInit.h"

namespace {

class GlobalTable final : public IGlobalInterfaceTable {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IGlobalInterfaceTable) {
      *object = static_cast<IGlobalInterfaceTable*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The table lives as long as the process; the count is kept for symmetry.
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return --m_refs; }

  HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) override {
    if (!CoIsThreadInitialized()) return E_UNEXPECTED;
    if (object == nullptr || cookie == nullptr) return E_INVALIDARG;
    object->AddRef();
    std::lock_guard guard(m_lock);
    // Cookies count up, skipping 0 and any still in use after the counter wraps; e.g. with cookie
    // 5 registered and the counter at 4, the next cookie is 6.
    do {
      *cookie = ++m_lastCookie;
    } while (*cookie == 0 || m_entries.count(*cookie) != 0);
    m_entries[*cookie] = Entry{object, iid};
    return S_OK;
  }

  HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override {
    if (!CoIsThreadInitialized()) return E_UNEXPECTED;
    IUnknown* object = nullptr;
    {
      std::lock_guard guard(m_lock);
      const auto it = m_entries.find(cookie);
      if (it == m_entries.end()) return E_INVALIDARG;
      object = it->second.object;
      m_entries.erase(it);
    }
    object->Release();  // outside the lock: its destructor may use the table
    return S_OK;
  }

  HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) override {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    if (!CoIsThreadInitialized()) return E_UNEXPECTED;
    std::lock_guard guard(m_lock);
    const auto it = m_entries.find(cookie);
    if (it == m_entries.end()) return E_INVALIDARG;
    if (!(it->second.iid == iid)) return E_NOINTERFACE;
    // The AddRef happens under the lock, so a concurrent revoke cannot release the object between
    // the lookup and the new reference.
    it->second.object->AddRef();
    *object = it->second.object;
    return S_OK;
  }

 private:
  struct Entry {
    IUnknown* object;
    IID iid;
  };

  std::atomic<ULONG> m_refs{1};
  std::mutex m_lock;
  DWORD m_lastCookie = 0;
  std::map<DWORD, Entry> m_entries;
};

}  // namespace

HRESULT CreateGlobalInterfaceTable(REFIID iid, void** object) {
  static GlobalTable* const table = new GlobalTable;  // never destroyed: holders may revoke during exit
  return table->QueryInterface(iid, object);
}
