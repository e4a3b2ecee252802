// What a sheet says of the databases it allows besides their schemas: keys,
// foreign keys, tables that are never empty and conditions a table's rows
// obey. Instances are checked against them, and the decision only ever
// builds databases that keep them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/table.h"
#include "query/condition.h"
#include "query/query_tree.h"

// The columns of one table, by name.
struct ColumnList {
  std::string table;
  std::vector<std::string> columns;  // at least one
};

// No two rows of table agree on every column of the key.
struct Key {
  ColumnList key;
  std::size_t line = 0;  // the sheet's line that declares it
};

// Every row of from, read at its columns, is a row of to read at its
// columns (as many columns on both sides, of the same types).
struct ForeignKey {
  ColumnList from;
  ColumnList to;
  std::size_t line = 0;
};

// The table has at least one row.
struct NonEmpty {
  std::string table;
  std::size_t line = 0;
};

// Every row of table obeys condition, a condition of the query language
// read against the table's schema: a SELECT of the table with it keeps every
// row. A condition on one row at a time, so that any rows taken from a
// table whose rows obey it obey it too.
struct RowCheck {
  std::string table;
  // As the sheet writes it, without the blanks around it.
  std::string condition;
  // The condition read by the engine's reader, as a SELECT on the table
  // reads it; one for every copy of the constraints.
  std::shared_ptr<const Condition> read;
  // The same condition as a tree (query/query_tree.h): what it compares.
  ConditionNode tree;
  std::size_t line = 0;
};

struct Constraints {
  std::vector<Key> keys;
  std::vector<ForeignKey> foreignKeys;
  std::vector<NonEmpty> nonEmpty;
  std::vector<RowCheck> checks;

  bool empty() const {
    return keys.empty() && foreignKeys.empty() && nonEmpty.empty() && checks.empty();
  }
};

// Where a constraint is broken by one row alone (a check): its table and
// the row's place there, from 0.
struct BrokenRow {
  std::string table;
  std::size_t row = 0;
};

// Whether the tables named in registry keep every constraint. Returns an
// empty text when they do; otherwise what the first broken one is, with
// the sheet's line that declares it in line ("key Sailors(sid): two rows
// have sid 22"), and where a check is broken and where is given, the row
// that breaks it there. A table a constraint names that registry lacks counts as
// a table without rows.
std::string brokenConstraint(const TableRegistry& registry, const Constraints& constraints,
                             std::size_t& line, std::optional<BrokenRow>* where = nullptr);

// The constraint as a sheet writes it: "Sailors(sid)", "Reserves(sid) ->
// Sailors(sid)", "Boats".
std::string printedColumns(const ColumnList& columns);
// A check as a sheet writes it: "Flight NEQ(orig, dest)".
std::string printedCheck(const RowCheck& check);
