#pragma once
// Message maps: each class lists the messages it handles, and lookups walk
// from the most derived class to its bases. An entry's thunk casts the target
// back to the class that declared the map and calls the handler with the
// message's parameters unpacked.
#include "platform/afx/Object.h"
#include "platform/ui/WinDefs.h"

class CCmdTarget;
struct AFX_MSGMAP_ENTRY;

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

using AFX_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // 0 ends the list
  UINT nCode;     // notification code for WM_COMMAND entries
  UINT nID;       // control or command id for WM_COMMAND entries
  AFX_THUNK pfn;
};

// The object that owns a message map; windows and the application are ones.
class CCmdTarget : public CObject {
 public:
  // The handler entry for a message, or null. For WM_COMMAND the code and id
  // come from wParam.
  const AFX_MSGMAP_ENTRY* FindEntry(UINT message, WPARAM wParam) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                  \
 protected:                                    \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }    \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                      \
    using ThisClass [[maybe_unused]] = theClass;                                         \
    using TheBaseClass = baseClass;                                                      \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                 \
  {0, 0, 0, nullptr}                                                      \
  }                                                                       \
  ;                                                                       \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                            \
  }

#define AFX_ENTRY(message, code, id, body) \
  {message, code, static_cast<UINT>(id),  \
   [](CCmdTarget* target, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) -> LRESULT { \
     [[maybe_unused]] ThisClass* self = static_cast<ThisClass*>(target);                                 \
     body                                                                                               \
   }},

#define ON_COMMAND(id, memberFxn) AFX_ENTRY(WM_COMMAND, BN_CLICKED, id, (self->*(memberFxn))(); return 0;)
#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND(id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) AFX_ENTRY(WM_COMMAND, CBN_SELCHANGE, id, (self->*(memberFxn))(); return 0;)
#define ON_MESSAGE(message, memberFxn) AFX_ENTRY(message, 0, 0, return (self->*(memberFxn))(wParam, lParam);)
#define ON_WM_CREATE() AFX_ENTRY(WM_CREATE, 0, 0, return self->OnCreate(reinterpret_cast<void*>(lParam));)
#define ON_WM_DESTROY() AFX_ENTRY(WM_DESTROY, 0, 0, self->OnDestroy(); return 0;)
#define ON_WM_CLOSE() AFX_ENTRY(WM_CLOSE, 0, 0, self->OnClose(); return 0;)
#define ON_WM_PAINT() AFX_ENTRY(WM_PAINT, 0, 0, self->OnPaint(); return 0;)
#define ON_WM_SIZE()                                                                                        \
  AFX_ENTRY(WM_SIZE, 0, 0,                                                                                  \
            self->OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(static_cast<UINT_PTR>(lParam))), \
                         static_cast<short>(HIWORD(static_cast<UINT_PTR>(lParam))));                        \
            return 0;)
#define ON_WM_SYSCOMMAND() AFX_ENTRY(WM_SYSCOMMAND, 0, 0, self->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;)
#define ON_WM_TIMER() AFX_ENTRY(WM_TIMER, 0, 0, self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)
#define ON_WM_QUERYDRAGICON() \
  AFX_ENTRY(WM_QUERYDRAGICON, 0, 0, return reinterpret_cast<LRESULT>(self->OnQueryDragIcon());)
