/*
 * Supplies the pointer and reference bookkeeping for single wrapper calls, plus the count and item
 * calls the collection wrappers share. An empty holder or a null pointer raises the not-usable
 * exception named after the wrapper class.
 */
#include "graph/GcReceiver.h"

#include <new>

#include "graph/GcExceptions.h"
#include "graph/GcInterface.h"
#include "graph/GcObjectModel.h"
#include "graph/GcVariant.h"

namespace GC {

namespace {

[[noreturn]] void RaiseNotUsable(const char* className) {
  auto* e = new (std::nothrow) CGcObjectNotInUsableStateException(className);
  if (e == nullptr) AfxThrowMemoryException();
  throw e;
}

}  // namespace

CGcReceiver::CGcReceiver(CGcInterface& holder, const char* className) {
  // No reference is asked for, so m_bRelease is set only when the holder must hand one out, as a
  // table look-up does.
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

SHORT CollectionCount(CGcInterface& holder, const char* className, int method) {
  CGcReceiver collection(holder, className);
  SHORT count = 0;
  CheckHResult(CallMethod(collection.Get(), method, &count));
  return count;
}

IUnknown* CollectionItem(CGcInterface& holder, const char* className, int method, LONG index) {
  CGcReceiver collection(holder, className);
  CGcVariant argument(index);
  IUnknown* item = nullptr;
  // Any reference the item carries goes to the caller.
  CheckHResult(CallMethod(collection.Get(), method, VARIANT(argument), reinterpret_cast<void**>(&item)));
  return item;
}

}  // namespace GC
