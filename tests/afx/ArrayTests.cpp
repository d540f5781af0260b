// CArray growth, element moves and lifetimes, and its range checks. The
// element tests run for a plain type (moved with memmove) and for CString
// (moved by construction; long texts, so a lost or doubled element shows in
// the sanitizer's leak and use-after-free checks).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "afx/FrameworkExceptionAssert.h"
#include "platform/afx/Array.h"
#include "platform/afx/String.h"

namespace {

// Each n gives a distinct element. The CString text is long so that it lives on the heap, where
// the sanitizer can catch lost or doubled copies.
template <class T>
T Value(int n);
template <>
int Value<int>(int n) {
  return n;
}
template <>
CString Value<CString>(int n) {
  CString s;
  s.Format("element number %d, long enough to live on the heap", n);
  return s;
}

// Copies exactly GetSize elements starting at GetData, so spare capacity is never compared.
template <class T>
std::vector<T> Contents(const CArray<T>& array) {
  return std::vector<T>(array.GetData(), array.GetData() + array.GetSize());
}

template <class T>
std::vector<T> Values(std::initializer_list<int> numbers) {
  std::vector<T> result;
  // A 0 stands for T(), the value-initialised element (0 for int, an empty CString) that fills
  // gaps.
  for (int n : numbers) result.push_back(n == 0 ? T() : Value<T>(n));
  return result;
}

template <class T>
class CArrayElements : public testing::Test {
 protected:
  // 1..count
  void Fill(int count) {
    for (int i = 1; i <= count; ++i) array.Add(Value<T>(i));
  }
  CArray<T> array;
};

using ElementTypes = testing::Types<int, CString>;
TYPED_TEST_SUITE(CArrayElements, ElementTypes);

TYPED_TEST(CArrayElements, InsertMovesLaterElementsUpAndRemoveMovesThemDown) {
  using T = TypeParam;
  this->Fill(5);
  // Two copies of 9 go in at index 2, and 3, 4 and 5 move up by two.
  this->array.InsertAt(2, Value<T>(9), 2);
  EXPECT_EQ(Contents(this->array), Values<T>({1, 2, 9, 9, 3, 4, 5}));
  // Removes indexes 1 to 3, which hold 2, 9 and 9.
  this->array.RemoveAt(1, 3);
  EXPECT_EQ(Contents(this->array), Values<T>({1, 3, 4, 5}));
  this->array.InsertAt(0, Value<T>(7));
  EXPECT_EQ(Contents(this->array), Values<T>({7, 1, 3, 4, 5}));
  this->array.RemoveAt(4);
  EXPECT_EQ(Contents(this->array), Values<T>({7, 1, 3, 4}));
  // Past the end: the gap is value-initialised.
  this->array.InsertAt(6, Value<T>(8), 2);
  EXPECT_EQ(Contents(this->array), Values<T>({7, 1, 3, 4, 0, 0, 8, 8}));
  this->array.SetAtGrow(9, Value<T>(6));
  EXPECT_EQ(Contents(this->array), Values<T>({7, 1, 3, 4, 0, 0, 8, 8, 0, 6}));
  this->array.SetSize(3);
  EXPECT_EQ(Contents(this->array), Values<T>({7, 1, 3}));
  this->array.SetAt(0, Value<T>(2));
  this->array[1] = Value<T>(5);
  this->array.ElementAt(2) = Value<T>(4);
  EXPECT_EQ(this->array.GetAt(0), Value<T>(2));
  EXPECT_EQ(Contents(this->array), Values<T>({2, 5, 4}));
}

TYPED_TEST(CArrayElements, AddingAnOwnElementSurvivesTheGrowthItCauses) {
  using T = TypeParam;
  this->Fill(4);
  // Add passes a reference into the block it is about to replace, so the value has to be copied
  // out before that block is freed; index 4 must read 1.
  ASSERT_EQ(this->array.GetAllocSize(), 4);  // full: the next addition moves the block
  EXPECT_EQ(this->array.Add(this->array[0]), 4);
  this->array.SetSize(12, 4);  // full again
  ASSERT_EQ(this->array.GetAllocSize(), 12);
  // array[3] is 4. The size goes from 12 to 13 and the capacity grows by the set step of 4.
  // SetAtGrow then needs 21 elements, which is more than 16 + 4.
  this->array.InsertAt(1, this->array[3]);
  ASSERT_EQ(this->array.GetAllocSize(), 16);
  this->array.SetAtGrow(20, this->array[0]);  // beyond the next step as well
  EXPECT_EQ(Contents(this->array), Values<T>({1, 4, 2, 3, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TYPED_TEST(CArrayElements, AppendAndCopyTakeWholeArraysIncludingItself) {
  using T = TypeParam;
  this->Fill(3);
  // Returns 3, the old size, which is the index of the first appended element.
  EXPECT_EQ(this->array.Append(this->array), 3);
  EXPECT_EQ(Contents(this->array), Values<T>({1, 2, 3, 1, 2, 3}));
  CArray<T> other;
  other.Add(Value<T>(9));
  other.Copy(this->array);
  EXPECT_EQ(Contents(other), Contents(this->array));
  // Copying an array onto itself must keep all six elements.
  other.Copy(other);
  EXPECT_EQ(other.GetSize(), 6);
  this->array.RemoveAll();
  EXPECT_TRUE(this->array.IsEmpty());
  EXPECT_EQ(this->array.GetAllocSize(), 0);  // the block is released
}

// The step is the larger of 4 and size / 8. Up to 40 it is 4; then 40 / 8 = 5 gives 45, 45 / 8 = 5
// gives 50, 50 / 8 = 6 gives 56, and so on up to 87 / 8 = 10, which gives 97.
TEST(CArrayGrowth, GrowsByAnEighthOfTheSizeBetween4And1024) {
  CArray<int, int> array;
  std::vector<INT_PTR> capacities;
  for (int i = 0; i < 90; ++i) {
    array.Add(i);
    if (capacities.empty() || capacities.back() != array.GetAllocSize()) capacities.push_back(array.GetAllocSize());
  }
  const std::vector<INT_PTR> expected = {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63, 70, 78, 87, 97};
  EXPECT_EQ(capacities, expected);

  // Far beyond 8192 elements every step is the cap.
  CArray<BYTE, BYTE> big;
  big.SetSize(20000);
  INT_PTR capacity = big.GetAllocSize();
  EXPECT_EQ(capacity, 20000);  // an explicit size beyond the next step is taken as it is
  // From 20000 each step is the 1024 cap, because 20000 / 8 is larger. 3000 additions cross three
  // steps: 21024, 22048 and 23072.
  for (int i = 0; i < 3000; ++i) {
    big.Add(1);
    if (big.GetAllocSize() != capacity) {
      EXPECT_EQ(big.GetAllocSize(), capacity + 1024);
      capacity = big.GetAllocSize();
    }
  }
  EXPECT_EQ(capacity, 20000 + 3 * 1024);
}

TEST(CArrayGrowth, ExplicitGrowByReplacesTheEighth) {
  CArray<int> array;
  // A grow-by of 100 is used for every growth until SetSize is given 0, which brings back the
  // default eighth.
  array.SetSize(0, 100);
  array.Add(1);
  EXPECT_EQ(array.GetAllocSize(), 100);
  array.SetSize(101);
  EXPECT_EQ(array.GetAllocSize(), 200);
  array.SetSize(150, 0);  // back to the default step for the next growth
  array.SetSize(201);
  EXPECT_EQ(array.GetAllocSize(), 218);  // 200 + 150 / 8
}

TEST(CArrayGrowth, NewElementsOfPlainRecordsAreZero) {
  struct Record {
    int channel;
    double counts;
    char tag[4];
  };
  CArray<Record> array;
  array.SetSize(8);
  // Fills every byte with a nonzero pattern, so any byte that is not reset after the shrink and
  // regrow shows up as nonzero.
  std::memset(static_cast<void*>(array.GetData()), 0xA5, 8 * sizeof(Record));
  array.SetSize(1);  // keeps the block, and its old bytes
  array.SetSize(8);
  for (INT_PTR i = 1; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(array[i].channel, 0);
    EXPECT_EQ(array[i].counts, 0.0);
    EXPECT_EQ(array[i].tag[3], 0);
  }
}

TEST(CArrayRange, BadIndexesThrowAndChangeNothing) {
  CArray<CString> array;
  for (int i = 1; i <= 3; ++i) array.Add(Value<CString>(i));
  const CArray<CString>& constant = array;
  // Each index is out of range or negative, or a count is negative or runs past the end (1 + 3 >
  // 3). Each action must throw CInvalidArgException before it changes anything.
  const std::vector<std::pair<const char*, std::function<void()>>> actions = {
      {"GetAt(3)", [&] { array.GetAt(3); }},
      {"GetAt(-1) const", [&] { constant.GetAt(-1); }},
      {"SetAt(3)", [&] { array.SetAt(3, "x"); }},
      {"ElementAt(-1)", [&] { array.ElementAt(-1); }},
      {"[3]", [&] { array[3]; }},
      {"[-1] const", [&] { constant[-1]; }},
      {"RemoveAt(3)", [&] { array.RemoveAt(3); }},
      {"RemoveAt(1, 3)", [&] { array.RemoveAt(1, 3); }},
      {"RemoveAt(-1)", [&] { array.RemoveAt(-1); }},
      {"RemoveAt(0, -1)", [&] { array.RemoveAt(0, -1); }},
      {"SetSize(-1)", [&] { array.SetSize(-1); }},
      {"InsertAt(-1)", [&] { array.InsertAt(-1, "x"); }},
      {"InsertAt(0, x, -1)", [&] { array.InsertAt(0, "x", -1); }},
      {"SetAtGrow(-1)", [&] { array.SetAtGrow(-1, "x"); }},
  };
  for (const auto& [name, action] : actions) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ThrowsFrameworkException<CInvalidArgException>(action));
    EXPECT_EQ(Contents(array), Values<CString>({1, 2, 3}));
  }
}

TEST(CArrayRange, SizesBeyondMemoryThrowTheMemoryException) {
  CArray<double> array;
  array.Add(1.0);
  // Each element is 8 bytes, so this many doubles need about twice PTRDIFF_MAX bytes. The request
  // must fail with the memory exception and leave the one existing element untouched.
  const INT_PTR huge = PTRDIFF_MAX / 4;
  EXPECT_TRUE(ThrowsFrameworkException<CMemoryException>([&] { array.SetSize(huge); }));
  EXPECT_TRUE(ThrowsFrameworkException<CMemoryException>([&] { array.InsertAt(0, 2.0, huge); }));
  EXPECT_EQ(array.GetSize(), 1);
  EXPECT_EQ(array[0], 1.0);
}

}  // namespace
