// The plot data matrix: sizing, element access with its two messages, and
// the conversion into the array the graph control takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "graph/GcExceptions.h"
#include "graph/GcMatrix.h"
#include "graph/GcVariant.h"
#include "graph/ThrownMessage.h"
#include "platform/ole/SafeArray.h"

namespace {

using GC::CGcMatrixAccessException;
using Matrix = GC::CGcMatrixT<int>;

void Fill(Matrix& m, int base) {
  for (UINT r = 0; r < m.GetRows(); ++r)
    for (UINT c = 0; c < m.GetColumns(); ++c) m(static_cast<int>(r), static_cast<int>(c)) = base + 10 * static_cast<int>(r) + static_cast<int>(c);
}

TEST(GcMatrix, SizingKeepsOrZeroesContents) {
  Matrix m;
  EXPECT_EQ(m.GetRows(), 0u);
  EXPECT_EQ(m.GetColumns(), 0u);

  m.SetSize(2, 3, false);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m(r, c), 0);
  Fill(m, 100);

  m.SetSize(2, 3, true);  // same size, left alone
  EXPECT_EQ(m(1, 2), 112);
  m.SetSize(2, 3, false);  // same size, zeroed
  EXPECT_EQ(m(1, 2), 0);

  Fill(m, 100);
  m.SetSize(3, 2, false);  // new size: old elements gone, new ones 0
  EXPECT_EQ(m.GetRows(), 3u);
  EXPECT_EQ(m.GetColumns(), 2u);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(m(r, c), 0);
}

TEST(GcMatrix, AccessOutsideGivesItsMessage) {
  Matrix m;
  m.SetSize(2, 3, false);
  const std::string negative = "Invalid matrix access: row and column index values cannot be negative.";
  struct Case {
    int row, column;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0, -1, negative},
      {-1, 0, negative},
      {5, -1, negative},  // negative wins over out of range
      {2, 0, "Invalid matrix access: row index = 2, column index = 0. Matrix size is 2x3."},
      {0, 3, "Invalid matrix access: row index = 0, column index = 3. Matrix size is 2x3."},
      {7, 9, "Invalid matrix access: row index = 7, column index = 9. Matrix size is 2x3."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    EXPECT_EQ(ThrownMessage<CGcMatrixAccessException>([&] { m(c.row, c.column); }), c.message);
  }
}

// What resizing raises, as ThrownMessage tells it; an exception of the
// standard library, which no handler of the framework catches, is named too.
std::string ResizeFailure(Matrix& m, UINT rows, UINT columns) {
  try {
    return ThrownMessage<CMemoryException>([&] { m.SetSize(rows, columns, true); });
  } catch (const std::exception& e) {
    return std::string("<standard exception: ") + e.what() + ">";
  }
}

TEST(GcMatrix, ASizeBeyondThirtyTwoBitsLeavesItEmpty) {
  // The byte count must fit in 32 bits. Products that wrap (in 32 bits, or
  // even in 64 once multiplied by the element size) must not slip through.
  struct Case {
    UINT rows, columns;
    const char* why;
  };
  const std::vector<Case> cases = {
      {65536u, 65536u, "2^32 elements: 0 in 32 bits"},
      {65536u, 32768u, "2^31 elements fit as a count, not as bytes"},
      {1u << 30, 1u, "one element more than the bytes allow"},
      {1u, 1u << 30, "the same, the other way round"},
      {32768u, 32768u, "the same, as a square"},
      {0xFFFFFFFFu, 2u, "a count beyond 32 bits"},
      {0x80000000u, 0x80000000u, "2^62 elements: 0 bytes in 64 bits"},
      {0xFFFFFFFFu, 0xC0000001u, "3 * 2^64 + 2^32 - 4 bytes: just under the limit in 64 bits"},
      {0xFFFFFFFFu, 0xFFFFFFFFu, "the largest of all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Matrix m;
    m.SetSize(2, 4, false);
    EXPECT_EQ(ResizeFailure(m, c.rows, c.columns), "Out of memory.");
    EXPECT_EQ(m.GetRows(), 0u);
    EXPECT_EQ(m.GetColumns(), 0u);
    EXPECT_NE(ThrownMessage<CGcMatrixAccessException>([&] { m(0, 0); }), "<nothing thrown>");
    m.SetSize(1, 1, false);  // still usable
    EXPECT_EQ(m(0, 0), 0);
  }
}

// A dimension of 0 makes an empty matrix however large the other one is.
TEST(GcMatrix, AnEmptyShapeOfAnyWidthIsTaken) {
  for (const UINT other : {1u << 30, 0xFFFFFFFFu}) {
    SCOPED_TRACE(other);
    Matrix m;
    m.SetSize(other, 0, false);
    EXPECT_EQ(m.GetRows(), other);
    EXPECT_EQ(m.GetColumns(), 0u);
    m.SetSize(0, other, false);
    EXPECT_EQ(m.GetRows(), 0u);
    EXPECT_EQ(m.GetColumns(), other);
  }
}

TEST(GcMatrix, ConvertsWithoutTransposing) {
  Matrix m;
  const int n = 5;
  m.SetSize(2, n, true);
  for (int k = 0; k < n; ++k) {
    m(0, k) = k;
    m(1, k) = 1000 - k * k;
  }
  GC::CGcVariant v(m);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_I4);
  ASSERT_EQ(SafeArrayGetDim(v.parray), 2u);
  LONG upper = 0;
  SafeArrayGetUBound(v.parray, 1, &upper);
  EXPECT_EQ(upper, 1);
  SafeArrayGetUBound(v.parray, 2, &upper);
  EXPECT_EQ(upper, n - 1);
  for (LONG r = 0; r < 2; ++r) {
    for (LONG k = 0; k < n; ++k) {
      LONG indices[2] = {r, k};
      std::int32_t element = -1;
      ASSERT_EQ(SafeArrayGetElement(v.parray, indices, &element), S_OK);
      EXPECT_EQ(element, m(r, k));
    }
  }
}

TEST(GcMatrix, EmptyShapesConvertToEmptyArrays) {
  struct Case {
    UINT rows, columns;
  };
  for (const Case& c : {Case{0, 0}, Case{2, 0}}) {
    Matrix m;
    m.SetSize(c.rows, c.columns, false);
    GC::CGcVariant v(m);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_I4);
    LONG lower = -1, upper = -2;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    EXPECT_EQ(upper - lower + 1, static_cast<LONG>(c.rows));
    SafeArrayGetUBound(v.parray, 2, &upper);
    EXPECT_EQ(upper + 1, static_cast<LONG>(c.columns));
  }
}

TEST(GcVariant, HoldsTheArgumentTypes) {
  GC::CGcVariant index(LONG{1});
  EXPECT_EQ(index.vt, VT_I4);
  EXPECT_EQ(index.lVal, 1);
  GC::CGcVariant minimum(8187.0);
  EXPECT_EQ(minimum.vt, VT_R8);
  EXPECT_EQ(minimum.dblVal, 8187.0);
  GC::CGcVariant empty;
  EXPECT_EQ(empty.vt, VT_EMPTY);
}

}  // namespace
