/*
 * CSyncObject owns a kernel handle and closes it on destruction, and CMutex creates an unnamed
 * kernel mutex. CSingleLock records in m_bAcquired whether it holds its object, so repeated Lock
 * or Unlock calls act only once and the destructor releases only what was taken.
 */
#include "platform/afx/SyncObjects.h"

#include "platform/afx/Exception.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Mutex.h"
#include "platform/kernel/Wait.h"

CSyncObject::~CSyncObject() {
  if (m_hObject != nullptr) CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout) { return WaitForSingleObject(m_hObject, timeout) == WAIT_OBJECT_0; }

CMutex::CMutex(BOOL initiallyOwn, LPCTSTR name) {
  if (name != nullptr) AfxThrowInvalidArgException();
  m_hObject = CreateMutex(initiallyOwn);
  // Running out of handles is a lack of a resource; the framework has no
  // closer exception for it than out-of-memory.
  if (m_hObject == nullptr) AfxThrowMemoryException();
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object) {
  if (object == nullptr) AfxThrowInvalidArgException();
  if (initialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout) {
  if (!m_bAcquired) m_bAcquired = m_pObject->Lock(timeout);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  // When the object's Unlock fails, the lock is still counted as held.
  if (m_bAcquired) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}
