// The point set keeps one point per channel in channel order, and its
// matrix follows the points only when asked after a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Sequences of x that a set placing points by a remembered position could
// get wrong: blocks in order and against it, points again and again, inserts
// just before or after the last one set, and x at the ends of the range.
struct Sequence {
  const char* name;
  std::vector<std::int32_t> xs;
};

std::vector<Sequence> Sequences() {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto range = [](std::int32_t from, std::int32_t to, std::int32_t step) {
    std::vector<std::int32_t> xs;
    for (std::int64_t x = from; step > 0 ? x <= to : x >= to; x += step) xs.push_back(static_cast<std::int32_t>(x));
    return xs;
  };
  const auto join = [](std::initializer_list<std::vector<std::int32_t>> parts) {
    std::vector<std::int32_t> xs;
    for (const auto& part : parts) xs.insert(xs.end(), part.begin(), part.end());
    return xs;
  };
  std::mt19937 random(7);
  const auto draw = [&random](int count, std::int32_t lo, std::int32_t hi) {
    std::uniform_int_distribution<std::int32_t> pick(lo, hi);
    std::vector<std::int32_t> xs;
    for (int i = 0; i < count; ++i) xs.push_back(pick(random));
    return xs;
  };
  std::vector<std::int32_t> walk;  // mostly forward, now and then a step back
  std::uniform_int_distribution<int> stride(-2, 3);
  for (std::int32_t x = 0, i = 0; i < 3000; ++i) walk.push_back(x += stride(random));
  std::vector<std::int32_t> twice;  // each x twice in a row
  for (std::int32_t x : range(0, 999, 1)) twice.insert(twice.end(), {x, x});

  return {
      {"blocks in channel order", join({range(0, 8191, 1), range(0, 8191, 1), range(0, 8191, 1)})},
      {"a block cut short, then whole", join({range(0, 4095, 1), range(0, 8191, 1), range(0, 8191, 1)})},
      {"descending blocks", join({range(999, 0, -1), range(999, 0, -1)})},
      {"descending after ascending", join({range(0, 999, 1), range(999, 0, -1), range(0, 999, 1)})},
      {"each x twice, then a block", join({twice, range(0, 999, 1)})},
      {"evens, then every x in order", join({range(0, 1998, 2), range(0, 1999, 1), range(0, 1999, 1)})},
      {"odds, then evens, then every x", join({range(1, 999, 2), range(0, 998, 2), range(0, 999, 1)})},
      {"every third, filled in backwards", join({range(0, 999, 3), range(998, 0, -1), range(0, 999, 1)})},
      {"one before the last set, each time", join({range(0, 999, 1), {500, 499, 501, 500, 1000, 999, 0, -1, 0, -1}})},
      {"a point below the first, between blocks", join({range(0, 999, 1), {-1}, range(0, 999, 1), {-5, -3}})},
      {"interleaved from both ends", [] {
         std::vector<std::int32_t> xs;
         for (std::int32_t i = 0; i < 500; ++i) xs.insert(xs.end(), {i, 999 - i});
         return xs;
       }()},
      {"ends of the range",
       join({{kMax, kMin, 0, kMax - 1, kMin + 1, -1, 1, kMax, kMin, kMax - 1}, range(kMin, kMax, 1 << 24),
             range(kMin, kMax, 1 << 24)})},
      {"negative blocks in order", join({range(-4096, 4095, 1), range(-4096, 4095, 1)})},
      {"random walk", walk},
      {"random, few x", draw(4000, -50, 50)},
      {"random, many x", draw(4000, -3000, 3000)},
      {"random, any x", draw(2000, kMin, kMax)},
  };
}

using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;

Points PointsOf(const CXYPointSet& set) {
  Points points;
  for (INT_PTR i = 0; i < set.GetSize(); ++i) points.emplace_back(set.GetAt(i).x, set.GetAt(i).y);
  return points;
}

Points ColumnsOf(GC::CGcMatrixT<int>& m) {
  Points points;
  for (unsigned k = 0; k < m.GetColumns(); ++k)
    points.emplace_back(m(0, static_cast<int>(k)), m(1, static_cast<int>(k)));
  return points;
}

// Where two lists of points part, or "" when they are the same.
std::string Difference(const Points& got, const Points& want) {
  if (got.size() != want.size()) return std::to_string(got.size()) + " points, not " + std::to_string(want.size());
  const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin());
  if (g == got.end()) return "";
  return "point " + std::to_string(g - got.begin()) + " is (" + std::to_string(g->first) + ", " +
         std::to_string(g->second) + "), not (" + std::to_string(w->first) + ", " + std::to_string(w->second) + ")";
}

// The set against a plain ordered map fed the same points: after every step
// the point is where bisection finds it and the size is the map's; at
// checkpoints every point and the matrix match the map.
TEST(PointSet, AgreesWithAnOrderedMapForAnyOrderOfPoints) {
  for (const Sequence& sequence : Sequences()) {
    SCOPED_TRACE(sequence.name);
    CXYPointSet set;
    std::map<std::int32_t, std::int32_t> reference;
    const auto agree = [&](std::size_t step) {
      const Points want(reference.begin(), reference.end());
      ASSERT_EQ(Difference(PointsOf(set), want), "") << "step " << step;
      ASSERT_EQ(Difference(ColumnsOf(set.GetMatrix()), want), "") << "matrix, step " << step;
    };
    const std::size_t every = std::max<std::size_t>(61, sequence.xs.size() / 64);
    for (std::size_t step = 0; step < sequence.xs.size(); ++step) {
      const std::int32_t x = sequence.xs[step];
      const auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(step) * 2654435761u);  // both signs
      set.SetPoint(x, y);
      reference[x] = y;
      ASSERT_EQ(set.GetSize(), static_cast<INT_PTR>(reference.size())) << "step " << step;
      const INT_PTR at = set.Find(x);
      ASSERT_LT(at, set.GetSize()) << "step " << step;
      ASSERT_EQ(set.GetAt(at).x, x) << "step " << step;
      ASSERT_EQ(set.GetAt(at).y, y) << "step " << step;
      if (step % every == 0) {
        agree(step);
        if (HasFatalFailure()) return;
      }
    }
    agree(sequence.xs.size());
    if (HasFatalFailure()) return;
  }
}

}  // namespace
