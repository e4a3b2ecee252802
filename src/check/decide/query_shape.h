// What the decision needs to know of a query, read from its tree made ready
// on the tables (ops/tree_query.h, each node's schema known): the tables it names, which columns it
// compares, sorts, merges or prints, the constants it compares them with,
// and the operators that bound what a search must try.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/decide/value_classes.h"
#include "model/table.h"
#include "ops/tree_query.h"

// A column of one of the rows a branch reads: the row's place in the
// branch's tables and the column's position in its table's schema.
struct BranchColumn {
  std::size_t read = 0;
  std::size_t column = 0;
};

// One branch of a query: the rows it reads, one of a stored table for each
// time it names the table, and what its conditions say of them.
struct Branch {
  // The stored tables, by index, in the order the branch names them.
  std::vector<std::size_t> tables;
  // By result column: the column of a row read that gives it.
  std::vector<BranchColumn> columns;
  // Columns equal in the rows read wherever the branch gives a row: an EQ
  // of two columns that a SELECT's condition holds alone or in an AND.
  std::vector<std::pair<BranchColumn, BranchColumn>> equal;
};

struct QueryShape {
  // By table index: whether the query names the table.
  std::vector<bool> reads;
  // By table index: whether the order of the table's rows can change the
  // query's result as it is compared (it reaches a merge, or the result
  // when the order counts); a PROJECT sorts away the order of its operand.
  std::vector<bool> ordersRows;
  bool hasMinus = false;
  // Whether a PROJECT is anywhere in the query: it keeps each row once.
  bool hasProject = false;
  // Whether every operator and condition of the query is one whose effect
  // on the columns is known here; where not, nothing the decision would
  // claim can rest on the rest of the shape.
  bool known = true;
  // By result column: a column of a stored table it takes its values from.
  std::vector<ColumnRef> columns;
  // Whether its result is sorted and duplicate-free on every database: a
  // PROJECT, and SELECT, RENAME, UNION, MINUS and PRODUCT of such results.
  bool sorted = false;
  // The query's branches: a UNION takes one of its operands in each, and
  // each branch reads the tables it lists, once for each time it names
  // them; none for a query of too many branches. The result of a query
  // without MINUS is the union of what its branches give.
  std::optional<std::vector<Branch>> branches;
};

// Reads query's tree (made against tables, whose names and schemas it reads) and adds to classes
// what the query does with each column: joins the columns a condition compares or a merge aligns,
// marks relevant every column it compares, sorts, merges or prints, and adds the constants a column
// is compared with. ordered: whether the order of the query's result counts.
QueryShape shapeOf(const TreeQuery& query, const std::vector<Table>& tables, bool ordered,
                   ValueClasses& classes);
