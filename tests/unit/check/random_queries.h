// Random queries for the checker's property tests, from a seed: the same
// seed gives the same queries, tables and choices.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/sheet/sheet.h"
#include "model/table.h"

// The tests' own oracle of a difference, which shares nothing with the
// checker's comparison: whether queries a and b both run on tables (by
// raeval's reading of their texts) and give results that differ under the
// policies, compared as their printed lines (the schema's types, and its
// names under the names policy; the rows as lines, sorted and, as a set,
// without repeats, unless as a list).
bool textsDiffer(std::string_view a, std::string_view b, const TableRegistry& tables,
                 RowPolicy rows, ColumnPolicy columns);

class RandomQueries {
 public:
  explicit RandomQueries(std::uint64_t seed) : random_(seed) {}

  // A number from 0 to n - 1 (n > 0).
  std::uint64_t below(std::uint64_t n) { return random_() % n; }

  // A condition over columns (not empty): a comparison of a column with a
  // column or one of constants (not empty), or NOT, AND and OR of
  // conditions nested up to nesting deep.
  std::string condition(const std::vector<std::string>& columns,
                        const std::vector<std::string>& constants, int nesting);

  // Tables A(a, b) and B(b, c) of up to eight rows each, values 0 to 3, so
  // that rows meet and repeat.
  TableRegistry pairTables();

  // A query over pairTables' A and B: a selection, projection, join,
  // difference or union of them with a random condition (constants 0 to 3).
  std::string pairQuery();

  // A query of one int column over A(a) and B(b), its operators nested up
  // to two deep (from depth), and that column's name; its conditions compare
  // with 1 and 3.
  std::pair<std::string, std::string> columnQuery(int depth = 0);

 private:
  std::mt19937_64 random_;
  int names_ = 0;  // the renamed columns made so far
};
