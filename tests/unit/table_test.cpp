/*
 * Tests the row helpers and the table types on integer values. It covers sortRows and
 * removeAdjacentDuplicateRows on Rows vectors, deep copies of Table, and which table TableRegistry
 * keeps for a name. intRows and intTable build their input from nested int lists, and contents
 * turns rows back into nested ints so the expectations compare plain vectors. A randomized test
 * checks sortRows against std::list::sort using rowLess as the reference order.
 */
#include "model/table.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/rows.h"

namespace {

using Ints = std::vector<std::vector<int>>;

Rows intRows(const Ints& rows) {
  Rows out;
  for (const auto& values : rows) {
    Row row;
    for (int v : values) row.emplace_back(v);
    out.push_back(std::move(row));
  }
  return out;
}

Ints contents(const Rows& rows) {
  Ints out;
  for (const Row& row : rows) {
    std::vector<int> values;
    for (const Value& v : row) values.push_back(v.number());
    out.push_back(values);
  }
  return out;
}

// addRow takes a pointer and a count, so one views buffer is cleared and reused for each row; the
// schema holds only x.
Table intTable(const Ints& rows) {
  Table table("T");
  table.addAttribute(Attribute("x"));
  std::vector<ValueView> views;
  for (const auto& values : rows) {
    views.clear();
    for (int v : values) views.push_back(ValueView::ofNumber(v));
    table.addRow(views.data(), views.size());
  }
  return table;
}

// Packed table rows are unpacked first, so both overloads of contents compare rows the same way.
Ints contents(const Table& table) { return contents(unpackRows(table.rows())); }

TEST(RowsTest, RemovesOnlyAdjacentDuplicates) {
  Rows rows = intRows({{1}, {1}, {2}, {1}});
  // Only the second 1 is removed because it matches its neighbour; the last 1 follows a 2 and
  // stays.
  removeAdjacentDuplicateRows(rows);
  EXPECT_EQ(contents(rows), (Ints{{1}, {2}, {1}}));
}

TEST(RowsTest, SortThenDeduplicateLeavesOneOfEach) {
  Rows rows = intRows({{2}, {1}, {2}, {1}});
  sortRows(rows);
  removeAdjacentDuplicateRows(rows);
  EXPECT_EQ(contents(rows), (Ints{{1}, {2}}));
}

TEST(RowsTest, SortIsStableAndRelinksRows) {
  // Rows equal in their first value keep their order; the sort compares the
  // whole row, so the second value decides between them.
  Rows rows = intRows({{3, 1}, {1, 9}, {3, 0}, {1, 9}, {2, 5}});
  // Holds the address of the first {1, 9} row's values. After sorting it must head the vector, so
  // the sort keeps each row's storage and keeps equal rows in input order.
  const Value* firstOfNine = rows[1].begin();
  sortRows(rows);
  EXPECT_EQ(contents(rows), (Ints{{1, 9}, {1, 9}, {2, 5}, {3, 0}, {3, 1}}));
  EXPECT_EQ(rows.front().begin(), firstOfNine);
}

// Where rowLess is no strict weak order (rows of different lengths, kinds
// mixed in a column), the order is the merge pattern's own; it must stay the
// one a linked list's merge sort gives, which earlier versions printed.
TEST(RowsTest, SortOrdersAsTheListMergeSortDoesOnAnyRows) {
  // A fixed seed makes all 300 rounds repeat on every run. Each round has 0 to 69 rows of one to
  // three values; each value is a one-letter string a third of the time, else a number from 0 to
  // 2.
  std::mt19937 rng(2024);
  const auto below = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int round = 0; round < 300; ++round) {
    Rows table;
    std::list<Row> expected;
    const int rows = below(70);
    for (int r = 0; r < rows; ++r) {
      Row row;
      const int length = 1 + below(3);
      for (int i = 0; i < length; ++i) {
        if (below(3) == 0) {
          row.emplace_back(std::string(1, static_cast<char>('a' + below(3))));
        } else {
          row.emplace_back(below(3));
        }
      }
      expected.push_back(row);
      table.push_back(std::move(row));
    }
    expected.sort(rowLess);
    sortRows(table);
    ASSERT_EQ(table.size(), expected.size());
    std::size_t i = 0;
    for (const Row& row : expected) {
      // Rows are compared with rowEquals because they can mix strings and numbers, and contents
      // reads every value as a number.
      ASSERT_TRUE(rowEquals(table[i], row)) << "round " << round << ", row " << i;
      ++i;
    }
  }
}

TEST(RowsTest, SortLeavesEmptyAndSingleListsAlone) {
  Rows empty;
  sortRows(empty);
  EXPECT_TRUE(empty.empty());
  Rows one = intRows({{4}});
  sortRows(one);
  EXPECT_EQ(contents(one), (Ints{{4}}));
}

TEST(TableTest, CopiesAreDeep) {
  Table original = intTable({{1}});
  Table copy = original;
  const ValueView two = ValueView::ofNumber(2);
  // The copy gains a second row and a renamed attribute, while the original keeps one row and x,
  // so neither rows nor schema are shared.
  copy.addRow(&two, 1);
  copy.schema[0].setName("y");
  EXPECT_EQ(contents(original), (Ints{{1}}));
  EXPECT_EQ(contents(copy), (Ints{{1}, {2}}));
  EXPECT_EQ(original.schema[0].name(), "x");
}

TEST(TableRegistryTest, FirstTableOfANameStays) {
  TableRegistry registry;
  registry.registerTable(intTable({{1}}));
  // A second table named T is not stored; findTable still returns the first one's rows.
  registry.registerTable(intTable({{2}}));
  Table lower("t");
  registry.registerTable(lower);
  ASSERT_NE(registry.findTable("T"), nullptr);
  EXPECT_EQ(contents(*registry.findTable("T")), (Ints{{1}}));
  // Names are matched with case, so t is stored apart from T.
  EXPECT_NE(registry.findTable("t"), nullptr);
  EXPECT_EQ(registry.findTable("Nobody"), nullptr);
}

}  // namespace
