#include "check/sheet/constraints.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "check/sheet/run.h"
#include "model/relation.h"

namespace {

// The rows of the table of that name (none where registry lacks it), read
// at the columns named; nullopt where a column is missing from its schema.
std::optional<std::vector<Row>> rowsAt(const TableRegistry& registry, const ColumnList& columns) {
  std::vector<Row> rows;
  const Table* table = registry.findTable(columns.table);
  if (table == nullptr) return rows;
  std::vector<std::size_t> positions;
  for (const std::string& name : columns.columns) {
    const std::ptrdiff_t at = columnIndex(table->schema, name);
    if (at < 0) return std::nullopt;
    positions.push_back(static_cast<std::size_t>(at));
  }
  std::vector<ValueView> views;
  table->rows().forEachDecoded(views, [&](const unsigned char*, const std::vector<ValueView>& row) {
    Row part;
    for (const std::size_t at : positions) {
      if (at < row.size()) part.push_back(valueOf(row[at]));
    }
    rows.push_back(std::move(part));
  });
  return rows;
}

bool contains(const std::vector<Row>& rows, const Row& row) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const Row& other) { return rowEquals(other, row); });
}

}  // namespace

std::ptrdiff_t columnIndex(const Schema& schema, const std::string& name) {
  for (std::size_t i = 0; i < schema.size(); ++i) {
    if (schema[i].name() == name) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

std::string printedColumns(const ColumnList& columns) {
  std::string text = columns.table + "(";
  for (std::size_t i = 0; i < columns.columns.size(); ++i) {
    if (i > 0) text += ", ";
    text += columns.columns[i];
  }
  return text + ")";
}

std::string brokenConstraint(const TableRegistry& registry, const Constraints& constraints,
                             std::size_t& line) {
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
    for (std::size_t i = 0; i < rows->size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (rowEquals((*rows)[i], (*rows)[j])) {
          line = key.line;
          return "key " + printedColumns(key.key) + ": two rows have " + printedRow((*rows)[i]);
        }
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
    for (const Row& row : *from) {
      if (!contains(*to, row)) {
        line = foreign.line;
        return "foreign key " + printedColumns(foreign.from) + " -> " + printedColumns(foreign.to) +
               ": " + printedRow(row) + " is not in " + foreign.to.table;
      }
    }
  }
  return {};
}
