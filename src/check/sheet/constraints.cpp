/*
 * Checks a database's tables against a sheet's constraints and prints constraints back in the
 * sheet's form. brokenConstraint tries the kinds in a fixed order (non-empty tables, keys, foreign
 * keys, then row checks) and stops at the first break. It reports that constraint's declaring
 * line. Keys and foreign keys read rows at named columns through rowsAt and compare them in
 * RowSet, a hash set of pointers to those rows.
 */
#include "check/sheet/constraints.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "check/run/run.h"
#include "io/printer.h"
#include "model/query_error.h"
#include "model/relation.h"

namespace {

// The rows of the table of that name (none where registry lacks it), read
// at the columns named; nullopt where a column is missing from its schema.
std::optional<std::vector<Row>> rowsAt(const TableRegistry& registry, const ColumnList& columns) {
  std::vector<Row> rows;
  const Table* table = registry.findTable(columns.table);
  // A missing table gives no rows, so a key on it holds and a foreign key from it holds; a missing
  // column gives nullopt, which brokenConstraint reports.
  if (table == nullptr) return rows;
  std::vector<std::size_t> positions;
  for (const std::string& name : columns.columns) {
    const std::ptrdiff_t at = findAttribute(table->schema, name);
    if (at < 0) return std::nullopt;
    positions.push_back(static_cast<std::size_t>(at));
  }
  std::vector<ValueView> views;
  // views is a buffer reused across rows; each selected value becomes a Value through valueOf, in
  // the list's column order, and a row too short for a position just lacks that value.
  table->rows().forEachDecoded(views, [&](const unsigned char*, const std::vector<ValueView>& row) {
    Row part;
    for (const std::size_t at : positions) {
      if (at < row.size()) part.push_back(valueOf(row[at]));
    }
    rows.push_back(std::move(part));
  });
  return rows;
}

// Rows hash alike where rowEquals holds: a value's kind takes part.
struct RowHash {
  std::size_t operator()(const Row* row) const {
    // The length seeds the hash and each value is folded in turn, so the order of values changes
    // the result; strings hash their text, numbers their int32 value.
    std::size_t hash = row->size();
    for (const Value& value : *row) {
      const std::size_t part = value.isString() ? std::hash<std::string_view>{}(value.text())
                                                : std::hash<std::int32_t>{}(value.number()) ^ 1u;
      hash = (hash ^ part) * 0x100000001B3u + 0x9E3779B9u;
    }
    return hash;
  }
};
struct RowPointsEqual {
  bool operator()(const Row* a, const Row* b) const { return rowEquals(*a, *b); }
};
// A set of rows held elsewhere, for lookups in constant time on average.
using RowSet = std::unordered_set<const Row*, RowHash, RowPointsEqual>;

}  // namespace

std::string printedColumns(const ColumnList& columns) {
  std::string text = columns.table + "(";
  for (std::size_t i = 0; i < columns.columns.size(); ++i) {
    if (i > 0) text += ", ";
    text += columns.columns[i];
  }
  return text + ")";
}

std::string printedCheck(const RowCheck& check) { return check.table + " " + check.condition; }

std::string brokenConstraint(const TableRegistry& registry, const Constraints& constraints,
                             std::size_t& line, std::optional<BrokenRow>* where) {
  for (const NonEmpty& table : constraints.nonEmpty) {
    const Table* found = registry.findTable(table.table);
    if (found == nullptr || found->rows().empty()) {
      line = table.line;
      return "table " + table.table + " is never empty, and has no rows";
    }
  }
  for (const Key& key : constraints.keys) {
    const std::optional<std::vector<Row>> rows = rowsAt(registry, key.key);
    if (!rows) {
      line = key.line;
      return "key " + printedColumns(key.key) + ": no such column";
    }
    // seen holds pointers into *rows, which stays unchanged meanwhile. Example: key Sailors(sid)
    // over sid 22, 31, 22: the third insert finds an equal row, and the key is reported broken
    // with it.
    RowSet seen(rows->size());
    for (const Row& row : *rows) {
      if (!seen.insert(&row).second) {
        line = key.line;
        return "key " + printedColumns(key.key) + ": two rows have " + printedRow(row);
      }
    }
  }
  for (const ForeignKey& foreign : constraints.foreignKeys) {
    const std::optional<std::vector<Row>> from = rowsAt(registry, foreign.from);
    const std::optional<std::vector<Row>> to = rowsAt(registry, foreign.to);
    if (!from || !to) {
      line = foreign.line;
      return "foreign key " + printedColumns(foreign.from) + " -> " + printedColumns(foreign.to) +
             ": no such column";
    }
    // A missing target table gives no targets, so any source row breaks the key; a missing source
    // table has no rows and keeps it.
    RowSet targets(to->size());
    for (const Row& row : *to) targets.insert(&row);
    for (const Row& row : *from) {
      if (!targets.contains(&row)) {
        line = foreign.line;
        return "foreign key " + printedColumns(foreign.from) + " -> " + printedColumns(foreign.to) +
               ": " + printedRow(row) + " is not in " + foreign.to.table;
      }
    }
  }
  for (const RowCheck& check : constraints.checks) {
    const Table* table = registry.findTable(check.table);
    // A check on a missing table holds.
    if (table == nullptr) continue;
    std::size_t at = 0;
    std::string broken;
    std::vector<ValueView> views;
    table->rows().forEachDecoded(
        views, [&](const unsigned char*, const std::vector<ValueView>& values) {
          // forEachDecoded visits every row; once a row breaks the check, the rest are skipped
          // here.
          if (!broken.empty()) return;
          bool obeys = false;
          try {
            obeys = check.read->evaluate(values);
          } catch (const QueryError&) {
            // A row too short for the condition obeys nothing.
          }
          if (!obeys) {
            broken = "check " + printedCheck(check) + ": the row " +
                     printedRow(values.data(), values.size()) + " does not obey it";
          } else {
            // at counts the obeying rows before the first broken one, so it ends as that row's
            // index: rows 0 and 1 obey, row 2 breaks, at is 2.
            ++at;
          }
        });
    if (!broken.empty()) {
      line = check.line;
      // line is set for every kind of break, where only for a check.
      if (where != nullptr) *where = BrokenRow{check.table, at};
      return broken;
    }
  }
  // line is left untouched when every constraint holds.
  return {};
}
