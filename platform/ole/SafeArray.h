#pragma once
// Automation arrays. A SAFEARRAY carries its element type, its dimensions and
// one block of elements. Dimensions are numbered from 1 in the order they were
// given to SafeArrayCreate, and in the block the FIRST index runs fastest: in
// a 2-D array element (i, j) sits at i + j * (elements of dimension 1).
// Only element types that need no clean-up are supported (integers, reals,
// VT_BOOL, VT_ERROR).
#include "platform/kernel/Types.h"
#include "platform/ole/HResult.h"

using VARTYPE = std::uint16_t;

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;  // SafeArrayAccessData calls not yet undone
  void* pvData;  // null when the array holds no element
  VARTYPE vt;
  SAFEARRAYBOUND* rgsabound;  // cDims entries, dimension 1 first
};

// Null for an unsupported element type, no dimension, a null bounds pointer,
// or a size that does not fit in memory (the product of the counts must fit
// in 31 bits of bytes). Elements start zeroed.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
// DISP_E_ARRAYISLOCKED while data is accessed; the array then stays. Null is S_OK.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// 0 for null.
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
// dim counted from 1; DISP_E_BADINDEX outside 1..cDims.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// Locks the array (it cannot be destroyed) and hands out its data block.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
// E_UNEXPECTED when the array is not locked.
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// indices[k] is the index in dimension k + 1; DISP_E_BADINDEX when one is
// outside its bounds. out receives cbElements bytes.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* out);
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
// A new array of the same shape and contents; *copy is null on failure
// (E_OUTOFMEMORY). A null source gives a null copy and S_OK.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
