// The decision reads every operator and every condition keyword of the
// engine's tables: a query made of each, decided against itself on a small
// sheet, is decided (proved, or right up to some rows), never undecided. An
// operator or a condition keyword added to the engine fails here until the
// decision learns it, instead of leaving every decision of a query that
// uses it silently undecided.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "check/decide/decide.h"
#include "check/sheet/sheet.h"
#include "query/keywords.h"

namespace {

const char* const kSheet = R"(=== sheet Kinds
=== instance small visible
R(a int, b char(3))
1, 'x'
2, 'y'

S(c int, d char(3))
2, 'y'
3, 'z'

=== exercise any
--- reference R
)";

// A query of R(a int, b char(3)) and S(c int, d char(3)) with the operator
// at its root. Every kind is named: an operator added to the engine does
// not compile here until it has its query.
std::string queryOf(OperatorKind kind) {
  switch (kind) {
    case OperatorKind::UNION:
      return "UNION(R, S)";
    case OperatorKind::MINUS:
      return "MINUS(R, S)";
    case OperatorKind::PRODUCT:
      return "PRODUCT(R, S)";
    case OperatorKind::PROJECT:
      return "PROJECT(R, b)";
    case OperatorKind::RENAME:
      return "RENAME(R, T(x, y))";
    case OperatorKind::SELECT:
      return "SELECT(R, EQ(a, 1))";
  }
  return "";
}

// A condition of R's rows with the keyword at its root, made from its entry
// alone: its arguments conditions or operands, as many as it takes.
std::string conditionOf(const ConditionKeyword& entry) {
  static constexpr std::array<std::string_view, 2> kConditions = {"EQ(a, 1)", "LT(b, 'y')"};
  static constexpr std::array<std::string_view, 2> kOperands = {"a", "2"};
  const std::array<std::string_view, 2>& arguments =
      entry.argumentsAreConditions ? kConditions : kOperands;
  std::string text(entry.keyword);
  text += '(';
  const auto count = static_cast<std::size_t>(entry.arguments);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += arguments.at(i % arguments.size());
  }
  return text + ')';
}

void expectDecided(const Sheet& sheet, const std::string& query) {
  DecideOptions options;
  options.rows = 3;
  const Decision decision = decide(allowedDatabases(sheet, sheet.exercises.front()), query, query,
                                   RowPolicy::SET, ColumnPolicy::POSITION, options);
  EXPECT_NE(decision.kind, DecisionKind::UNDECIDED)
      << query << " is not decided: the decision does not read what it holds";
  EXPECT_NE(decision.kind, DecisionKind::WRONG) << query << " differs from itself";
}

TEST(DecisionKindsTest, EveryOperatorIsDecided) {
  const Sheet sheet = readSheet(kSheet, "kinds");
  for (const OperatorKeyword& entry : kOperatorKeywords) {
    SCOPED_TRACE(entry.keyword);
    expectDecided(sheet, queryOf(entry.kind));
  }
}

TEST(DecisionKindsTest, EveryConditionKeywordIsDecided) {
  const Sheet sheet = readSheet(kSheet, "kinds");
  for (const ConditionKeyword& entry : kConditionKeywords) {
    SCOPED_TRACE(entry.keyword);
    expectDecided(sheet, "SELECT(R, " + conditionOf(entry) + ")");
  }
}

}  // namespace
