/*
 * Shrinks a set of tables to a small set of rows on which two queries still differ. shrinkRows
 * runs a ddmin-style search over every row of every table, taken together as one list, and calls a
 * predicate on each candidate selection. shrinkDifference supplies that predicate: it rebuilds the
 * tables from a selection with selectRows, checks the constraints and runs compareOn. tablesNamed
 * makes one copy of the stored tables, and every candidate is cut from that copy. A selection
 * lists, for each table, the positions of the rows it keeps, in ascending order.
 */
#include "check/compare/shrink.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "check/compare/compare.h"
#include "model/relation.h"

namespace {

// One row of the combined search, given by its table and its position among that table's rows.
struct Item {
  std::size_t table;
  std::size_t row;
};

// Groups items by table. Items are made table by table in ascending row order, and removals keep
// the rest in order, so each table's list comes out ascending. A table with no items left gets an
// empty list, so the result has one entry per table.
RowSelection selectionOf(const std::vector<Item>& items, std::size_t tables) {
  RowSelection selection(tables);
  for (const Item& item : items) selection[item.table].push_back(item.row);
  return selection;
}

}  // namespace

RowSelection shrinkRows(const std::vector<std::size_t>& tableSizes,
                        const std::function<bool(const RowSelection&)>& differs,
                        std::size_t evaluations) {
  // Every row of every table, table by table: sizes {2, 1} give (0,0), (0,1), (1,0).
  std::vector<Item> items;
  for (std::size_t t = 0; t < tableSizes.size(); ++t) {
    for (std::size_t r = 0; r < tableSizes[t]; ++r) items.push_back({t, r});
  }
  // Chunks of half the rows, then of a quarter, ... down to single rows;
  // a pass of single rows is repeated until it removes nothing, since a
  // removal can make another row removable.
  std::size_t chunk = std::max<std::size_t>(items.size() / 2, 1);
  // A reused buffer for the items left after one chunk is removed; it is swapped with items on
  // success, and its old contents are cleared on the next try.
  std::vector<Item> candidate;
  // If every table starts empty, or every row has been removed, the search ends with an empty
  // selection.
  while (!items.empty()) {
    bool removed = false;
    std::size_t start = 0;
    while (start < items.size()) {
      // The budget is checked before each call, so differs runs at most `evaluations` times. The
      // items kept so far are returned as they stand.
      if (evaluations == 0) return selectionOf(items, tableSizes.size());
      --evaluations;
      const std::size_t end = std::min(start + chunk, items.size());
      candidate.clear();
      candidate.insert(candidate.end(), items.begin(),
                       items.begin() + static_cast<std::ptrdiff_t>(start));
      candidate.insert(candidate.end(), items.begin() + static_cast<std::ptrdiff_t>(end),
                       items.end());
      // On success start stays put, so the next chunk begins at the same index of the shorter
      // list. Example: with 5 rows and chunk 2, if removing rows 0 and 1 succeeds, the next try
      // removes what were rows 2 and 3.
      if (differs(selectionOf(candidate, tableSizes.size()))) {
        items.swap(candidate);
        removed = true;
      } else {
        start = end;
      }
    }
    // With single rows, a pass that removed something is repeated, and a pass that removes nothing
    // ends the search. Larger chunks halve after each pass, whether or not the pass removed
    // anything: 5 rows go through chunk 2, then chunk 1.
    if (chunk == 1) {
      if (!removed) break;
    } else {
      chunk = std::max<std::size_t>(chunk / 2, 1);
    }
  }
  return selectionOf(items, tableSizes.size());
}

std::vector<Table> tablesNamed(const TableRegistry& registry,
                               const std::vector<std::string>& names) {
  std::vector<Table> tables;
  tables.reserve(names.size());
  // findTable's result is dereferenced, so every name must be registered.
  for (const std::string& name : names) tables.push_back(*registry.findTable(name));
  return tables;
}

TableRegistry selectRows(const std::vector<Table>& tables, const RowSelection& selection) {
  TableRegistry registry;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const Table& whole = tables[t];
    Table part = whole.withoutRows();
    // Pointers to the rows in the order forEach yields them, so position r in a selection picks
    // the r-th of those rows.
    std::vector<const unsigned char*> rows;
    rows.reserve(whole.rowCount());
    whole.rows().forEach([&rows](const unsigned char* row) { rows.push_back(row); });
    std::vector<ValueView> views;
    // selection needs an entry for every table, and each position must be below that table's row
    // count. Rows are added in the selection's order.
    for (const std::size_t r : selection[t]) {
      // decode refills views for each row, so one vector serves every row.
      PackedRows::decode(rows[r], views);
      part.addRow(views.data(), views.size());
    }
    registry.registerTable(std::move(part));
  }
  return registry;
}

RowSelection shrinkDifference(const std::vector<Table>& tables, const TreeQuery& query,
                              const TreeQuery& reference, RowPolicy rows, ColumnPolicy columns,
                              const Constraints& constraints, const Limits& limits,
                              std::size_t evaluations) {
  std::vector<std::size_t> sizes;
  sizes.reserve(tables.size());
  for (const Table& table : tables) sizes.push_back(table.rowCount());
  return shrinkRows(
      sizes,
      [&](const RowSelection& selection) {
        // A candidate counts only if its tables still keep every constraint, so a removal that
        // breaks one is refused. It must also get DIFFER from compareOn: a candidate on which
        // either query gives no result (an error or a limit) is refused as well.
        const TableRegistry kept = selectRows(tables, selection);
        std::size_t line = 0;
        return brokenConstraint(kept, constraints, line).empty() &&
               compareOn(query, reference, kept, rows, columns, limits) == Comparison::DIFFER;
      },
      evaluations);
}
