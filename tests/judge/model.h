// The judge's own picture of a sheet: values, tables, constraints and
// databases, kept apart from the checker's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace judge {

// An int or a string, as a table row holds it.
struct Value {
  bool isInt = true;
  std::int64_t number = 0;
  std::string text;

  static Value ofInt(std::int64_t n) { return Value{true, n, {}}; }
  static Value ofText(std::string s) { return Value{false, 0, std::move(s)}; }
  // As raeval writes it: digits, or the text in single quotes.
  std::string written() const { return isInt ? std::to_string(number) : "'" + text + "'"; }
  friend bool operator==(const Value&, const Value&) = default;
  // Ints before strings; ints by value, strings byte by byte.
  friend bool operator<(const Value& a, const Value& b) {
    if (a.isInt != b.isInt) return a.isInt;
    if (a.isInt) return a.number < b.number;
    return a.text < b.text;
  }
};

using Row = std::vector<Value>;

struct Column {
  std::string name;
  bool isInt = true;
};

struct Operand {
  enum Kind { kColumn, kInt, kText } kind = kColumn;
  std::string text;  // the column's name, or the string constant
  std::int64_t number = 0;
};

struct Condition {
  enum Kind { kCompare, kAnd, kOr, kNot } kind = kCompare;
  std::string op;  // EQ, NEQ, LT, LTE, GT, GTE
  Operand left, right;
  std::vector<Condition> parts;
};

struct TableDef {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::size_t> key;  // the key's columns; empty: no key
  bool neverEmpty = false;
  // Conditions on its columns that every row obeys (the sheet's "--- check").
  std::vector<Condition> checks;
};

// Whether condition holds for row of table, as raeval evaluates a SELECT's
// condition: values of two kinds are never equal nor less than each other;
// ints by value, strings byte by byte.
bool holds(const Condition& condition, const TableDef& table, const Row& row);

// from's columns fromColumns, row by row, are a row of to's toColumns.
struct ForeignKey {
  std::size_t from = 0;
  std::vector<std::size_t> fromColumns;
  std::size_t to = 0;
  std::vector<std::size_t> toColumns;
};

struct Schema {
  std::vector<TableDef> tables;
  std::vector<ForeignKey> foreignKeys;
};

// The rows of each table of a schema, in the schema's order.
using Database = std::vector<std::vector<Row>>;

inline std::size_t rowCount(const Database& db) {
  std::size_t n = 0;
  for (const auto& rows : db) n += rows.size();
  return n;
}

// The length every char column is declared with.
inline constexpr int kCharLength = 10;

// A table's header line: Name(a int, b char(10)).
std::string headerLine(const TableDef& table);
// The tables of db as raeval's input file writes them from line 3 on.
std::string tablesText(const Schema& schema, const Database& db);
// A row as raeval writes it ("1,'a b'"), read back; throws
// std::runtime_error where a value does not read.
Row readRow(const std::string& line);
// The constraint db breaks, in words; empty when it keeps every one.
std::string brokenConstraint(const Schema& schema, const Database& db);

}  // namespace judge
