/*
 * Keeps arrays of fixed-size scalar elements, each in one heap block holding the header, the
 * bounds and zero-filled data. Element access turns per-dimension indices into a byte offset, with
 * the first dimension varying fastest, and copies cbElements bytes in or out. AccessData and
 * UnaccessData raise and lower a lock count that Destroy checks before freeing. Copies are
 * independent blocks of the same shape.
 */
#include "platform/ole/SafeArray.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/ole/Variant.h"

namespace {

// Only these scalar types are supported; 0 marks any other type, which Allocate refuses.
UINT ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: return 8;
    default: return 0;
  }
}

// Largest data block we hand out; keeps every offset inside a LONG.
constexpr std::uint64_t kMaxBytes = 0x7FFFFFFFu;

std::uint64_t ElementCount(const SAFEARRAY* array) {
  std::uint64_t count = 1;
  for (USHORT d = 0; d < array->cDims; ++d) count *= array->rgsabound[d].cElements;
  return count;
}

// The byte offset of an element, or -1 when an index is out of bounds.
std::int64_t Offset(const SAFEARRAY* array, const LONG* indices) {
  std::int64_t position = 0;
  std::int64_t stride = 1;
  for (USHORT d = 0; d < array->cDims; ++d) {
    const SAFEARRAYBOUND& b = array->rgsabound[d];
    // Example: bounds {lower 0, 3 elements} and {lower 1, 2 elements} with indices {2, 2} give 2 +
    // 1×3 = 5 elements, so 20 bytes for 4-byte elements.
    const std::int64_t i = static_cast<std::int64_t>(indices[d]) - b.lLbound;
    if (i < 0 || i >= static_cast<std::int64_t>(b.cElements)) return -1;
    position += i * stride;
    stride *= b.cElements;
  }
  return position * array->cbElements;
}

// Header, bounds and data in one block, so that one delete frees the lot.
SAFEARRAY* Allocate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  const UINT size = ElementSize(vt);
  if (size == 0 || dims == 0 || dims > 0xFFFFu || bounds == nullptr) return nullptr;
  std::uint64_t bytes = size;
  for (UINT d = 0; d < dims; ++d) {
    bytes *= bounds[d].cElements;
    // Checked after each factor, so the running product stops at the first one that passes the
    // limit and oversized shapes give null.
    if (bytes > kMaxBytes) return nullptr;
  }
  // The bounds start at the header size rounded up to their alignment, and their area is rounded
  // up to 16 bytes before the data begins.
  const std::size_t header = (sizeof(SAFEARRAY) + alignof(SAFEARRAYBOUND) - 1) / alignof(SAFEARRAYBOUND) *
                             alignof(SAFEARRAYBOUND);
  const std::size_t boundsBytes = (dims * sizeof(SAFEARRAYBOUND) + 15) / 16 * 16;
  char* block = new (std::nothrow) char[header + boundsBytes + bytes];
  if (block == nullptr) return nullptr;
  auto* array = new (block) SAFEARRAY{};
  array->cDims = static_cast<USHORT>(dims);
  array->cbElements = size;
  array->vt = vt;
  array->rgsabound = reinterpret_cast<SAFEARRAYBOUND*>(block + header);
  std::memcpy(array->rgsabound, bounds, dims * sizeof(SAFEARRAYBOUND));
  // An empty array gets no data pointer, so AccessData hands back null for it.
  array->pvData = bytes == 0 ? nullptr : block + header + boundsBytes;
  if (bytes != 0) std::memset(array->pvData, 0, bytes);
  return array;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) { return Allocate(vt, dims, bounds); }

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  // A locked array is refused, so pointers handed out by AccessData stay valid until the matching
  // UnaccessData.
  if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  delete[] reinterpret_cast<char*>(array);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array != nullptr ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array != nullptr ? array->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = array->rgsabound[dim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = array->rgsabound[dim - 1];
  // An empty dimension has its upper bound one below the lower.
  *bound = static_cast<LONG>(static_cast<std::int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (array == nullptr || vt == nullptr) return E_INVALIDARG;
  *vt = array->vt;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  // Each call must be paired with one SafeArrayUnaccessData, or Destroy keeps refusing the array.
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* out) {
  if (array == nullptr || indices == nullptr || out == nullptr) return E_INVALIDARG;
  const std::int64_t offset = Offset(array, indices);
  if (offset < 0) return DISP_E_BADINDEX;
  // The bytes are copied raw, so out must hold one element of the array's type.
  std::memcpy(out, static_cast<char*>(array->pvData) + offset, array->cbElements);
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (array == nullptr || indices == nullptr || value == nullptr) return E_INVALIDARG;
  const std::int64_t offset = Offset(array, indices);
  if (offset < 0) return DISP_E_BADINDEX;
  std::memcpy(static_cast<char*>(array->pvData) + offset, value, array->cbElements);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (copy == nullptr) return E_INVALIDARG;
  *copy = nullptr;
  if (array == nullptr) return S_OK;
  // The copy starts unlocked with zeroed data, then the source's bytes are copied over; a null
  // source gives S_OK and a null copy.
  SAFEARRAY* result = Allocate(array->vt, array->cDims, array->rgsabound);
  if (result == nullptr) return E_OUTOFMEMORY;
  const std::uint64_t bytes = ElementCount(array) * array->cbElements;
  if (bytes != 0) std::memcpy(result->pvData, array->pvData, bytes);
  *copy = result;
  return S_OK;
}
