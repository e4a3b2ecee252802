// The evaluation budget: the caps on steps and on values built, the
// deadline, and that nothing is counted where no budget is set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "check/run/run.h"
#include "model/evaluation_budget.h"
#include "model/table.h"

namespace {

const auto kLater = std::chrono::steady_clock::now() + std::chrono::hours(1);
constexpr std::uint64_t kManySteps = std::uint64_t{1} << 50;

TEST(BudgetTest, TheValuesCapIsPassedAtTheValueBeyondIt) {
  EvaluationBudget budget(kManySteps, 10, kLater);
  budget.spend(4);
  budget.spend(6);  // exactly the cap
  try {
    budget.spend(1);
    ADD_FAILURE() << "the cap was passed without a word";
  } catch (const BudgetExceeded& exceeded) {
    EXPECT_EQ(exceeded.kind(), BudgetExceeded::Kind::VALUES);
  }
}

TEST(BudgetTest, TheStepsCapIsPassedAtTheStepBeyondItWhateverTheValues) {
  EvaluationBudget budget(3, 1000, kLater);
  budget.spend(0);
  budget.spend(5);
  budget.spend(0);  // exactly the cap
  try {
    budget.spend(0);
    ADD_FAILURE() << "the steps were passed without a word";
  } catch (const BudgetExceeded& exceeded) {
    EXPECT_EQ(exceeded.kind(), BudgetExceeded::Kind::STEPS);
  }
}

TEST(BudgetTest, ThePassedDeadlineIsFoundWhileTheRowsAreWalked) {
  EvaluationBudget budget(kManySteps, 1000,
                          std::chrono::steady_clock::now() - std::chrono::seconds(1));
  const BudgetScope scope(budget);
  Table table("T");
  try {
    for (int i = 0; i < 100000; ++i) table.addRow(Row{});
    ADD_FAILURE() << "the deadline was never read";
  } catch (const BudgetExceeded& exceeded) {
    EXPECT_EQ(exceeded.kind(), BudgetExceeded::Kind::CLOCK);
    EXPECT_LE(table.rowCount(), 1024U);
  }
}

TEST(BudgetTest, ScopesNestAndNoBudgetCountsNothing) {
  EXPECT_EQ(EvaluationBudget::current(), nullptr);
  Table table("T");
  for (int i = 0; i < 5000; ++i) table.addRow(Row{Value(1), Value(2)});  // no budget, no limit
  EvaluationBudget outer(kManySteps, 100, kLater);
  {
    const BudgetScope first(outer);
    EvaluationBudget inner(kManySteps, 1, kLater);
    {
      const BudgetScope second(inner);
      EXPECT_EQ(EvaluationBudget::current(), &inner);
      EXPECT_THROW(table.addRow(Row{Value(1), Value(2)}), BudgetExceeded);
    }
    EXPECT_EQ(EvaluationBudget::current(), &outer);
    table.addRow(Row{Value(1), Value(2)});
  }
  EXPECT_EQ(EvaluationBudget::current(), nullptr);
}

// A product is refused before it is built when its values pass the cap,
// and a query under the cap runs.
TEST(BudgetTest, AProductPastTheCapIsRefusedBeforeItIsBuilt) {
  TableRegistry tables;
  Table a("A");
  a.addAttribute(Attribute("a"));
  for (int i = 0; i < 100; ++i) a.addRow(Row{Value(i)});
  tables.registerTable(std::move(a));
  Limits limits;
  limits.values = 100 * 100 * 2 - 1;
  const Outcome refused = runQuery("PRODUCT(A, A)", tables, limits);
  EXPECT_EQ(refused.kind, OutcomeKind::LIMIT);
  EXPECT_EQ(refused.limit, "memory");
  limits.values = 100 * 100 * 2;
  const Outcome built = runQuery("PRODUCT(A, A)", tables, limits);
  ASSERT_EQ(built.kind, OutcomeKind::RESULT);
  EXPECT_EQ(built.result->rows().size(), 10000U);
}

// The work limit is a count: an evaluation has a least number of steps it
// needs, the same at each try, and one step fewer ends it with the time
// limit, however long the clock allows.
TEST(BudgetTest, AnEvaluationNeedsTheSameStepsEveryTime) {
  TableRegistry tables;
  Table a("A");
  a.addAttribute(Attribute("a"));
  for (int i = 0; i < 40; ++i) a.addRow(Row{Value(i)});
  tables.registerTable(std::move(a));
  const char* query = "PROJECT(SELECT(PRODUCT(A, A), LT(a, 20)), a)";
  const auto runsWithin = [&](std::uint64_t work) {
    Limits limits;
    limits.work = work;
    limits.milliseconds = 3'600'000;
    const Outcome outcome = runQuery(query, tables, limits);
    if (outcome.kind == OutcomeKind::LIMIT) {
      EXPECT_EQ(outcome.limit, "time");
    }
    return outcome.kind == OutcomeKind::RESULT;
  };
  const auto leastSteps = [&] {
    std::uint64_t low = 0;  // too few
    std::uint64_t high = 1'000'000;
    EXPECT_TRUE(runsWithin(high));
    while (high - low > 1) {
      const std::uint64_t middle = low + (high - low) / 2;
      (runsWithin(middle) ? high : low) = middle;
    }
    return high;
  };
  const std::uint64_t least = leastSteps();
  EXPECT_GE(least, 40U * 40U);  // every pair is a step
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(leastSteps(), least);
    EXPECT_FALSE(runsWithin(least - 1));
  }
}

// A condition's comparisons past its first on a row are steps too, those
// made only: an AND whose parts all hold makes each, an OR whose first
// holds makes one.
TEST(BudgetTest, EachComparisonPastAConditionsFirstOnARowIsAStep) {
  TableRegistry tables;
  Table a("A");
  a.addAttribute(Attribute("a"));
  constexpr std::uint64_t kRows = 40;
  for (std::uint64_t i = 0; i < kRows; ++i) a.addRow(Row{Value(static_cast<int>(i))});
  tables.registerTable(std::move(a));
  const auto stepsOf = [&](const char* query) {
    const std::uint64_t before = EvaluationBudget::stepsSpent();
    const Outcome outcome = runQuery(query, tables, Limits{});
    EXPECT_EQ(outcome.kind, OutcomeKind::RESULT) << query;
    return EvaluationBudget::stepsSpent() - before;
  };
  const std::uint64_t one = stepsOf("SELECT(A, LT(a, 1000))");
  EXPECT_EQ(stepsOf("SELECT(A, AND(AND(LT(a, 1000), GTE(a, 0)), NEQ(a, 5000)))"), one + 2 * kRows);
  EXPECT_EQ(stepsOf("SELECT(A, OR(LT(a, 1000), OR(GTE(a, 0), NEQ(a, 5000))))"), one);
  EXPECT_EQ(stepsOf("SELECT(A, NOT(NOT(LT(a, 1000))))"), one);
}

}  // namespace
