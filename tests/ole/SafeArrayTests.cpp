// Automation arrays as the plot data crosses: two dimensions of VT_I4 whose
// first index runs fastest, owned by the variant that carries them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ole/SafeArray.h"
#include "platform/ole/Variant.h"

namespace {

// Dimension 1 gets rows elements from lower0 and dimension 2 gets columns elements from lower1.
// The result is nullptr if creation fails.
SAFEARRAY* Make2D(ULONG rows, ULONG columns, LONG lower0 = 0, LONG lower1 = 0) {
  SAFEARRAYBOUND bounds[2] = {{rows, lower0}, {columns, lower1}};
  return SafeArrayCreate(VT_I4, 2, bounds);
}

TEST(SafeArray, FirstIndexRunsFastestAndBoundsAreKept) {
  // This gives bounds 0..1 and 1..3: six elements of 4 bytes.
  SAFEARRAY* a = Make2D(2, 3, 0, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayGetDim(a), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(a), 4u);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
  EXPECT_EQ(vt, VT_I4);
  struct Bound {
    UINT dim;
    LONG lower, upper;
  };
  for (const Bound& b : {Bound{1, 0, 1}, Bound{2, 1, 3}}) {
    LONG lower = -9, upper = -9;
    EXPECT_EQ(SafeArrayGetLBound(a, b.dim, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, b.dim, &upper), S_OK);
    EXPECT_EQ(lower, b.lower);
    EXPECT_EQ(upper, b.upper);
  }
  LONG dummy = 0;
  // Dimensions are numbered from 1 to the dimension count, so 0 and 3 are out of range for this
  // array.
  EXPECT_EQ(SafeArrayGetLBound(a, 0, &dummy), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(a, 3, &dummy), DISP_E_BADINDEX);

  void* raw = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &raw), S_OK);
  auto* data = static_cast<std::int32_t*>(raw);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(data[k], 0) << "new elements start zeroed";
  for (int k = 0; k < 6; ++k) data[k] = 10 * k;
  // Access locks the array, so destroy is refused until it is unaccessed. Lock and unlock must
  // pair; an extra unaccess gives E_UNEXPECTED.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);

  // (i, j) sits at i + j * 2; the second dimension's lower bound is 1.
  for (LONG i = 0; i < 2; ++i) {
    for (LONG j = 1; j <= 3; ++j) {
      LONG indices[2] = {i, j};
      std::int32_t value = -1;
      ASSERT_EQ(SafeArrayGetElement(a, indices, &value), S_OK);
      // For example, (1, 3) sits at 1 + (3 - 1) * 2 = 5, which was set to 50.
      EXPECT_EQ(value, 10 * (i + (j - 1) * 2));
    }
  }
  std::int32_t put = 77;
  // Each pair breaks one bound: i = 2 is above 1, j = 0 is below 1, i = -1 is below 0, and j = 4
  // is above 3.
  for (std::vector<LONG> bad : {std::vector<LONG>{2, 1}, {0, 0}, {-1, 1}, {0, 4}}) {
    EXPECT_EQ(SafeArrayGetElement(a, bad.data(), &put), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayPutElement(a, bad.data(), &put), DISP_E_BADINDEX);
  }
  LONG last[2] = {1, 3};
  ASSERT_EQ(SafeArrayPutElement(a, last, &put), S_OK);
  // (1, 3) is the last element, at offset 5 of 6.
  EXPECT_EQ(static_cast<std::int32_t*>(a->pvData)[5], 77);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, RefusesWhatItCannotHold) {
  SAFEARRAYBOUND one = {4, 0};
  // Only element types that own nothing are accepted; zero dimensions and a null bounds pointer
  // are refused as well.
  EXPECT_EQ(SafeArrayCreate(VT_BSTR, 1, &one), nullptr);  // elements that need freeing
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &one), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
  // 65536 x 65536 elements of 4 bytes: the size must not wrap to something small.
  SAFEARRAYBOUND huge[2] = {{65536, 0}, {65536, 0}};
  // 65536 * 65536 * 4 is 2^34 bytes, which is 0 in 32 bits, so creation must fail rather than
  // allocate a tiny block.
  EXPECT_EQ(SafeArrayCreate(VT_I4, 2, huge), nullptr);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, EmptyDimensionsGiveNoBlock) {
  for (ULONG columns : {0u, 5u}) {
    // One case is 2 rows by 0 columns, the other 0 rows by 5 columns. Either way there are no
    // elements and no block is allocated.
    SAFEARRAY* a = Make2D(columns == 0 ? 2 : 0, columns);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pvData, nullptr);
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(a, columns == 0 ? 2 : 1, &upper), S_OK);
    // A dimension of length 0 from lower bound 0 ends at 0 + 0 - 1 = -1.
    EXPECT_EQ(upper, -1);
    LONG indices[2] = {0, 0};
    std::int32_t value = 0;
    EXPECT_EQ(SafeArrayGetElement(a, indices, &value), DISP_E_BADINDEX);
    SAFEARRAY* copy = nullptr;
    // Copying an array with no block must still work and keep both dimensions.
    ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
    EXPECT_EQ(SafeArrayGetDim(copy), 2u);
    SafeArrayDestroy(copy);
    SafeArrayDestroy(a);
  }
}

TEST(SafeArrayVariant, VariantOwnsCopiesAndClearsItsArray) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I4;
  v.parray = Make2D(2, 2);
  // In a 2 by 2 array, element (1, 1) is at 1 + 1 * 2 = 3.
  static_cast<std::int32_t*>(v.parray->pvData)[3] = 42;

  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  // Each variant owns its own block, so clearing v must leave copy readable.
  ASSERT_NE(copy.parray, v.parray);  // a copy of its own, not a shared block
  ASSERT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  LONG indices[2] = {1, 1};
  std::int32_t value = 0;
  ASSERT_EQ(SafeArrayGetElement(copy.parray, indices, &value), S_OK);
  EXPECT_EQ(value, 42);

  // An array changes only into an array of its own tag; the source stays.
  VARIANT changed;
  VariantInit(&changed);
  for (VARTYPE target : {VT_I4, VT_BSTR, VT_R8, VARTYPE(VT_ARRAY | VT_R8)}) {
    SCOPED_TRACE(target);
    // A scalar target, or an array of another element type, is refused, and the destination stays
    // VT_EMPTY.
    EXPECT_EQ(VariantChangeType(&changed, &copy, 0, target), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(changed.vt, VT_EMPTY);
  }
  // Converting to the same array tag makes a new block that changed owns.
  ASSERT_EQ(VariantChangeType(&changed, &copy, 0, VT_ARRAY | VT_I4), S_OK);
  EXPECT_NE(changed.parray, copy.parray);

  // A clear refused while the data is accessed leaves the variant whole.
  void* data = nullptr;
  SafeArrayAccessData(copy.parray, &data);
  // The refused clear leaves the tag and the array pointer in place, so the clear after unaccess
  // still frees the array.
  EXPECT_EQ(VariantClear(&copy), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(copy.vt, VT_ARRAY | VT_I4);
  SafeArrayUnaccessData(copy.parray);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(&changed), S_OK);
}

}  // namespace
