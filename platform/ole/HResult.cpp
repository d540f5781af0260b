#include "platform/ole/HResult.h"

#include "platform/kernel/LastError.h"

namespace {

struct HResultText {
  HRESULT code;
  const char* text;
};

// The one place where the object layer's codes get their wording.
constexpr HResultText kTexts[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "The operation completed with a negative answer."},
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_POINTER, "Invalid pointer."},
    {E_FAIL, "The operation failed."},
    {E_UNEXPECTED, "Catastrophic failure."},
    {DISP_E_MEMBERNOTFOUND, "Member not found."},
    {DISP_E_PARAMNOTFOUND, "Parameter not found."},
    {DISP_E_TYPEMISMATCH, "Type mismatch."},
    {DISP_E_BADVARTYPE, "Bad variable type."},
    {DISP_E_EXCEPTION, "Exception occurred."},
    {DISP_E_OVERFLOW, "Out of present range."},
    {DISP_E_BADINDEX, "Invalid index."},
    {DISP_E_ARRAYISLOCKED, "Memory is locked."},
    {REGDB_E_CLASSNOTREG, "Class not registered."},
    {CO_E_NOTINITIALIZED, "The object layer has not been initialized on this thread."},
    {RPC_E_WRONG_THREAD, "The application called an interface that was marshalled for a different thread."},
};

}  // namespace

const char* HResultMessageText(HRESULT hr) {
  for (const HResultText& entry : kTexts) {
    if (entry.code == hr) return entry.text;
  }
  // E_OUTOFMEMORY and E_INVALIDARG land here too: they are wrapped last-error
  // codes and read as the kernel words them.
  if (FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_WIN32) return SystemMessageText(HRESULT_CODE(hr));
  return "Unknown error.";
}
