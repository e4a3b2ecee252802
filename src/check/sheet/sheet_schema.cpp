/*
 * Reads the argument text of a sheet's key, foreign-key, never-empty and check lines into
 * constraint values, checks those values against the schema's tables, and reports where an
 * instance's tables or rows disagree with a header. Key and foreign-key readers both build on
 * readColumnList; each reader returns a value whose last field is 0. readCheck accepts a condition
 * only after three tests: its parentheses balance, it reads as an engine Condition against the
 * table's schema with nothing left over, and it reads again inside a SELECT whose tree
 * refuseMixedKinds then walks. Every problem is raised as SchemaError, so a caller gets one
 * message per failure.
 */
#include "check/sheet/sheet_schema.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "check/run/run.h"
#include "io/printer.h"
#include "model/query_error.h"
#include "model/value_view.h"
#include "ops/read_tree.h"
#include "query/keywords.h"
#include "text/char_stream.h"

namespace {

// Only spaces and tabs are dropped, at both ends; a newline or other whitespace stays, so "
// \tab\n" keeps its "\n".
std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The first table with exactly that name wins; the pointer points into tables and stays valid only
// while that vector is unchanged.
const Table* findTable(const std::vector<Table>& tables, const std::string& name) {
  for (const Table& table : tables) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

// Resolves the i-th name of list to its column's Attribute; i must be below list.columns.size(),
// which this does not test.
const Attribute& columnOf(const std::vector<Table>& tables, const ColumnList& list, std::size_t i) {
  const Table* table = findTable(tables, list.table);
  if (table == nullptr) throw SchemaError("no table " + list.table + " in the schema");
  const std::ptrdiff_t at = findAttribute(table->schema, list.columns[i]);
  if (at < 0) throw SchemaError("no column " + list.columns[i] + " in table " + list.table);
  return table->schema[static_cast<std::size_t>(at)];
}

}  // namespace

ColumnList readColumnList(std::string_view text) {
  const std::string whole = trimmed(text);
  const std::size_t open = whole.find('(');
  // An empty text has no "(", so the test stops before back() would read an empty string; only the
  // first "(" counts as the opening one.
  if (open == std::string::npos || whole.back() != ')') {
    throw SchemaError("expected TABLE(COLUMN, ...), found \"" + whole + "\"");
  }
  ColumnList list;
  list.table = trimmed(std::string_view(whole).substr(0, open));
  // Drops the "(" and the final ")": for "R(a, b)", open is 1 and the size is 7, so inside is the
  // 4 characters "a, b".
  std::string_view inside = std::string_view(whole).substr(open + 1, whole.size() - open - 2);
  // Splits at every comma; any empty piece raises, so "R()", "R(a,,b)" and "R(a,)" are all
  // refused.
  for (;;) {
    const std::size_t comma = inside.find(',');
    std::string name = trimmed(inside.substr(0, comma));
    if (name.empty()) throw SchemaError("an empty column name in \"" + whole + "\"");
    list.columns.push_back(std::move(name));
    if (comma == std::string_view::npos) break;
    inside.remove_prefix(comma + 1);
  }
  if (list.table.empty()) throw SchemaError("no table name in \"" + whole + "\"");
  return list;
}

Key readKey(std::string_view text) { return Key{readColumnList(text), 0}; }

ForeignKey readForeignKey(std::string_view text) {
  // Splits at the first "->" only; readColumnList trims each side itself, so blanks around the
  // arrow do not matter.
  const std::size_t arrow = text.find("->");
  if (arrow == std::string_view::npos) {
    throw SchemaError("expected TABLE(COLUMN, ...) -> TABLE(COLUMN, ...), found \"" +
                      trimmed(text) + "\"");
  }
  return ForeignKey{readColumnList(text.substr(0, arrow)), readColumnList(text.substr(arrow + 2)),
                    0};
}

NonEmpty readNonEmpty(std::string_view text) {
  // Only the name is read here; whether the table exists is left to checkConstraintColumns.
  NonEmpty table{trimmed(text), 0};
  if (table.table.empty()) throw SchemaError("expected a table's name");
  return table;
}

namespace {

// The kind of value an operand of a condition read against schema gives, a
// string or not; none for what is no operand (or names no column).
std::optional<bool> operandIsString(const ConditionNode& node, const Schema& schema) {
  // A LITERAL node with no literal value fails this test and then the next one, so it yields none.
  if (node.kind == ConditionKind::LITERAL && node.literal) return node.literal->isString();
  if (node.kind != ConditionKind::ATTRIBUTE) return std::nullopt;
  const int at = findAttribute(schema, node.attribute);
  if (at < 0) return std::nullopt;
  return schema[static_cast<std::size_t>(at)].isChar();
}

// Refuses a comparison of an int with a string anywhere in node: it is the
// same for every row, and a check of one is a slip.
void refuseMixedKinds(const ConditionNode& node, const Schema& schema) {
  const ConditionKeyword* form = conditionKeywordOf(node.kind);
  if (form == nullptr) return;
  // Conditions such as AND hold conditions, not values, so only their operands can compare two
  // kinds.
  if (form->argumentsAreConditions) {
    for (const ConditionNode& operand : node.operands) refuseMixedKinds(operand, schema);
    return;
  }
  // A keyword node with other than two operands is left unchecked.
  if (node.operands.size() != 2) return;
  const std::optional<bool> left = operandIsString(node.operands[0], schema);
  const std::optional<bool> right = operandIsString(node.operands[1], schema);
  // Refused only when both kinds are known and differ: GT(rating, 'x') with an int rating gives
  // false and true, and raises "holds for no row".
  if (!left || !right || *left == *right) return;
  throw SchemaError(printCondition(node) + " compares an int with a string, which holds for " +
                    (node.kind == ConditionKind::NEQ ? "every row" : "no row"));
}

}  // namespace

RowCheck readCheck(std::string_view text, const std::vector<Table>& tables) {
  const std::string whole = trimmed(text);
  // The table name runs to the first space, not a tab: "Flight NEQ(orig, dest)" gives table
  // "Flight" and condition "NEQ(orig, dest)"; with no space the condition stays empty and the text
  // is refused.
  const std::size_t space = whole.find(' ');
  RowCheck check;
  check.table = whole.substr(0, space);
  if (space != std::string::npos) check.condition = trimmed(std::string_view(whole).substr(space));
  if (check.table.empty() || check.condition.empty()) {
    throw SchemaError("expected TABLE CONDITION, found \"" + whole + "\"");
  }
  const Table* table = findTable(tables, check.table);
  if (table == nullptr) throw SchemaError("no table " + check.table + " in the schema");
  // A SELECT's condition runs to the ")" that balances the parentheses
  // opened in it, quotes or not: the check's must be all of its text.
  int depth = 0;
  for (const char c : check.condition) {
    if (c == '(') ++depth;
    // A ")" that closes more than was opened stops the count at -1: "GT(a, 0))" goes 1, 0, -1 and
    // is refused; "GT(a, 0" ends at 1 and is refused too.
    if (c == ')' && --depth < 0) break;
  }
  if (depth != 0) {
    throw SchemaError("the parentheses of \"" + check.condition +
                      "\" do not balance (quotes do not keep them apart, as in a SELECT)");
  }
  CharStream stream(check.condition);
  try {
    // A QueryError becomes a SchemaError so that the sheet's reader, which catches SchemaError,
    // can add the line.
    check.read = std::make_shared<const Condition>(table->schema, stream, true);
  } catch (const QueryError& error) {
    throw SchemaError("the condition does not read: " + error.message());
  }
  // stream.column() serves as the offset where the reading stopped; clamping it to the text's size
  // keeps substr from throwing.
  const std::string after = trimmed(
      std::string_view(check.condition).substr(std::min(stream.column(), check.condition.size())));
  if (!after.empty()) throw SchemaError("text after the condition: \"" + after + "\"");
  // The condition is read again, as the SELECT on a single table T with the check table's schema,
  // to get it as a tree; only the schema counts, not the check table's name.
  TableRegistry alone;
  alone.registerTable(Table("T", table->schema));
  const std::optional<QueryNode> select =
      readQueryTree("SELECT(T, " + check.condition + ")", alone);
  // Both a failed read and a SELECT whose condition came back empty are refused.
  if (!select || !select->condition) throw SchemaError("the condition does not read");
  check.tree = *select->condition;
  refuseMixedKinds(check.tree, table->schema);
  return check;
}

void checkConstraintColumns(const std::vector<Table>& tables, const Key& key) {
  // Each columnOf call is made only for the SchemaError it may raise; the Attribute it returns is
  // dropped.
  for (std::size_t i = 0; i < key.key.columns.size(); ++i) columnOf(tables, key.key, i);
}

void checkConstraintColumns(const std::vector<Table>& tables, const ForeignKey& foreign) {
  // Comparing the counts first keeps the index i of foreign.to.columns in range in the loop below.
  if (foreign.from.columns.size() != foreign.to.columns.size()) {
    throw SchemaError("the two sides of a foreign key name different numbers of columns");
  }
  for (std::size_t i = 0; i < foreign.from.columns.size(); ++i) {
    // Columns are paired by position; a missing table or column on either side raises from
    // columnOf before any types are compared.
    if (!attributesCompatible(columnOf(tables, foreign.from, i), columnOf(tables, foreign.to, i))) {
      throw SchemaError("columns " + foreign.from.columns[i] + " and " + foreign.to.columns[i] +
                        " of a foreign key differ in type");
    }
  }
}

void checkConstraintColumns(const std::vector<Table>& tables, const NonEmpty& table) {
  if (findTable(tables, table.table) == nullptr) {
    throw SchemaError("no table " + table.table + " in the schema");
  }
}

std::string schemaDifference(const std::vector<Table>& schema, const TableRegistry& instance,
                             const std::vector<std::string>& instanceTables,
                             std::string_view against) {
  // Goes through schema's tables in order and returns only the first difference found; tables the
  // instance has beyond the schema are looked for afterwards.
  for (const Table& table : schema) {
    const Table* found = instance.findTable(table.name);
    if (found == nullptr) {
      return "table " + table.name + " of " + std::string(against) + " is missing";
    }
    // Headers are compared as printed text, so they agree exactly when printedSchema prints them
    // the same.
    const std::string expected = printedSchema(table.name, table.schema);
    const std::string given = printedSchema(found->name, found->schema);
    if (given != expected) {
      std::string difference = "table " + given;
      difference += " differs from ";
      difference += against;
      difference += "'s ";
      difference += expected;
      return difference;
    }
  }
  // Extra tables are looked for among the names listed in instanceTables, not among everything the
  // registry holds.
  for (const std::string& name : instanceTables) {
    if (findTable(schema, name) == nullptr) {
      return "table " + name + " is not in " + std::string(against);
    }
  }
  return {};
}

// row is written only at the end: it receives the number of rows that agreed before the first one
// that differs, which is that row's index, or the row count when all agree.
std::string rowDifference(const Table& table, std::size_t& row) {
  // The loader keeps a row as it is written: its values' number and kinds
  // are its own.
  std::string difference;
  std::size_t at = 0;
  std::vector<ValueView> views;
  table.rows().forEachDecoded(views, [&](const unsigned char*,
                                         const std::vector<ValueView>& values) {
    // After a difference is found, the walk still visits the remaining rows, but each call returns
    // at once.
    if (!difference.empty()) return;
    const std::string printed = printedRow(values.data(), values.size());
    if (values.size() != table.schema.size()) {
      difference = "table " + table.name + " has a row of " + std::to_string(values.size()) +
                   " of its " + std::to_string(table.schema.size()) + " values: " + printed;
    }
    // When the value count differs, difference is already set and this loop does not run, so c
    // never goes past the header's last column.
    for (std::size_t c = 0; c < values.size() && difference.empty(); ++c) {
      const Attribute& column = table.schema[c];
      if (values[c].isString == column.isChar()) continue;
      difference = "table " + table.name + " has " + printedRow(&values[c], 1) + " in its " +
                   (column.isChar() ? "char" : "int") + " column " + column.name() + ": " + printed;
    }
    // at stops growing at the first differing row: if rows 0 and 1 agree and row 2 has 3 of 4
    // values, at ends at 2.
    if (difference.empty()) ++at;
  });
  row = at;
  return difference;
}
