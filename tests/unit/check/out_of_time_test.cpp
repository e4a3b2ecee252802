// The clock as a safety net: an answer whose check it stops is marked out of
// time, which is no grade, and its report says so; the counted limits mark
// nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check/grade/checker.h"
#include "check/report/report_details.h"
#include "check/sheet/sheet.h"

namespace {

// The clock is a safety net: where it, and not a counted limit, ends any
// of an answer's work, the answer is marked out of time (no grade), and an
// evaluation it stops says "clock", not the steps' "time".
TEST(OutOfTimeTest, AnAnswerTheClockStopsIsOutOfTimeAndOneTheCountsStopIsNot) {
  std::string sheetText = "=== instance big visible\nA(a int)\n";
  for (int i = 0; i < 300; ++i) sheetText += std::to_string(i) + "\n";
  for (const char* table : {"B(b int)", "C(c int)"}) {
    sheetText += std::string("\n") + table + "\n";
    for (int i = 0; i < 300; ++i) sheetText += std::to_string(i) + "\n";
  }
  sheetText += "\n=== exercise same\n--- reference SELECT(A, GT(a, 5))\n";
  const Sheet sheet = readSheet(sheetText, "big");
  const Exercise& exercise = sheet.exercises[0];
  const std::string right = "SELECT(A, NOT(LTE(a, 5)))";
  // 27 million rows: far past a millisecond, or 10,000 steps.
  const std::string runaway = "PROJECT(SELECT(PRODUCT(A, PRODUCT(B, C)), GT(a, 5)), a)";

  struct Case {
    const char* what;
    std::string query;
    std::uint32_t evaluationMs;
    std::uint32_t decisionMs;
    std::uint64_t work;
    bool outOfTime;
  };
  const std::vector<Case> cases = {
      {"right, decided within the clock", right, 60'000, 60'000, 200'000'000, false},
      {"the decision's search stopped by the clock", right, 60'000, 0, 200'000'000, true},
      {"an evaluation stopped by the clock", runaway, 1, 60'000, 200'000'000, true},
      {"an evaluation stopped by its counted work", runaway, 60'000, 60'000, 10'000, false},
  };
  for (const Case& c : cases) {
    CheckOptions options;
    options.limits.milliseconds = c.evaluationMs;
    options.limits.work = c.work;
    options.decideOptions.milliseconds = c.decisionMs;
    const AnswerResult answer = checkAnswer(sheet, exercise, c.query, options);
    EXPECT_EQ(answer.outOfTime, c.outOfTime) << c.what;
    if (c.decisionMs == 0) {
      // Its report says the clock stopped the search, not that the
      // databases could not be tried.
      ASSERT_TRUE(answer.decision) << c.what;
      EXPECT_EQ(answer.decision->kind, DecisionKind::UNDECIDED);
      EXPECT_EQ(decisionTest(answer, 1).details.front(),
                "the grader ran out of time before it finished the smallest databases");
    }
    if (c.query == runaway) {
      ASSERT_EQ(answer.verdict, Verdict::LIMIT) << c.what;
      EXPECT_EQ(answer.instances[0].limit, c.outOfTime ? "clock" : "time") << c.what;
    }
  }
}

}  // namespace
