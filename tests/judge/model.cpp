/*
 * Writes a schema's tables as text, reads one written row back, evaluates conditions on a row and
 * finds the first constraint a database breaks. A Database holds one row list per table at the
 * schema's index, so tablesText and brokenConstraint expect db to have an entry for every table.
 * holds serves both the table checks here and SELECT conditions elsewhere.
 */
#include "model.h"

#include <set>
#include <stdexcept>

namespace judge {

// Columns appear in declared order and every char column shows kCharLength, e.g. "T(a int, b
// char(10))".
std::string headerLine(const TableDef& table) {
  std::string line = table.name + "(";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) line += ", ";
    line += table.columns[i].name;
    line += table.columns[i].isInt ? " int" : " char(" + std::to_string(kCharLength) + ")";
  }
  return line + ")";
}

// Spaces and commas only separate; a quote opens text that runs to the next quote, and anything
// else must be a run of decimal digits. "1,'a b'" gives int 1 then text "a b"; a sign or a letter
// throws, and an empty line gives an empty row.
Row readRow(const std::string& line) {
  Row row;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == ',') {
      ++at;
    } else if (c == '\'') {
      const std::size_t end = line.find('\'', at + 1);
      if (end == std::string::npos) throw std::runtime_error("a string does not end: " + line);
      row.push_back(Value::ofText(line.substr(at + 1, end - at - 1)));
      at = end + 1;
    } else {
      std::size_t end = at;
      while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
      if (end == at) throw std::runtime_error("a value that does not read: " + line);
      row.push_back(Value::ofInt(std::stoll(line.substr(at, end - at))));
      at = end;
    }
  }
  return row;
}

// Tables are separated by a blank line; each has its header line, then one line per row with
// values joined by ", ".
std::string tablesText(const Schema& schema, const Database& db) {
  std::string text;
  for (std::size_t t = 0; t < schema.tables.size(); ++t) {
    if (t > 0) text += "\n";
    text += headerLine(schema.tables[t]) + "\n";
    for (const Row& row : db[t]) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) text += ", ";
        text += row[i].written();
      }
      text += "\n";
    }
  }
  return text;
}

namespace {

Row pick(const Row& row, const std::vector<std::size_t>& columns) {
  Row part;
  for (const std::size_t c : columns) part.push_back(row[c]);
  return part;
}

std::string writtenRow(const Row& row) {
  std::string text = "(";
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) text += ",";
    text += row[i].written();
  }
  return text + ")";
}

std::string columnList(const TableDef& table, const std::vector<std::size_t>& columns) {
  std::string text = table.name + "(";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += ", ";
    text += table.columns[columns[i]].name;
  }
  return text + ")";
}

}  // namespace

namespace {

// A column name not in table yields the text "no such column", which then compares like any other
// string.
Value operandValue(const Operand& operand, const TableDef& table, const Row& row) {
  switch (operand.kind) {
    case Operand::kColumn:
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (table.columns[c].name == operand.text) return row.at(c);
      }
      return Value::ofText("no such column");
    case Operand::kInt:
      return Value::ofInt(operand.number);
    case Operand::kText:
      return Value::ofText(operand.text);
  }
  return {};
}

}  // namespace

// AND and OR read parts[0] and parts[1] and short-circuit; NOT reads parts[0] only.
bool holds(const Condition& condition, const TableDef& table, const Row& row) {
  switch (condition.kind) {
    case Condition::kAnd:
      return holds(condition.parts[0], table, row) && holds(condition.parts[1], table, row);
    case Condition::kOr:
      return holds(condition.parts[0], table, row) || holds(condition.parts[1], table, row);
    case Condition::kNot:
      return !holds(condition.parts[0], table, row);
    case Condition::kCompare:
      break;
  }
  const Value l = operandValue(condition.left, table, row);
  const Value r = operandValue(condition.right, table, row);
  // Values of two kinds are neither equal nor less, either way.
  const bool equal = l == r;
  // Example: int 3 against text '3' leaves equal, less and greater all false, so EQ, LT and GTE
  // fail while NEQ holds. Any op not matched below falls through to GTE.
  const bool less = l.isInt == r.isInt && l < r;
  const bool greater = l.isInt == r.isInt && r < l;
  const std::string& op = condition.op;
  if (op == "EQ") return equal;
  if (op == "NEQ") return !equal;
  if (op == "LT") return less;
  if (op == "LTE") return less || equal;
  if (op == "GT") return greater;
  return greater || equal;  // GTE
}

// Per table, rows are checked for width, types and ints within 0..2147483647, then the checks,
// then emptiness, then key uniqueness; foreign keys are tested only after every table passes, and
// the first failure is returned.
std::string brokenConstraint(const Schema& schema, const Database& db) {
  for (std::size_t t = 0; t < schema.tables.size(); ++t) {
    const TableDef& table = schema.tables[t];
    for (const Row& row : db[t]) {
      if (row.size() != table.columns.size())
        return "a row of " + table.name + " has the wrong width";
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (row[c].isInt != table.columns[c].isInt)
          return "a value of the wrong type in " + table.name;
        if (row[c].isInt && (row[c].number < 0 || row[c].number > 2147483647)) {
          return "an int out of range in " + table.name;
        }
      }
    }
    for (const Condition& check : table.checks) {
      for (const Row& row : db[t]) {
        if (!holds(check, table, row)) {
          return "a row of " + table.name + " breaks a check: " + writtenRow(row);
        }
      }
    }
    if (table.neverEmpty && db[t].empty()) return "never-empty " + table.name + " is empty";
    // A repeated key tuple fails to insert, e.g. key {0} over rows (1,'a') and (1,'b') reports
    // "repeats (1)".
    if (!table.key.empty()) {
      std::set<Row> seen;
      for (const Row& row : db[t]) {
        if (!seen.insert(pick(row, table.key)).second) {
          return "key " + columnList(table, table.key) + " repeats " +
                 writtenRow(pick(row, table.key));
        }
      }
    }
  }
  // Target tuples are gathered first so each source row costs one lookup; an empty target table
  // fails every source row.
  for (const ForeignKey& fk : schema.foreignKeys) {
    std::set<Row> targets;
    for (const Row& row : db[fk.to]) targets.insert(pick(row, fk.toColumns));
    for (const Row& row : db[fk.from]) {
      if (targets.count(pick(row, fk.fromColumns)) == 0) {
        return "foreign key " + columnList(schema.tables[fk.from], fk.fromColumns) + " -> " +
               columnList(schema.tables[fk.to], fk.toColumns) + " misses " +
               writtenRow(pick(row, fk.fromColumns));
      }
    }
  }
  return {};
}

}  // namespace judge
