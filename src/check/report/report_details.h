// What the reports say about one instance's verdict, shared by the plain
// text report and Gradescope's: a few lines, without indentation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/grade/checker.h"
#include "check/report/report.h"
#include "check/sheet/sheet.h"

// The instance of exercise that result is about, or nullptr.
const Instance* instanceOf(const Sheet& sheet, const Exercise& exercise,
                           const InstanceResult& result);

// Whether the rows of result may appear in a report: the instance is
// visible, or the sheet shows its counterexamples.
bool rowsShown(const Instance* instance, const InstanceResult& result);

// "3 points", "1 point", "2/3 points".
std::string pointsText(long long points, long long possible);

// The lines that explain result's verdict (none for right and missing),
// its smallest tables aside (counterexampleLines). Rows are listed up to
// kRowsListed (shown_text.h) a side, then "... and N more missing" or "in
// excess".
std::vector<std::string> verdictDetails(const InstanceResult& result, bool showRows);

// A counterexample to the answer query as a runnable raeval input file:
// the query on line 1, a comment on line 2 (where its tables come from),
// then the tables.
std::string counterexampleInput(const Counterexample& example, std::string_view query);

// What a report says above a counterexample's input file: "the smallest
// tables that show it (3 rows of 24, and no fewer rows can), as a raeval
// input file:"; and above each of its two results.
std::string counterexampleHeading(const Counterexample& example);
inline constexpr const char* kAnswerGives = "on them the answer gives:";
inline constexpr const char* kReferenceGives = "and the reference gives:";

// The counterexample of result that a report shows: none where its rows
// are not shown.
const Counterexample* shownCounterexample(const InstanceResult& result, bool showRows);

// Appends to lines the lines that show a counterexample to the answer
// query, where there is one: its heading, its input file and both results,
// each under its own.
void counterexampleLines(std::vector<std::string>& lines, const Counterexample* example,
                         std::string_view query);

// text with "N rows" standing for rows: "4 rows", "1 row" (the words of
// verdict.h's decision kinds).
std::string withRows(std::string_view text, std::size_t rows);

// The words of a kind of right (verdict.h's table) for a decision or a
// repair of rows rows: "N rows" in them made "4 rows", "1 row".
struct DecisionKindWords {
  std::string says;   // "Right up to 4 rows"
  std::string means;  // "no database of up to 4 rows in all tells it from ..."
  std::string next;   // what to do with it; empty where nothing is said
};
DecisionKindWords decisionKindWords(DecisionKind kind, std::size_t rows);

// What the reports say of an answer's decision test (where the decision is
// on): its verdict in a few words, "right up to 4 rows" or "not tried",
// whether it earns its points (a test passes only where it does), and the
// lines that explain it, of an exercise of several references (references:
// how many it has) the one the answer equals among them; the database on
// which the answer is wrong, where there is one, is the decision's
// counterexample (counterexampleLines).
struct DecisionTest {
  std::string verdict;
  bool earned = false;
  std::vector<std::string> details;
  const Counterexample* counterexample = nullptr;
};
DecisionTest decisionTest(const AnswerResult& answer, std::size_t references);

// What the reports say, for the course's staff, of an answer the clock
// stopped (AnswerResult::outOfTime): what they show of it is no grade.
std::string outOfTimeNote();

// The name of the decision's test in the reports.
inline constexpr const char* kDecisionTestName = "every database the sheet allows";

// What the reports show the course's staff, never a student, of the
// references of an answer's exercise that differ on a database the sheet
// allows: a note each; and the name of such a note.
std::vector<std::string> staffNoteTexts(const Sheet& sheet, const AnswerResult& answer);
inline constexpr const char* kStaffNoteName = "staff note";

// What the reports say of one hint level given: its name ("hint 1,
// where") and what it says ("columns 23-33: LT(age, 39)").
struct HintText {
  std::string name;
  std::string says;
};
// The texts of the levels hint gives, from 1 up; a level that found
// nothing says so.
std::vector<HintText> hintTexts(const Hint& hint);

// The totals of one exercise over the submissions of a batch.
struct ExerciseTotals {
  std::string exercise;
  std::size_t answers = 0;  // answers given (missing ones not counted)
  std::size_t right = 0;
  // Summed over the submissions: past what an int holds in a large batch.
  long long points = 0;
  long long pointsPossible = 0;
};

// The totals of each exercise checked, in the order they are first met.
std::vector<ExerciseTotals> exerciseTotals(const std::vector<SubmissionResult>& submissions);

// How many submissions have every answer right.
std::size_t submissionsAllRight(const std::vector<SubmissionResult>& submissions);

// Each line of text (lines ending with "\n") with prefix before it; empty
// lines and trailing empty lines stay without one.
std::vector<std::string> indentedLines(const std::string& text, const std::string& prefix);
