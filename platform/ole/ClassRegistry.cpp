/*
 * Maps class ids to factory functions in one process-wide list guarded by a mutex.
 * CoCreateInstance answers the global interface table's id directly, otherwise looks the class up
 * and calls its factory with the caller's iid and out pointer. Registering an id that is already
 * listed replaces its factory, so each class id appears at most once.
 */
#include "platform/ole/ClassRegistry.h"

#include <mutex>
#include <vector>

#include "platform/ole/GlobalInterfaceTable.h"

namespace {

struct Entry {
  CLSID clsid;
  CLASSFACTORYPROC factory;
};

struct Registry {
  std::mutex lock;
  std::vector<Entry> entries;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives static objects that create controls
  return *registry;
}

}  // namespace

HRESULT RegisterClassFactory(REFCLSID clsid, CLASSFACTORYPROC factory) {
  if (!factory) return E_INVALIDARG;
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  for (Entry& e : r.entries) {
    if (e.clsid == clsid) {
      e.factory = factory;
      return S_OK;
    }
  }
  r.entries.push_back({clsid, factory});
  return S_OK;
}

HRESULT RevokeClassFactory(REFCLSID clsid) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  for (auto it = r.entries.begin(); it != r.entries.end(); ++it) {
    if (it->clsid == clsid) {
      r.entries.erase(it);
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD /*context*/, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // *object was nulled above, so this and every later failure leave it null.
  if (outer) return CLASS_E_NOAGGREGATION;
  if (clsid == CLSID_StdGlobalInterfaceTable) return CreateGlobalInterfaceTable(iid, object);
  CLASSFACTORYPROC factory = nullptr;
  {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    for (const Entry& e : r.entries)
      if (e.clsid == clsid) factory = e.factory;
  }
  if (!factory) return REGDB_E_CLASSNOTREG;
  // The factory runs after the lock is dropped, so it may itself register or revoke classes
  // without blocking on the non-recursive mutex.
  return factory(iid, object);
}

HRESULT OleRun(IUnknown* object) { return object ? S_OK : E_INVALIDARG; }
