// Which columns of the stored tables hold values that can meet: a
// condition compares them, a merge or a foreign key aligns them. Values of
// different classes are never compared by any query of a search, so each
// class can take its values on its own; a column no query reads at all
// (never compared, sorted, merged, printed or constrained) is irrelevant and
// can hold one value in every row.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "check/sheet/constraints.h"
#include "model/table.h"
#include "model/value.h"
#include "query/query_tree.h"

// A column of a stored table: the table's index in the search's list of
// tables and the column's position in its schema.
struct ColumnRef {
  std::size_t table = 0;
  std::size_t column = 0;
};

class ValueClasses {
 public:
  // Every column in a class of its own, irrelevant, without constants.
  explicit ValueClasses(const std::vector<Table>& tables);

  void join(ColumnRef a, ColumnRef b);
  void markRelevant(ColumnRef column);
  // A constant the column's values are compared with.
  void addConstant(ColumnRef column, const Value& constant);

  bool relevant(ColumnRef column) const;
  // The class of a relevant column: columns of the same class and of the
  // same type share it. Classes are numbered from 0 to classCount() - 1.
  std::size_t classOf(ColumnRef column) const;
  std::size_t classCount() const;
  // The constants of a class, of the class's type, ascending, distinct.
  std::vector<Value> constants(std::size_t valueClass) const;
  bool isChar(ColumnRef column) const;

 private:
  std::size_t flat(ColumnRef column) const { return offsets_[column.table] + column.column; }
  std::size_t root(std::size_t at) const;
  // The class numbers, made when first asked for after a change.
  void numberClasses() const;

  std::vector<std::size_t> offsets_;
  std::vector<bool> isChar_;
  mutable std::vector<std::size_t> parent_;
  std::vector<bool> relevant_;
  std::vector<std::vector<Value>> constants_;  // by flat column; merged at the root
  mutable std::vector<std::optional<std::size_t>> numbers_;
  mutable std::size_t count_ = 0;
  mutable bool numbered_ = false;
};

// What a condition read against schema does with the columns it compares,
// added to classes: the two columns a comparison compares are joined, a
// constant a column is compared with is added to its constants, and every
// column compared is relevant. columns: by position in schema, the stored
// column it holds. False where the condition holds a form or an operand
// not known here (what is known is added all the same).
bool addComparisons(ValueClasses& classes, const ConditionNode& condition, const Schema& schema,
                    const std::vector<ColumnRef>& columns);

// Every check's comparisons (addComparisons) on the columns of its table of
// tables: so that each database made stands for every one whose values
// order alike against the checks' constants too, and each either keeps a
// check or breaks it with all those it stands for.
void addChecks(ValueClasses& classes, const std::vector<RowCheck>& checks,
               const std::vector<Table>& tables);
