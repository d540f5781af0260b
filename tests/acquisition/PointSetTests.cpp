// The point set keeps one point per channel in channel order, and its
// matrix follows the points only when asked after a change.
#include <gtest/gtest.h>

#include "acquisition/XYPointSet.h"

namespace {

std::vector<std::int32_t> Xs(const CXYPointSet& set) {
  std::vector<std::int32_t> xs;
  for (INT_PTR i = 0; i < set.GetSize(); ++i) xs.push_back(set.GetAt(i).x);
  return xs;
}

TEST(PointSet, FindGivesThePositionOrTheInsertionPoint) {
  CXYPointSet set;
  EXPECT_EQ(set.Find(5), 0);
  for (int x : {10, 20, 30, 40, 50}) set.SetPoint(x, x);
  const std::pair<std::int32_t, INT_PTR> cases[] = {
      {10, 0}, {30, 2}, {50, 4}, {5, 0}, {15, 1}, {45, 4}, {55, 5}, {-100, 0}, {INT32_MAX, 5},
  };
  for (auto [x, pos] : cases) EXPECT_EQ(set.Find(x), pos) << "x " << x;
}

TEST(PointSet, SetPointInsertsInOrderAndReplacesInPlace) {
  CXYPointSet set;
  for (int x : {30, 10, 50, 20, 40, 10}) set.SetPoint(x, x * 2);
  EXPECT_EQ(Xs(set), (std::vector<std::int32_t>{10, 20, 30, 40, 50}));
  set.SetPoint(30, -1);
  EXPECT_EQ(set.GetSize(), 5);
  EXPECT_EQ(set.GetAt(2).y, -1);
}

TEST(PointSet, MatrixHoldsXInRowZeroAndYInRowOne) {
  CXYPointSet set;
  EXPECT_EQ(set.GetMatrix().GetColumns(), 0u);
  for (int x : {3, 1, 2}) set.SetPoint(x, x * 100);
  GC::CGcMatrixT<int>& m = set.GetMatrix();
  ASSERT_EQ(m.GetRows(), 2u);
  ASSERT_EQ(m.GetColumns(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(m(0, k), k + 1);
    EXPECT_EQ(m(1, k), (k + 1) * 100);
  }
}

TEST(PointSet, MatrixIsRebuiltOnlyAfterAChange) {
  CXYPointSet set;
  set.SetPoint(1, 10);
  set.GetMatrix()(1, 0) = 999;  // a stale mark would undo this
  EXPECT_EQ(set.GetMatrix()(1, 0), 999);
  set.SetPoint(1, 10);  // same value, still a change
  EXPECT_EQ(set.GetMatrix()(1, 0), 10);
}

TEST(PointSet, ABlockReplacesItsPointsWithoutGrowing) {
  CXYPointSet set;
  for (int pass = 0; pass < 2; ++pass)
    for (int x = 0; x < 8192; ++x) set.SetPoint(x, x + pass);
  EXPECT_EQ(set.GetSize(), 8192);
  EXPECT_EQ(set.GetAt(8191).y, 8192);
  EXPECT_EQ(set.GetMatrix()(0, 8191), 8191);
}

}  // namespace
