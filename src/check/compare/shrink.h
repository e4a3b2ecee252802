// Shrinking an instance to the smallest tables that still show a
// difference: ddmin over the rows of all its tables together.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "check/run/limits.h"
#include "check/sheet/constraints.h"
#include "check/sheet/sheet.h"
#include "model/table.h"
#include "ops/tree_query.h"

// For each table, the positions (ascending) of the rows kept.
using RowSelection = std::vector<std::vector<std::size_t>>;

// Starting from every row of tables of the given sizes, on which differs
// holds, removes chunks of rows, halving their size down to single rows,
// keeping each removal after which differs still holds. The result is a
// selection on which differs holds and from which no single row can be
// removed with differs still holding, unless differs was called
// `evaluations` times first (the smallest selection found by then is
// returned: the same on every machine). differs is never called on the full
// selection.
RowSelection shrinkRows(const std::vector<std::size_t>& tableSizes,
                        const std::function<bool(const RowSelection&)>& differs,
                        std::size_t evaluations);

// Copies of the tables of names in registry, in that order (every name must
// be there), with their rows as the engine reads a stored table's: one copy
// for all the sub-instances taken from them.
std::vector<Table> tablesNamed(const TableRegistry& registry,
                               const std::vector<std::string>& names);

// A registry of the tables, each keeping the rows selection names, in order.
TableRegistry selectRows(const std::vector<Table>& tables, const RowSelection& selection);

// shrinkRows over the rows of tables, which keep the constraints and on
// which query and reference differ: a selection counts where it keeps the
// constraints and the two differ on it (compareOn).
RowSelection shrinkDifference(const std::vector<Table>& tables, const TreeQuery& query,
                              const TreeQuery& reference, RowPolicy rows, ColumnPolicy columns,
                              const Constraints& constraints, const Limits& limits,
                              std::size_t evaluations);
