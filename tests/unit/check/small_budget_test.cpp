// What the checker claims under a small budget of work rests on what it
// finished: a repair is offered only where its decision is proved or
// finished the size it states (never up to no rows, never undecided), and
// a counterexample is certified only where every smaller size was
// finished. Each budget of a range is tried, so that the budgets where a
// search stops just short of a size are among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "check/decide/decide.h"
#include "check/grade/checker.h"
#include "check/sheet/sheet.h"
#include "check/validate/sheet_validation.h"

namespace {

// An exercise whose wrong answer has its columns wrong: it differs from the
// reference on the empty database already, and one edit (a PROJECT put
// around it) makes it the reference.
const char* const kColumns = R"(=== sheet Columns
--- hints all
=== instance seen visible
T(x int, y int)
1, 2
3, 4

=== exercise xs
--- reference PROJECT(T, x)
)";

TEST(SmallBudgetTest, ARepairIsNeverDecidedOnNoRowsOrNotDecided) {
  const Sheet sheet = readSheet(kColumns, "columns");
  validateSheet(sheet);
  const Exercise& exercise = sheet.exercises[0];
  const AllowedDatabases allowed = allowedDatabases(sheet, exercise);
  int onNoRows = 0;   // budgets whose search of the repair finishes no row
  int undecided = 0;  // budgets too small to decide it at all
  int offered = 0;
  for (std::uint64_t work = 0; work <= 400; ++work) {
    CheckOptions options;
    options.decideOptions.work = work;
    // What the repair's own search finishes with this budget.
    const Decision repaired = decide(allowed, "PROJECT(T, x)", "PROJECT(T, x)", exercise.rows,
                                     exercise.columns, options.decideOptions);
    onNoRows += repaired.kind == DecisionKind::UP_TO && repaired.rows == 0;
    undecided += repaired.kind == DecisionKind::UNDECIDED;
    const AnswerResult answer = checkAnswer(sheet, exercise, "T", options);
    ASSERT_TRUE(answer.hint) << work;
    if (!answer.hint->repair) continue;
    ++offered;
    const HintRepair& repair = *answer.hint->repair;
    EXPECT_TRUE(repair.right == DecisionKind::PROVED ||
                (repair.right == DecisionKind::UP_TO && repair.rows >= 1))
        << "work " << work << ": " << repair.query << " " << decisionKindName(repair.right) << " "
        << repair.rows;
  }
  // The range holds budgets of each kind, and the default one repairs.
  EXPECT_GT(onNoRows, 0);
  EXPECT_GT(undecided, 0);
  const AnswerResult answer = checkAnswer(sheet, exercise, "T");
  ASSERT_TRUE(answer.hint && answer.hint->repair);
  EXPECT_EQ(answer.hint->repair->query, "PROJECT(T, x)");
  EXPECT_EQ(answer.hint->repair->right, DecisionKind::PROVED);
  (void)offered;
}

const Sheet& sailors() {
  static const Sheet sheet = [] {
    std::ifstream in(std::string(RAEVAL_SHEETS_DIR) + "/sailors.sheet");
    std::stringstream text;
    text << in.rdbuf();
    Sheet read = readSheet(text.str(), "sailors");
    validateSheet(read);
    // Without hints: only the counterexamples are looked at.
    for (Exercise& exercise : read.exercises) exercise.hints = 0;
    return read;
  }();
  return sheet;
}

// The guide's wrong answer to never-red: its smallest tables of the
// visible instance hold 4 rows, and no database of fewer rows tells it
// from the reference. Under each budget the decision finishes some sizes
// (what it finishes searching up to 3 rows, decided apart): the
// counterexample is certified exactly where it finished every size below
// 4.
TEST(SmallBudgetTest, ACounterexampleIsCertifiedOnlyWhereEverySmallerSizeWasFinished) {
  const Sheet& sheet = sailors();
  const Exercise& exercise = *sheet.findExercise("never-red");
  const std::string answer =
      "MINUS(PROJECT(Sailors, sid), PROJECT(SELECT(PRODUCT(Reserves, RENAME(Boats, B(b, bname, "
      "color))), EQ(color, 'red')), sid))";
  const AllowedDatabases allowed = allowedDatabases(sheet, exercise);
  int certified = 0;
  int justShort = 0;  // budgets that finish 2 rows and not 3
  for (std::uint64_t work = 1; work <= 20'000'000; work = work * 3 / 2 + 1) {
    CheckOptions options;
    options.decideOptions.work = work;
    options.decideOptions.rows = 5;
    DecideOptions search = options.decideOptions;
    search.rows = 3;
    const Decision decision = decide(allowed, answer, exercise.references[0].query, exercise.rows,
                                     exercise.columns, search);
    const AnswerResult result = checkAnswer(sheet, exercise, answer, options);
    ASSERT_TRUE(result.instances[0].counterexample) << work;
    const Counterexample& example = *result.instances[0].counterexample;
    ASSERT_EQ(example.rows, 4U) << work;
    const bool finishedBelow = decision.finished && *decision.finished >= 3;
    EXPECT_EQ(example.certified, finishedBelow) << "work " << work;
    certified += example.certified;
    justShort += decision.finished == std::optional<std::size_t>(2);
  }
  EXPECT_GT(certified, 0);
  EXPECT_GT(justShort, 0);
}

}  // namespace
