// What a sheet says of the databases it allows besides their schemas: keys,
// foreign keys and tables that are never empty. Instances are checked
// against them, and the decision only ever builds databases that keep them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/table.h"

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

struct Constraints {
  std::vector<Key> keys;
  std::vector<ForeignKey> foreignKeys;
  std::vector<NonEmpty> nonEmpty;

  bool empty() const { return keys.empty() && foreignKeys.empty() && nonEmpty.empty(); }
};

// Whether the tables named in registry keep every constraint. Returns an
// empty text when they do; otherwise what the first broken one is, with
// the sheet's line that declares it in line ("key Sailors(sid): two rows
// have sid 22"). A table a constraint names that registry lacks counts as
// a table without rows.
std::string brokenConstraint(const TableRegistry& registry, const Constraints& constraints,
                             std::size_t& line);

// The constraint as a sheet writes it: "Sailors(sid)", "Reserves(sid) ->
// Sailors(sid)", "Boats".
std::string printedColumns(const ColumnList& columns);
