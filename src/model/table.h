// Tables and the registry of the tables read from the input file.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/evaluation_budget.h"
#include "model/packed_rows.h"
#include "model/value.h"
#include "model/value_view.h"

// A named relation: packed rows in the order they were appended, and a
// schema. No invariant ties the rows to the schema. Copies are deep.
class Table {
 public:
  explicit Table(std::string tableName) : name(std::move(tableName)) {}
  // A table of rows built elsewhere (none by default): nothing is counted.
  Table(std::string tableName, Schema tableSchema, PackedRows rows = PackedRows())
      : schema(std::move(tableSchema)), name(std::move(tableName)), rows_(std::move(rows)) {}

  // Appends at the end; nothing is checked.
  void addAttribute(Attribute attribute) { schema.push_back(std::move(attribute)); }

  // Appends a row, given as its values, as a general row or as built;
  // counts its values against the evaluation budget, if one is set.
  void addRow(const ValueView* values, std::size_t count) {
    spendBudget(count);
    rows_.addRow(values, count);
  }
  void addRow(const Row& row);
  void addRow(const PackedRowBuilder& row) {
    spendBudget(row.size());
    rows_.append(row);
  }

  const PackedRows& rows() const { return rows_; }
  std::size_t rowCount() const { return rows_.size(); }
  // Hands the rows over, leaving none.
  PackedRows takeRows() && { return std::move(rows_); }
  // The same name and schema, without the rows.
  Table withoutRows() const { return Table(name, schema); }

  Schema schema;
  std::string name;

 private:
  PackedRows rows_;
};

// The tables of the input file by name, ordered by bytes. Filled while the
// input is read, then only looked up.
class TableRegistry {
 public:
  // Keeps the table under its own name unless that name is already taken:
  // the first table of a name stays and a later one is dropped silently.
  void registerTable(Table table);

  // The table stored under exactly this name (case-sensitive), or nullptr.
  const Table* findTable(std::string_view name) const;

  // The same tables, names and schemas, without their rows.
  TableRegistry withoutRows() const;

 private:
  std::map<std::string, Table, std::less<>> tables_;
};
