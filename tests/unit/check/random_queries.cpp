/*
 * Implements the tests' own difference oracle and the random query and table generators.
 * printedRun runs a query and flattens its result into strings of types, names and row lines, and
 * textsDiffer compares two such flattenings under the row and column policies. Every random choice
 * in the generators goes through below, so one seed fixes the output. condition recurses with a
 * shrinking nesting depth, pairQuery picks one of five query shapes over A and B, and columnQuery
 * nests one-column queries, using names_ to make fresh rename names.
 */
#include "random_queries.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "check/run/run.h"

namespace {

// A result as the oracle compares it: its schema's types (and names), and
// its rows' printed lines.
struct Printed {
  std::string types;
  std::string names;
  std::vector<std::string> rows;
};

// Any outcome other than a result gives nullopt. Each attribute adds its kind and length to types,
// so char(3) adds "c3 ".
std::optional<Printed> printedRun(std::string_view query, const TableRegistry& tables) {
  const Outcome ran = runQuery(query, tables, Limits{});
  if (ran.kind != OutcomeKind::RESULT) return std::nullopt;
  Printed printed;
  for (const Attribute& attribute : ran.result->schema()) {
    printed.types += attribute.isChar() ? 'c' : 'i';
    printed.types += std::to_string(attribute.length());
    printed.types += ' ';
    printed.names += attribute.name();
    printed.names += ' ';
  }
  const std::string text = printedResult(*ran.result);
  // The first printed line is skipped; the rows are the lines that follow it.
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == at) break;  // the empty line after the rows
    printed.rows.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return printed;
}

}  // namespace

bool textsDiffer(std::string_view a, std::string_view b, const TableRegistry& tables,
                 RowPolicy rows, ColumnPolicy columns) {
  std::optional<Printed> x = printedRun(a, tables);
  std::optional<Printed> y = printedRun(b, tables);
  // A query that does not run is never counted as differing.
  if (!x || !y) return false;
  // Types are always compared, while names are compared only under the names policy.
  if (x->types != y->types) return true;
  if (columns == ColumnPolicy::NAMES && x->names != y->names) return true;
  // Under the list policy the rows are compared in order. Otherwise they are sorted, and under the
  // set policy repeats are dropped too, so rows {"1","1"} and {"1"} differ as a bag but are equal
  // as a set.
  if (rows != RowPolicy::LIST) {
    for (Printed* printed : {&*x, &*y}) {
      std::sort(printed->rows.begin(), printed->rows.end());
      if (rows == RowPolicy::SET) {
        printed->rows.erase(std::unique(printed->rows.begin(), printed->rows.end()),
                            printed->rows.end());
      }
    }
  }
  return x->rows != y->rows;
}

std::string RandomQueries::condition(const std::vector<std::string>& columns,
                                     const std::vector<std::string>& constants, int nesting) {
  static const std::vector<std::string> kComparisons = {"EQ", "NEQ", "LT", "LTE", "GT", "GTE"};
  // At nesting 0 the result is always a comparison. Otherwise picks 0 and 1 give a comparison (2
  // in 5), 2 gives NOT, 3 gives AND and 4 gives OR.
  const std::uint64_t pick = nesting <= 0 ? 0 : below(5);
  if (pick <= 1) {
    const std::string& left = columns[below(columns.size())];
    const std::string right =
        below(2) == 0 ? constants[below(constants.size())] : columns[below(columns.size())];
    return kComparisons[below(kComparisons.size())] + "(" + left + ", " + right + ")";
  }
  if (pick == 2) return "NOT(" + condition(columns, constants, nesting - 1) + ")";
  const std::string first = condition(columns, constants, nesting - 1);
  const std::string second = condition(columns, constants, nesting - 1);
  return std::string(pick == 3 ? "AND" : "OR") + "(" + first + ", " + second + ")";
}

TableRegistry RandomQueries::pairTables() {
  TableRegistry registry;
  // A and B share the column name b, so products and joins of them can match rows.
  for (const auto& [name, first, second] : {std::tuple{"A", "a", "b"}, std::tuple{"B", "b", "c"}}) {
    Table table(name);
    table.addAttribute(Attribute(first));
    table.addAttribute(Attribute(second));
    // Each table gets 0 to 8 rows with values 0 to 3.
    const std::uint64_t rows = below(9);
    for (std::uint64_t r = 0; r < rows; ++r) {
      table.addRow(Row{Value(static_cast<std::int32_t>(below(4))),
                       Value(static_cast<std::int32_t>(below(4)))});
    }
    registry.registerTable(std::move(table));
  }
  return registry;
}

std::string RandomQueries::pairQuery() {
  static const std::vector<std::string> kConstants = {"0", "1", "2", "3"};
  const auto over = [&](const std::vector<std::string>& columns) {
    return condition(columns, kConstants, 2);
  };
  switch (below(5)) {
    case 0:
      return "SELECT(A, " + over({"a", "b"}) + ")";
    case 1:
      return "PROJECT(SELECT(A, " + over({"a", "b"}) + "), a)";
    case 2:
      // B's b is renamed to b2 so the product's columns do not clash, and EQ(b, b2) makes it a
      // join.
      return "PROJECT(SELECT(PRODUCT(A, RENAME(B, R(b2, c))), AND(EQ(b, b2), " + over({"a", "c"}) +
             ")), a, c)";
    case 3:
      return "MINUS(PROJECT(A, b), PROJECT(SELECT(B, " + over({"b", "c"}) + "), b))";
    default:
      return "UNION(PROJECT(SELECT(A, " + over({"a", "b"}) + "), b), PROJECT(B, b))";
  }
}

std::pair<std::string, std::string> RandomQueries::columnQuery(int depth) {
  static const std::vector<std::string> kConstants = {"1", "3"};
  // From depth 2 only the base tables A and B can be picked, which ends the recursion.
  const std::uint64_t pick = depth >= 2 ? below(2) : below(7);
  switch (pick) {
    case 0:
      return {"A", "a"};
    case 1:
      return {"B", "b"};
    case 2: {
      auto [inner, column] = columnQuery(depth + 1);
      return {"PROJECT(" + inner + ", " + column + ")", column};
    }
    case 3: {
      auto [inner, column] = columnQuery(depth + 1);
      return {"SELECT(" + inner + ", " + condition({column}, kConstants, 1) + ")", column};
    }
    case 4:
    case 5: {
      auto [left, column] = columnQuery(depth + 1);
      // The right operand's column name is not used; the result keeps the left operand's name.
      auto [right, unused] = columnQuery(depth + 1);
      return {std::string(pick == 4 ? "UNION(" : "MINUS(") + left + ", " + right + ")", column};
    }
    default: {
      auto [left, column] = columnQuery(depth + 1);
      auto [right, unused] = columnQuery(depth + 1);
      // The counter gives a fresh name each time (c1, c2, …), so nested renames never clash.
      std::string renamed = "c";
      renamed += std::to_string(++names_);
      // The query keeps either the left column or the renamed right one, chosen with even odds.
      const std::string kept = below(2) == 0 ? column : renamed;
      return {"PROJECT(SELECT(PRODUCT(" + left + ", RENAME(" + right + ", R(" + renamed + "))), " +
                  condition({column, renamed}, kConstants, 1) + "), " + kept + ")",
              kept};
    }
  }
}
