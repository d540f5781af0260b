#pragma once
// COleVariant: a VARIANT that owns its value. It is a VARIANT (public base),
// so it passes wherever a VARIANT* is asked for. Failures throw
// COleException* (through AfxThrowOleException) with the HRESULT, or
// CMemoryException* when a string cannot be allocated.
#include "platform/kernel/Types.h"
#include "platform/ole/Variant.h"

class COleVariant : public VARIANT {
 public:
  COleVariant();  // VT_EMPTY
  COleVariant(const COleVariant& src);
  COleVariant(const VARIANT& src);         // NOLINT: implicit, a deep copy
  COleVariant(LPCTSTR text);               // NOLINT: VT_BSTR; null gives ""
  // VT_I4 (default), VT_INT, VT_I2, VT_BOOL (nonzero is VARIANT_TRUE) or
  // VT_ERROR. Another tag throws CInvalidArgException*; a value that does not
  // fit the tag COleException* with DISP_E_OVERFLOW. There are two overloads
  // because LONG is 32 bits here and long 64: either one must convert exactly.
  COleVariant(LONG value, VARTYPE type = VT_I4);  // NOLINT
  COleVariant(long value, VARTYPE type = VT_I4);  // NOLINT
  // VT_I2 (default) or VT_BOOL.
  COleVariant(SHORT value, VARTYPE type = VT_I2);  // NOLINT
  COleVariant(BYTE value);                        // NOLINT: VT_UI1
  COleVariant(double value);                      // NOLINT: VT_R8
  ~COleVariant();  // VariantClear; a failure there cannot be reported and is ignored

  // Each assignment clears the old value first; the tag becomes that of the
  // constructor with the same argument and its default tag.
  COleVariant& operator=(const COleVariant& src);
  COleVariant& operator=(const VARIANT& src);
  COleVariant& operator=(LPCTSTR text);
  COleVariant& operator=(LONG value);
  COleVariant& operator=(long value);
  COleVariant& operator=(SHORT value);
  COleVariant& operator=(BYTE value);
  COleVariant& operator=(double value);

  // Same tag and same value: strings by content, interfaces by pointer.
  bool operator==(const VARIANT& other) const;
  bool operator==(const COleVariant& other) const { return *this == static_cast<const VARIANT&>(other); }

  void Clear();
  // Converts src (this variant when null) to type and stores the result here.
  void ChangeType(VARTYPE type, LPVARIANT src = nullptr);

  // Takes over src's value; src is left VT_EMPTY without being cleared.
  void Attach(VARIANT& src);
  // Hands the value to the caller, who must clear it; this becomes VT_EMPTY.
  VARIANT Detach();

 private:
  void SetInteger(long long value, VARTYPE type);
};
