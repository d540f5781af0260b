/*
 * A process-wide map from resource id to template, guarded by a mutex. Registering an id twice
 * keeps the later template, and an unregistered id finds null.
 */
#include "platform/ui/DialogTemplate.h"

#include <map>
#include <mutex>

namespace {
struct Templates {
  std::mutex lock;
  std::map<UINT, const DialogTemplate*> byId;
};
Templates& TheTemplates() {
  static auto* templates = new Templates;
  return *templates;
}
}  // namespace

void RegisterDialogTemplate(UINT id, const DialogTemplate* dialogTemplate) {
  Templates& t = TheTemplates();
  std::lock_guard guard(t.lock);
  t.byId[id] = dialogTemplate;
}

const DialogTemplate* FindDialogTemplate(UINT id) {
  Templates& t = TheTemplates();
  std::lock_guard guard(t.lock);
  auto it = t.byId.find(id);
  return it == t.byId.end() ? nullptr : it->second;
}
