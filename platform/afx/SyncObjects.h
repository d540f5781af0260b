#pragma once
// Synchronisation objects of the framework over the kernel's waitable
// handles, and CSingleLock to hold one for a scope.
#include "platform/afx/Object.h"
#include "platform/kernel/Types.h"

class CSyncObject : public CObject {
 public:
  CSyncObject(const CSyncObject&) = delete;
  CSyncObject& operator=(const CSyncObject&) = delete;
  // Closes the handle.
  ~CSyncObject() override;

  // TRUE when the wait for the handle ended with it signalled (acquired);
  // FALSE on a time-out or failure.
  virtual BOOL Lock(DWORD timeout = INFINITE);
  virtual BOOL Unlock() = 0;

  HANDLE m_hObject = nullptr;

 protected:
  CSyncObject() = default;
};

// A recursive mutex: the owning thread may lock it again and must unlock it
// as often. Named (cross-process) mutexes are not supported: a name throws
// CInvalidArgException*. No handle available throws CMemoryException*.
class CMutex : public CSyncObject {
 public:
  explicit CMutex(BOOL initiallyOwn = FALSE, LPCTSTR name = nullptr);
  // FALSE when the calling thread does not own the mutex.
  BOOL Unlock() override;
};

// Holds a sync object for a scope: the destructor unlocks what Lock acquired.
// Lock on a lock that is already held returns TRUE without locking again, so
// one CSingleLock never owns a recursive mutex more than once.
class CSingleLock {
 public:
  // A null object throws CInvalidArgException*.
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  ~CSingleLock();

  BOOL Lock(DWORD timeout = INFINITE);
  // TRUE when the lock is no longer held afterwards.
  BOOL Unlock();
  BOOL IsLocked() const { return m_bAcquired; }

 private:
  CSyncObject* m_pObject;
  BOOL m_bAcquired = FALSE;
};
