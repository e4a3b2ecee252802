// A wrong answer's hints: the repair they give is itself a right answer,
// the place they name is the one the repair changes, a long answer's repair
// is not searched, and only a wrong result or schema gets them.
#include "check/hints/hints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/grade/checker.h"
#include "check/sheet/sheet.h"

namespace {

const char* const kSheet = R"(=== sheet Hints
--- hints all
=== instance people visible
P(name char(8), age int)
'Ann', 30
'Bob', 39
'Cid', 45

=== exercise young
--- reference PROJECT(SELECT(P, LT(age, 40)), name)
--- forbid UNION
)";

// Each wrong answer that one edit repairs: its hint's repair, checked as
// an answer, is right on the instance and decided right; the text outside
// the place it names is the answer's own.
TEST(HintsTest, TheRepairIsARightAnswerChangedOnlyAtThePlaceNamed) {
  const Sheet sheet = readSheet(kSheet, "s");
  const Exercise& exercise = sheet.exercises[0];
  const std::vector<std::string> answers = {
      "PROJECT(SELECT(P, LT(age, 39)), name)",
      "PROJECT(SELECT(P, GTE(age, 40)), name)",
      "PROJECT(SELECT(P, AND(LT(age, 40), GT(age, 30))), name)",
      "PROJECT(SELECT(P, LT(age, 40)), name, age)",
      "PROJECT( SELECT(P,  LT(age,  39)) ,  name )",
  };
  for (const std::string& answer : answers) {
    const AnswerResult result = checkAnswer(sheet, exercise, answer);
    ASSERT_TRUE(result.hint) << answer;
    const Hint& hint = *result.hint;
    EXPECT_EQ(hint.levels, kHintLevels) << answer;
    ASSERT_TRUE(hint.where && hint.kind && hint.repair) << answer;
    const TextSpan span = hint.where->span;
    ASSERT_TRUE(span.first >= 1 && span.first <= span.last && span.last <= answer.size()) << answer;
    EXPECT_EQ(hint.where->text, answer.substr(span.first - 1, span.last - span.first + 1));
    const std::string& repaired = hint.repair->query;
    const std::string before = answer.substr(0, span.first - 1);
    const std::string after = answer.substr(span.last);
    EXPECT_TRUE(repaired.starts_with(before) && repaired.ends_with(after) &&
                repaired.size() >= before.size() + after.size())
        << answer << " -> " << repaired;
    const AnswerResult checked = checkAnswer(sheet, exercise, repaired);
    EXPECT_EQ(checked.verdict, Verdict::RIGHT) << repaired;
    ASSERT_TRUE(checked.decision) << repaired;
    EXPECT_EQ(checked.decision->kind, hint.repair->right) << repaired;
    EXPECT_FALSE(checked.hint) << repaired;
  }
}

// Up to kRepairedQueryBytes the repair is searched; past it the hint says
// only what the instance showed.
TEST(HintsTest, ALongAnswersRepairIsNotSearched) {
  const Sheet sheet = readSheet(kSheet, "s");
  const std::string start = "PROJECT(SELECT(P, LT(age, 39)),";
  const std::string end = "name)";
  const std::string longest =
      start + std::string(kRepairedQueryBytes - start.size() - end.size(), ' ') + end;
  ASSERT_EQ(longest.size(), kRepairedQueryBytes);
  const AnswerResult searched = checkAnswer(sheet, sheet.exercises[0], longest);
  ASSERT_TRUE(searched.hint);
  EXPECT_TRUE(searched.hint->where && searched.hint->repair);
  const AnswerResult past =
      checkAnswer(sheet, sheet.exercises[0], start + " " + longest.substr(start.size()));
  ASSERT_TRUE(past.hint);
  EXPECT_FALSE(past.hint->where);
  EXPECT_FALSE(past.hint->repair);
  EXPECT_EQ(past.hint->kind, "the answer lacks rows it should give");
}

// An answer that no change of one or two places repairs: level 1 names the
// step where it goes wrong on the smallest tables, level 2 says it with
// their values. A repaired answer's level 2 says the step after the
// repair's kind.
TEST(HintsTest, AnAnswerFarFromRightGetsTheStepWhereItGoesWrong) {
  const Sheet sheet = readSheet(kSheet, "s");
  const std::string far = "PROJECT(SELECT(P, AND(GT(age, 40), EQ(name, 'Cid'))), name)";
  const AnswerResult result = checkAnswer(sheet, sheet.exercises[0], far);
  ASSERT_TRUE(result.hint && result.hint->step && result.hint->where && result.hint->kind);
  EXPECT_FALSE(result.hint->repair);
  EXPECT_EQ(result.hint->step->kind, StepKind::CONDITION_HOLDS);
  EXPECT_EQ(result.hint->step->row, "'Cid'");
  EXPECT_EQ(result.hint->step->instance, "people");
  EXPECT_EQ(spanText(far, result.hint->step->span), "SELECT(P, AND(GT(age, 40), EQ(name, 'Cid')))");
  EXPECT_EQ(result.hint->where->text, "GT(age, 40)");
  EXPECT_EQ(*result.hint->kind,
            "the row 'Cid' should not be there: your SELECT at columns 9-52 keeps it, as "
            "`GT(age, 40)` holds where age is 45");
  const AnswerResult near =
      checkAnswer(sheet, sheet.exercises[0], "PROJECT(SELECT(P, LT(age, 39)), name)");
  ASSERT_TRUE(near.hint && near.hint->kind && near.hint->repair && near.hint->step);
  EXPECT_EQ(near.hint->where->text, "LT");
  EXPECT_EQ(*near.hint->kind,
            "a comparison's boundary; the row 'Bob' is missing: your SELECT at columns 9-30 drops "
            "the one row it could come from, as `LT(age, 39)` is false where age is 39");
}

// Only a wrong result or a wrong schema gets a hint, and only where the
// decision is on.
TEST(HintsTest, OnlyAWrongResultOrSchemaGetsOne) {
  const Sheet sheet = readSheet(kSheet, "s");
  struct Case {
    const char* answer;
    bool decide;
    bool hinted;
  };
  const std::vector<Case> cases = {
      {"PROJECT(SELECT(P, LTE(age, 39)), name)", true, false},     // right
      {"PROJECT(SELECT(P, LT(age, 39)), nome)", true, false},      // error
      {"UNION(PROJECT(P, name), PROJECT(P, name))", true, false},  // not allowed
      {"PROJECT(SELECT(P, LT(age, 39)), name)", true, true},       // wrong result
      {"PROJECT(SELECT(P, LT(age, 40)), age)", true, true},        // wrong schema
      {"PROJECT(SELECT(P, LT(age, 39)), name)", false, false},     // no decision
  };
  for (const Case& c : cases) {
    CheckOptions options;
    options.decide = c.decide;
    const AnswerResult result = checkAnswer(sheet, sheet.exercises[0], c.answer, options);
    EXPECT_EQ(result.hint.has_value(), c.hinted) << c.answer;
  }
}

// Other columns that no repair explains: the place is the list of the
// PROJECT or RENAME that gives them, the kind names them, with their types
// where the names are the same.
TEST(HintsTest, OtherColumnsArePlacedAtTheListThatGivesThem) {
  const Sheet sheet = readSheet(kSheet, "s");
  struct Case {
    const char* answer;
    const char* where;
    const char* kind;
  };
  const std::vector<Case> cases = {
      {"PROJECT(SELECT(P, GT(age, 44)), age, name)", "age, name",
       "the answer's columns are not the ones asked for: it gives age, name, and the columns "
       "asked for are name"},
      {"SELECT(RENAME(PROJECT(SELECT(P, GT(age, 44)), age), Q(name)), GT(name, 0))", "name",
       "the answer's columns are not the ones asked for: it gives name (a number), and the "
       "columns asked for are name (a text)"},
  };
  for (const Case& c : cases) {
    const AnswerResult result = checkAnswer(sheet, sheet.exercises[0], c.answer);
    EXPECT_EQ(result.verdict, Verdict::WRONG_SCHEMA) << c.answer;
    ASSERT_TRUE(result.hint) << c.answer;
    EXPECT_FALSE(result.hint->repair) << c.answer;
    ASSERT_TRUE(result.hint->where) << c.answer;
    EXPECT_EQ(result.hint->where->text, c.where);
    EXPECT_EQ(result.hint->where->span.first, std::string(c.answer).find(c.where) + 1);
    EXPECT_EQ(result.hint->kind, c.kind);
  }
}

TEST(HintsTest, ASpansTextIsThatOfTheQueryLine) {
  EXPECT_EQ(spanText("PROJECT(T, a)", {9, 9}), "T");
  EXPECT_EQ(spanText("\xEF\xBB\xBFPROJECT(T, a)", {1, 7}), "PROJECT");
  EXPECT_EQ(spanText("PROJECT(T, a)", {12, 20}), "a)");
  EXPECT_EQ(spanText("PROJECT(T, a)", {14, 15}), "");
  EXPECT_EQ(spanText("PROJECT(T, a)", {}), "");
}

}  // namespace
