// The class report's forms: grading for it leaves every student's report as
// the sheet gives it, the grade book's CSV quotes what CSV quotes and keeps
// a name from being read as a formula, and the page escapes what it shows
// and fetches nothing.
#include "check/report/report_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/report/report.h"
#include "check/sheet/sheet.h"

namespace {

// Two instances, one visible and one hidden, under three exercises. quiet and where share one
// reference and differ only in their hints, so a repair found for quiet can be told apart from a
// hint the sheet gives.
const char* const kSheet = R"(=== sheet Ages
=== instance people visible
P(name char(8), age int)
'Ann', 30
'Bob', 39
'Cid', 45

=== instance more hidden
P(name char(8), age int)
'Dee', 40
'Eve', 12

=== exercise quiet
--- reference PROJECT(SELECT(P, LT(age, 40)), name)
--- hints none
=== exercise where
--- reference PROJECT(SELECT(P, LT(age, 40)), name)
--- hints 1
=== exercise all
--- reference PROJECT(SELECT(P, GT(age, 30)), name, age)
--- hints all
)";

// One answer per student, each given to all three exercises; the empty one is graded as a missing
// answer. LT(age, 39) on quiet loses Bob (39) on the visible instance but returns only Eve on the
// hidden one, as the reference does, so it earns that instance's point alone.
const std::vector<std::string> kAnswers = {
    "PROJECT(SELECT(P, LT(age, 39)), name)", "PROJECT(SELECT(P, LTE(age, 40)), name)",
    "PROJECT(SELECT(P, GT(age, 30)), age, name)", "PROJECT(P, nmae)", ""};

// Grades each answer against every exercise and names the students s0 to s4 in answer order; the
// mistakes flag is the only difference between the two gradings a test compares.
std::vector<SubmissionResult> graded(const Sheet& sheet, bool mistakes) {
  CheckOptions options;
  options.mistakes = mistakes;
  std::vector<SubmissionResult> results;
  for (std::size_t s = 0; s < kAnswers.size(); ++s) {
    SubmissionResult result;
    result.name = "s";
    result.name += std::to_string(s);
    for (const Exercise& exercise : sheet.exercises) {
      result.answers.push_back(kAnswers[s].empty()
                                   ? missingAnswer(sheet, exercise, options)
                                   : checkAnswer(sheet, exercise, kAnswers[s], options));
    }
    results.push_back(std::move(result));
  }
  return results;
}

// Appends one submission per result to the caller's vector, which each test keeps in scope
// alongside the report, and builds the class report from those submissions.
ClassReport classOf(const Sheet& sheet, const std::vector<SubmissionResult>& results,
                    std::vector<ClassSubmission>& submissions) {
  for (const SubmissionResult& result : results)
    submissions.push_back({result.name, result.answers});
  return classReportOf(sheet, submissions);
}

// Looking for mistakes must not change anything a student sees: text, JSON and each student's
// Gradescope report are compared with and without it.
TEST(ClassReportForms, EveryStudentsReportStaysAsTheSheetGivesIt) {
  const Sheet sheet = readSheet(kSheet, "ages.sheet");
  const std::vector<SubmissionResult> plain = graded(sheet, false);
  const std::vector<SubmissionResult> forClass = graded(sheet, true);
  EXPECT_EQ(textReport(sheet, forClass), textReport(sheet, plain));
  EXPECT_EQ(jsonReport(sheet, forClass), jsonReport(sheet, plain));
  for (std::size_t s = 0; s < plain.size(); ++s)
    EXPECT_EQ(gradescopeReport(sheet, forClass[s]), gradescopeReport(sheet, plain[s]));
  // The repair was found where the sheet gives no hint, for the staff alone.
  const AnswerResult& quiet = forClass[0].answers[0];
  // quiet gives no hints, so no hint reaches the student even though the mistake kept for the
  // staff carries a repair; without the flag, no mistake is recorded at all.
  EXPECT_FALSE(quiet.hint);
  ASSERT_TRUE(quiet.mistake && quiet.mistake->repair);
  EXPECT_FALSE(plain[0].answers[0].mistake);
  // The class section is written where it is asked for, and only then.
  std::vector<ClassSubmission> submissions;
  const ClassReport report = classOf(sheet, forClass, submissions);
  // Without a class report the JSON's class field is null; given one, it holds an object that
  // starts with the count of all five students.
  EXPECT_NE(jsonReport(sheet, forClass).find("\"class\":null}"), std::string::npos);
  EXPECT_NE(jsonReport(sheet, forClass, &report).find("\"class\":{\"students\":5,"),
            std::string::npos);
}

TEST(ClassReportForms, TheGradeBookQuotesAndKeepsNamesFromFormulas) {
  const Sheet sheet = readSheet(kSheet, "ages.sheet");
  std::vector<SubmissionResult> results = graded(sheet, true);
  results[0].name = "plain";
  results[1].name = "with, a comma";
  results[2].name = "say \"hi\"";
  // Names opening with = or - get a leading apostrophe so a spreadsheet reads them as text; this
  // one also holds quotes, so after the apostrophe it is quoted with each quote doubled.
  results[3].name = "=HYPERLINK(\"x\")";
  results[4].name = "-1+1";
  std::vector<ClassSubmission> submissions;
  const ClassReport report = classOf(sheet, results, submissions);
  const std::string csv = gradeBookCsv(report);
  const std::vector<std::string> expected = {
      "student,quiet,where,all,total",      "plain,1,1,0,2",
      "\"with, a comma\",1,1,0,2",          "\"say \"\"hi\"\"\",0,0,0,0",
      "\"'=HYPERLINK(\"\"x\"\")\",0,0,0,0", "'-1+1,0,0,0,0",
  };
  std::string lines;
  // Every record, the header included, ends in CRLF.
  for (const std::string& line : expected) lines += line + "\r\n";
  EXPECT_EQ(csv, lines);
}

TEST(ClassReportForms, ThePageEscapesWhatItShowsAndFetchesNothing) {
  const Sheet sheet = readSheet(kSheet, "ages.sheet");
  std::vector<SubmissionResult> results = graded(sheet, true);
  results[1].name = "<script>alert('x')</script>";
  std::vector<ClassSubmission> submissions;
  const ClassReport report = classOf(sheet, results, submissions);
  const std::string page = classPage(sheet, report, "a \"b\".csv");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // The tag is escaped and a <wbr> follows the escaped slash, so no "<script" text survives
  // anywhere on the page.
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/<wbr>script&gt;"), std::string::npos);
  EXPECT_NE(page.find("href=\"a &quot;b&quot;.csv\""), std::string::npos);
  for (const char* fetched : {"http:", "https:", "src=", "<link", "url(", "@import"})
    EXPECT_EQ(page.find(fetched), std::string::npos) << fetched;
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">"));
  EXPECT_TRUE(page.ends_with("</html>\n"));
}

}  // namespace
