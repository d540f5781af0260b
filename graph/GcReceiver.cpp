#include "graph/GcReceiver.h"

#include <new>

#include "graph/GcExceptions.h"
#include "graph/GcInterface.h"

namespace GC {

namespace {

[[noreturn]] void RaiseNotUsable(const char* className) {
  auto* e = new (std::nothrow) CGcObjectNotInUsableStateException(className);
  if (e == nullptr) AfxThrowMemoryException();
  throw e;
}

}  // namespace

CGcReceiver::CGcReceiver(CGcInterface& holder, const char* className) {
  m_pointer = holder.GetInterface(false, &m_bRelease);
  if (m_pointer == nullptr) RaiseNotUsable(className);
}

CGcReceiver::CGcReceiver(IUnknown* pointer, bool mustRelease, const char* className)
    : m_pointer(pointer), m_bRelease(mustRelease && pointer != nullptr) {
  if (m_pointer == nullptr) RaiseNotUsable(className);
}

CGcReceiver::~CGcReceiver() {
  if (m_bRelease) m_pointer->Release();
}

}  // namespace GC
