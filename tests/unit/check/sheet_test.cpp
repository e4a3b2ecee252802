// Reading exercise sheets: what a sheet holds once read, and every fault
// that refuses a sheet as a whole, at the sheet's line, whether reading it
// or running its references finds it.
#include "check/sheet/sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "check/validate/sheet_validation.h"
#include "model/relation.h"
#include "ops/forms.h"
#include "query/condition.h"
#include "query/evaluator.h"
#include "query/keywords.h"

namespace {

constexpr const char* kSheet = R"(# Two exercises on one table
# and a second comment line
=== sheet Numbers
--- text
Some numbers.

=== instance small visible
T(x int, y char(4))
1, 'a'
2, 'b'

=== instance wide hidden points 3
T(x int, y char(4))
5, 'e'

T(z int)
9

=== exercise big
--- text
The numbers above 1.
--- reference SELECT(T, GT(x, 1))
--- reference SELECT(T, NOT(LTE(x, 1)))
--- rows bag
--- columns names
--- forbid minus Union
--- require SELECT
--- instances wide
--- instance own hidden counterexample shown
T(x int, y char(4))
3, 'c'


=== exercise all
--- reference T
)";

TEST(SheetTest, ReadsBlocksSectionsPoliciesAndInstances) {
  const Sheet sheet = readSheet(kSheet, "numbers.sheet");
  EXPECT_EQ(sheet.title, "Numbers");
  EXPECT_EQ(sheet.comment, "# Two exercises on one table\n# and a second comment line\n");
  EXPECT_EQ(sheet.text, "Some numbers.\n");
  // The two sheet-level instances come first, then big's own.
  ASSERT_EQ(sheet.instances.size(), 3U);

  // small, visible with no options, is worth 1 point and shows counterexamples. wide is hidden and
  // shows none, while own is hidden yet shows them because its header says counterexample shown.
  const Instance& small = sheet.instances[0];
  EXPECT_EQ(small.name, "small");
  EXPECT_TRUE(small.visible);
  EXPECT_EQ(small.points, 1);
  EXPECT_TRUE(small.counterexampleShown);
  // The line of an instance is the sheet line of its === header.
  EXPECT_EQ(small.line, 7U);
  EXPECT_EQ(small.tablesText, "T(x int, y char(4))\n1, 'a'\n2, 'b'\n");
  ASSERT_NE(small.registry.findTable("T"), nullptr);
  EXPECT_EQ(Relation(*small.registry.findTable("T")).rowCount(), 2U);

  const Instance& wide = sheet.instances[1];
  EXPECT_FALSE(wide.visible);
  EXPECT_EQ(wide.points, 3);
  EXPECT_FALSE(wide.counterexampleShown);
  EXPECT_EQ(wide.tableNames, (std::vector<std::string>{"T"}));  // the second T is dropped
  EXPECT_EQ(wide.tableLines, (std::vector<std::size_t>{13}));   // the sheet's line of its header
  // The registry's T is the first one read, with both columns x and y, not the one-column table
  // that follows it.
  EXPECT_EQ(wide.registry.findTable("T")->schema.size(), 2U);

  const Instance& own = sheet.instances[2];
  EXPECT_TRUE(own.own);
  EXPECT_FALSE(own.visible);
  EXPECT_TRUE(own.counterexampleShown);
  EXPECT_EQ(own.tablesText, "T(x int, y char(4))\n3, 'c'\n");  // trailing empty lines dropped

  ASSERT_EQ(sheet.exercises.size(), 2U);
  const Exercise& big = sheet.exercises[0];
  EXPECT_EQ(big.id, "big");
  EXPECT_EQ(big.text, "The numbers above 1.\n");
  ASSERT_EQ(big.references.size(), 2U);
  EXPECT_EQ(big.references[1].query, "SELECT(T, NOT(LTE(x, 1)))");
  EXPECT_EQ(big.references[1].line, 23U);
  EXPECT_EQ(big.rows, RowPolicy::BAG);
  EXPECT_EQ(big.columns, ColumnPolicy::NAMES);
  // forbid reads minus and Union whatever their letter case, and keeps them in the order they are
  // written.
  EXPECT_EQ(big.forbid, (std::vector<Keyword>{OperatorKind::MINUS, OperatorKind::UNION}));
  EXPECT_EQ(big.require, (std::vector<Keyword>{OperatorKind::SELECT}));
  // big's --- instances names wide (index 1), and its own instance (index 2) is added after it.
  EXPECT_EQ(big.instances, (std::vector<std::size_t>{1, 2}));

  const Exercise& all = sheet.exercises[1];
  EXPECT_EQ(all.rows, RowPolicy::SET);
  EXPECT_EQ(all.columns, ColumnPolicy::POSITION);
  // all has no --- instances section, so it gets both sheet-level instances but not big's own at
  // index 2.
  EXPECT_EQ(all.instances, (std::vector<std::size_t>{0, 1}));  // every sheet-level one
  // findExercise gives a pointer into sheet.exercises, or nullptr for an unknown id.
  EXPECT_EQ(sheet.findExercise("all"), &all);
  EXPECT_EQ(sheet.findExercise("none"), nullptr);
}

TEST(SheetTest, ReadsCrlfLinesAndAByteOrderMark) {
  // A byte order mark opens the text and every line ends in CRLF; neither may reach the table's
  // rows or the reference's text.
  const Sheet sheet = readSheet(
      "\xEF\xBB\xBF=== instance i visible\r\nT(x int)\r\n7\r\n=== exercise e\r\n--- reference "
      "T\r\n",
      "crlf.sheet");
  EXPECT_EQ(Relation(*sheet.instances[0].registry.findTable("T")).rowCount(), 1U);
  EXPECT_EQ(sheet.exercises[0].references[0].query, "T");
}

// The decision's points: an exercise's own "--- decision points N", else
// the sheet block's, else 1; each with the line that gave it.
TEST(SheetTest, TheDecisionsPointsComeFromTheExerciseTheSheetOrOne) {
  const std::string instance = "=== instance i visible points 3\nT(x int)\n1\n\n";
  struct Case {
    const char* what;
    std::string sheet;
    std::vector<int> points;         // of each exercise
    std::vector<std::size_t> lines;  // where each was given
  };
  const std::vector<Case> cases = {
      {"by default", instance + "=== exercise a\n--- reference T\n", {1}, {5}},
      {"the exercise's",
       instance + "=== exercise a\n--- reference T\n--- decision points 4\n"
                  "=== exercise b\n--- decision points 0\n--- reference T\n",
       {4, 0},
       {7, 9}},
      {"the sheet's, or the exercise's own",
       "=== sheet S\n--- decision points 2\n" + instance +
           "=== exercise a\n--- reference T\n=== exercise b\n--- reference T\n"
           "--- decision   points   7\n",
       {2, 7},
       {2, 11}},
  };
  for (const Case& c : cases) {
    const Sheet sheet = readSheet(c.sheet, "s");
    // The count is checked first so that indexing c.points and c.lines below stays within the
    // sheet's exercises.
    ASSERT_EQ(sheet.exercises.size(), c.points.size()) << c.what;
    for (std::size_t e = 0; e < c.points.size(); ++e) {
      EXPECT_EQ(sheet.exercises[e].decisionPoints, c.points[e]) << c.what;
      EXPECT_EQ(sheet.exercises[e].decisionLine, c.lines[e]) << c.what;
    }
  }
}

// The hint levels: an exercise's own "--- hints", else the sheet block's,
// else none; each value the highest level it gives.
TEST(SheetTest, TheHintLevelsComeFromTheExerciseTheSheetOrNone) {
  const std::string instance = "=== instance i visible\nT(x int)\n1\n\n";
  // Two exercises, so a section written right after this belongs to exercise b.
  const std::string two = "=== exercise a\n--- reference T\n=== exercise b\n--- reference T\n";
  struct Case {
    const char* what;
    std::string sheet;
    std::vector<int> levels;  // of each exercise
  };
  // none, 1, 1-2 and all read as levels 0, 1, 2 and 3. In the third case a takes the sheet's 1,
  // b's own 1-2 gives 2 despite the extra spaces, and c's none gives 0 over the sheet's 1.
  const std::vector<Case> cases = {
      {"none by default", instance + two, {0, 0}},
      {"the sheet's for every exercise", "=== sheet S\n--- hints all\n" + instance + two, {3, 3}},
      {"each value",
       "=== sheet S\n--- hints 1\n" + instance + two +
           "--- hints   1-2\n=== exercise c\n--- hints none\n--- reference T\n",
       {1, 2, 0}},
      {"an exercise's own over the sheet's",
       "=== sheet S\n--- hints none\n" + instance + two + "--- hints all\n",
       {0, 3}},
  };
  for (const Case& c : cases) {
    const Sheet sheet = readSheet(c.sheet, "s");
    ASSERT_EQ(sheet.exercises.size(), c.levels.size()) << c.what;
    for (std::size_t e = 0; e < c.levels.size(); ++e)
      EXPECT_EQ(sheet.exercises[e].hints, c.levels[e]) << c.what << ", exercise " << e;
  }
}

// The most points a sheet may give in all: reached, it is read; passed by
// one, at an instance or at a decision, it is refused there (a report sums
// them, over any number of submissions).
TEST(SheetTest, ReadsPointsUpToTheMostASheetMayGive) {
  // An instance worth kMostPoints - 1 plus the exercise's default decision point of 1 gives
  // exactly kMostPoints, which is still read.
  const std::string most = std::to_string(kMostPoints - 1);
  const Sheet sheet = readSheet("=== instance i visible points " + most +
                                    "\nT(x int)\n1\n\n=== exercise e\n--- reference T\n",
                                "s");
  EXPECT_EQ(sheet.instances[0].points + sheet.exercises[0].decisionPoints, kMostPoints);
}

// One sheet that must be refused, and the whole message expected from it, name and line included.
struct Refusal {
  const char* what;
  std::string sheet;
  std::string error;  // what() of the SheetError
};

const std::string kInstance = "=== instance i visible\nT(x int)\n1\n2\n";

// A rule may name any keyword of the engine's tables, in any letter case:
// the operator forms' and the conditions'.
TEST(SheetTest, ARuleNamesAnyKeywordTheEngineReads) {
  // Builds a forbid rule that names every keyword of both tables, and the list the sheet should
  // read back from it, in the same order.
  std::string rule = "--- forbid";
  std::vector<Keyword> keywords;
  const auto add = [&](Keyword keyword) {
    keywords.push_back(keyword);
    rule += ' ';
    // Each keyword's name is written in lower case, so reading the rule must ignore letter case.
    for (const char c : keywordName(keyword)) rule += static_cast<char>(c - 'A' + 'a');
  };
  for (const OperatorForm& form : kOperatorForms) add(form.kind);
  for (const ConditionKeyword& condition : kConditionKeywords) add(condition.kind);
  // The operator forms and the condition keywords count 15 together; a change to either table
  // makes this fail before any sheet is read.
  ASSERT_EQ(keywords.size(), 15U);
  const Sheet sheet = readSheet(
      "=== instance i visible\nT(x int)\n1\n\n=== exercise e\n--- reference T\n" + rule + "\n",
      "s");
  ASSERT_EQ(sheet.exercises.size(), 1U);
  EXPECT_EQ(sheet.exercises[0].forbid, keywords);
}

// The instances count against the memory limit as an evaluation's values
// do: the one that takes them past it is refused, once loaded.
TEST(SheetTest, RefusesInstancesPastTheMemoryLimit) {
  const std::string sheet =
      "=== instance a visible\nT(x int, y int)\n1, 2\n3, 4\n\n=== instance b hidden\n"
      "T(x int, y int)\n5, 6\n\n=== exercise e\n--- reference T\n";
  Limits limits;
  // A limit of exactly 6 values reads both instances; one fewer refuses the sheet at b, the
  // instance whose values pass it.
  limits.values = 6;
  EXPECT_EQ(readSheet(sheet, "s", limits).instances.size(), 2U);
  limits.values = 5;
  try {
    readSheet(sheet, "s", limits);
    // Reaching this line means readSheet returned, so the sheet was not refused.
    ADD_FAILURE() << "not refused";
  } catch (const SheetError& error) {
    EXPECT_STREQ(error.what(),
                 "s:6: the instances up to \"b\" hold 6 values, more than the memory limit allows "
                 "(5, 16 bytes a value)");
  }
}

TEST(SheetTest, RefusesABrokenSheetAtItsLine) {
  // Each fault is refused with its own message, whether reading the sheet finds it or running its
  // references does: a reference that raises an error, two that disagree on rows or on names, one
  // that breaks its own forbid rule. A value past int's range gets the same points message as a
  // sum that merely passes the most, and that message names the instance or decision that passes
  // it. A duplicate also cites the line of the first.
  const std::vector<Refusal> refusals = {
      {"unknown block", kInstance + "=== exercize e\n", "s:5: unknown block \"=== exercize\""},
      {"unknown section", kInstance + "=== exercise e\n--- referense T\n",
       "s:6: unknown section \"--- referense\""},
      {"unknown rows policy", kInstance + "=== exercise e\n--- reference T\n--- rows sets\n",
       "s:7: unknown rows policy \"sets\" (set, bag or list)"},
      {"unknown columns policy", kInstance + "=== exercise e\n--- reference T\n--- columns name\n",
       "s:7: unknown columns policy \"name\" (position or names)"},
      {"duplicate exercise", kInstance + "=== exercise e\n--- reference T\n=== exercise e\n",
       "s:7: a second exercise \"e\" (the first at line 5)"},
      {"duplicate instance", kInstance + kInstance,
       "s:5: a second instance \"i\" (the first at line 1)"},
      {"unknown instance", kInstance + "=== exercise e\n--- reference T\n--- instances i j\n",
       "s:7: unknown instance \"j\""},
      {"no reference", kInstance + "=== exercise e\n--- text\nx\n",
       "s:5: exercise \"e\" has no reference"},
      {"no instance", "=== exercise e\n--- reference T\n", "s:1: exercise \"e\" has no instance"},
      {"bad keyword", kInstance + "=== exercise e\n--- reference T\n--- forbid JOIN\n",
       "s:7: unknown keyword \"JOIN\" in \"--- forbid\""},
      {"forbidden and required",
       kInstance + "=== exercise e\n--- reference T\n--- forbid SELECT\n--- require select\n",
       "s:5: SELECT is both forbidden and required"},
      {"table that does not load", "=== instance i visible\nT(x int)\n1\nx\n",
       "s:4: a table of instance \"i\" does not load: Input> Not int or string"},
      {"header that does not load", "=== instance i visible\nT\n",
       "s:2: a table of instance \"i\" does not load: Table name error"},
      {"reference raising an error",
       kInstance + "=== exercise e\n--- reference T\n--- reference SELECT(T, GT(z, 1))\n",
       "s:7: reference 2 of exercise \"e\" on instance \"i\": ERROR: Construct error: scheme "
       "mismatch (at column 14)"},
      {"references that disagree",
       kInstance + "=== exercise e\n--- reference T\n--- reference SELECT(T, GT(x, 1))\n",
       "s:7: references 1 and 2 of exercise \"e\" disagree on instance \"i\" (wrong-result)"},
      {"references that disagree on names",
       kInstance +
           "=== exercise e\n--- columns names\n--- reference T\n--- reference RENAME(T, U(y))\n",
       "s:8: references 1 and 2 of exercise \"e\" disagree on instance \"i\" (wrong-schema)"},
      {"reference breaking its own rule",
       kInstance + "=== exercise e\n--- reference SELECT(T, NOT(EQ(x, 1)))\n--- forbid NOT\n",
       "s:6: reference 1 of exercise \"e\" on instance \"i\": breaks its own rule: NOT is not "
       "allowed"},
      {"section in an instance block", kInstance + "--- text\n",
       "s:5: unknown section \"--- text\" in an instance block"},
      {"sheet block not first", kInstance + "=== sheet S\n",
       "s:5: the \"=== sheet\" block must come first"},
      {"text before the first block", "hello\n" + kInstance, "s:1: text before the first block"},
      {"text outside a section", kInstance + "=== exercise e\nstray\n--- reference T\n",
       "s:6: text outside a section"},
      {"text after a one-line section", kInstance + "=== exercise e\n--- reference T\nT\n",
       "s:7: text after \"--- reference\""},
      {"visibility missing", "=== instance i\nT(x int)\n",
       "s:1: instance \"i\" must be visible or hidden"},
      {"bad points", "=== instance i visible points x\nT(x int)\n",
       "s:1: points must be a whole number, not \"x\""},
      {"points past the int limit",
       "=== instance i visible points 2147483647\nT(x int)\n1\n=== exercise e\n--- reference T\n",
       "s:1: the sheet's points add up to more than 1000000000, the most a sheet may give, with "
       "instance \"i\" of exercise \"e\""},
      {"points past any integer",
       "=== instance i visible points 99999999999999999999999\n"
       "T(x int)\n1\n=== exercise e\n--- reference T\n",
       "s:1: the sheet's points add up to more than 1000000000, the most a sheet may give, with "
       "instance \"i\" of exercise \"e\""},
      {"points that add up past the most",
       "=== instance i visible points 400000000\nT(x int)\n1\n"
       "=== instance j visible points 400000000\nT(x int)\n1\n"
       "=== exercise e\n--- reference T\n=== exercise f\n--- reference T\n",
       "s:1: the sheet's points add up to more than 1000000000, the most a sheet may give, with "
       "instance \"i\" of exercise \"f\""},
      {"a decision's points past the most",
       kInstance + "=== exercise e\n--- reference T\n--- decision points 1000000000\n",
       "s:7: the sheet's points add up to more than 1000000000, the most a sheet may give, with "
       "the decision of exercise \"e\""},
      {"the sheet's decision points past the most",
       "=== sheet S\n--- decision points 1000000000\n" + kInstance +
           "=== exercise e\n--- reference T\n",
       "s:2: the sheet's points add up to more than 1000000000, the most a sheet may give, with "
       "the decision of exercise \"e\""},
      {"decision points not a number",
       kInstance + "=== exercise e\n--- reference T\n--- decision points -1\n",
       "s:7: points must be a whole number, not \"-1\""},
      {"decision without points", kInstance + "=== exercise e\n--- reference T\n--- decision\n",
       "s:7: \"--- decision\" needs \"points N\", N a whole number"},
      {"decision with another word",
       kInstance + "=== exercise e\n--- reference T\n--- decision rows 3\n",
       "s:7: \"--- decision\" needs \"points N\", N a whole number"},
      {"decision with a word more",
       kInstance + "=== exercise e\n--- reference T\n--- decision points 1 2\n",
       "s:7: \"--- decision\" needs \"points N\", N a whole number"},
      {"a second decision",
       kInstance + "=== exercise e\n--- reference T\n--- decision points 1\n"
                   "--- decision points 2\n",
       "s:8: a second \"--- decision\""},
      {"hints of an unknown value", kInstance + "=== exercise e\n--- reference T\n--- hints 2\n",
       "s:7: unknown hints value \"2\" (none, 1, 1-2 or all)"},
      {"hints of no value", "=== sheet S\n--- hints\n" + kInstance,
       "s:2: unknown hints value \"\" (none, 1, 1-2 or all)"},
      {"hints of two values", kInstance + "=== exercise e\n--- reference T\n--- hints 1 all\n",
       "s:7: unknown hints value \"1 all\" (none, 1, 1-2 or all)"},
      {"a second hints",
       kInstance + "=== exercise e\n--- reference T\n--- hints 1\n--- hints all\n",
       "s:8: a second \"--- hints\""},
      {"text after hints", kInstance + "=== exercise e\n--- reference T\n--- hints all\nmore\n",
       "s:8: text after \"--- hints\""},
      {"unknown instance option", "=== instance i visible counterexample maybe\nT(x int)\n",
       "s:1: unknown instance option \"counterexample\""},
      {"bad exercise id", kInstance + "=== exercise a/b\n",
       "s:5: an exercise needs an id of letters, digits, \"_\", \"-\" and \".\""},
      {"instance without a name", "=== instance\nT(x int)\n",
       "s:1: an instance needs a name of letters, digits, \"_\", \"-\" and \".\""},
      {"instance without a table", "=== instance i visible\n\n=== exercise e\n--- reference T\n",
       "s:1: instance \"i\" has no table"},
      {"sheet without a title", "=== sheet\n" + kInstance, "s:1: the sheet has no title"},
      {"section in the sheet block", "=== sheet S\n--- rows bag\n" + kInstance,
       "s:2: unknown section \"--- rows\" in the sheet block"},
      {"rule naming no keyword", kInstance + "=== exercise e\n--- reference T\n--- forbid\n",
       "s:7: \"--- forbid\" names no keyword"},
      {"instance named twice", kInstance + "=== exercise e\n--- reference T\n--- instances i i\n",
       "s:7: instance \"i\" named twice"},
  };
  for (const Refusal& refusal : refusals) {
    try {
      // A fault found by either call ends the try with a SheetError whose message must match
      // exactly.
      validateSheet(readSheet(refusal.sheet, "s"));
      // Reached only when neither call threw.
      ADD_FAILURE() << refusal.what << ": not refused";
    } catch (const SheetError& error) {
      EXPECT_EQ(error.what(), refusal.error) << refusal.what;
    }
  }
}

}  // namespace
