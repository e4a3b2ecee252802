// The reports of a check and of an audit, built as text: plain text for a
// terminal, JSON for scripts and Gradescope's results.json. Nothing here
// reads or writes a file; the program and the page print what they return.
//
// Rows of a hidden instance (the missing and excess rows, the first order
// difference and the counterexample) appear in a report only where the
// sheet says "counterexample shown" for it: they reveal hidden data. Counts
// and schemas always appear.
#pragma once

#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/class/class_report.h"
#include "check/grade/checker.h"
#include "check/sheet/sheet.h"

// An answer to no exercise of the sheet: its id, and where it stands
// ("PATH:LINE").
struct UnknownExercise {
  std::string id;
  std::string place;
};

// One submission checked: a result per exercise checked, in sheet order.
struct SubmissionResult {
  std::string name;
  std::vector<AnswerResult> answers;
  // The answers the submission holds for no exercise of the sheet.
  std::vector<UnknownExercise> unknownExercises;
  // What else was wrong with the files handed in (an answers file that
  // does not read, a second answer to one exercise), a line each.
  std::vector<std::string> notes;
};

int pointsOf(const SubmissionResult& submission);
int pointsPossibleOf(const SubmissionResult& submission);
// Whether every answer of every submission is right.
bool allRight(const std::vector<SubmissionResult>& submissions);
// Whether the clock stopped the check of any answer (AnswerResult::outOfTime).
bool anyOutOfTime(const std::vector<SubmissionResult>& submissions);

// The plain-text report: for each submission a line per exercise with its
// verdict and points, the query, a line per instance and the details below
// it, the decision's test, a line per hint level the answer gets ("hint 1,
// where: columns 19-20: LT"), then the submission's total; after two or more submissions, the
// totals per exercise and of the whole batch. A control byte an answer
// holds (a NUL, a carriage return; not a tab) is written as \xHH.
std::string textReport(const Sheet& sheet, const std::vector<SubmissionResult>& submissions);

// The JSON report (its schema is in docs/checker.md, and stays):
// {"sheet":{"path","title"},"submissions":[{"name","points","pointsPossible",
//  "right","exercises","unknownExercises":[...],"notes":[...],"answers":[{"exercise",
//  "query","verdict","points","pointsPossible","instances":[{"instance",
//  "visible","verdict","points","pointsPossible","answerRows",
//  "referenceRows","answerSchema","referenceSchema","missing":[{"row",
//  "count"}],"excess":[...],"order","error","rule","limit",
//  "counterexample","details":[...]}],"decision","decisionPoints",
//  "decisionPointsPossible","decisionTest","hints","reference",
//  "staffNotes":[...]}]}],
//  "exercises":[{"exercise","answers","right","points","pointsPossible"}],
//  "totals":{"submissions","allRight","points","pointsPossible"},"class"}
// A counterexample is {"input","rows","instanceRows","certified",
// "answerResult","referenceResult","heading","answerHeading",
// "referenceHeading","missing","excess"}, missing and excess the rows the
// answer lacks and has too many of on it, as an instance's; a decision
// {"kind","rows","counterexample"}, kind "proved", "up-to", "wrong" or
// "undecided". An answer's points and pointsPossible hold its instances'
// and its decision's test's (decisionPoints of decisionPointsPossible,
// null where the decision is off); a submission's and the totals' sum
// those. hints is null where the answer has none (hints.h), else
// {"levels","where":{"first","last","text"},"kind","kinds","repair":
// {"query","right","rows","says","means"},"step":{"kind","first","last",
// "row","missing","instance"},"texts":[{"name","says"}]}: levels is how
// many the exercise gives (1 to 3); kinds the names of the kinds kind says
// (hints.h, kindNames), empty where level 2 is not given; right "proved"
// or "up-to", says and means its words (verdict.h's, for its rows); step
// where the answer goes wrong on the smallest tables, null where none was
// found; a level past those given, or that found nothing, is null.
// The words a host shows are the plain report's, in the report: an
// instance's details (the lines under it, its smallest tables aside), a
// counterexample's headings, the decision's test (decisionTest: {"name",
// "verdict","earned","details"}, null where the decision is off; earned
// says whether it passes) and each hint level given (texts). reference is
// the number (from 1) of the reference the decision found the answer
// nearest (the one it equals where it is right; answer_decisions.h), null
// where it was not decided; staffNotes the notes for the course's staff
// alone (references of the exercise that differ on an allowed database),
// which no host shows a student.
// Last comes "class": the class report's section (report_class.h) where
// classReport is given, the run asked for it; else null.
// Every key is always present; null where it does not apply.
std::string jsonReport(const Sheet& sheet, const std::vector<SubmissionResult>& submissions,
                       const ClassReport* classReport = nullptr);

// Gradescope's results.json for one submission: a test per exercise and
// instance, numbered "E.I", with its points, its details as output, and
// the visibility "after_due_date" for a hidden instance; after them, where
// the decision is on, the decision's test with its points, which says what
// the decision found (tagged with its kind) or that it was not tried; then
// a test per hint level given, and a hidden test per staff note.
// Each line of a test's output is shown as shown_text.h says: cut after
// kLineShown characters, and an error's query around the place where
// reading stopped, with a caret under it.
std::string gradescopeReport(const Sheet& sheet, const SubmissionResult& submission);

// The checker's verdicts as JSON, from their one table (verdict.h), for
// the page: [{"name":"right","precedence":6,"says":"Right"},...], in the
// table's order.
std::string verdictTableJson();

// Gradescope's results.json for a run that graded nothing: the score 0, no
// test, and output (why) as the submission's output, hidden from the
// student ("visibility": "hidden"): the course's staff read it, and a
// sheet's refusal may quote a hidden instance.
std::string gradescopeRefusal(const std::string& output);

// The audit's report: for each reference, its mutants that every instance
// accepts and a database the sheet allows does not, each with its query and
// the fewest rows that catch it, then those equivalent to the reference
// (proved, or on every database up to a size), and a count of those caught.
std::string textAuditReport(const Sheet& sheet, const std::vector<ReferenceAudit>& audits);
// {"sheet":{"path","title"},"references":[{"exercise","reference","query",
//  "mutants":[{"query","change","first","last","survival","caughtBy":[...],
//  "catchingInput","rows"}]}],"totals":{"mutants","caught","survived",
//  "equivalent","equivalentUpTo","undecided"}}; survival is "caught",
//  "survived", "equivalent", "equivalent-up-to" or "undecided"; rows is the
//  catching database's for a survivor, the size tried for equivalent-up-to.
std::string jsonAuditReport(const Sheet& sheet, const std::vector<ReferenceAudit>& audits);
// Whether no mutant survived (equivalent ones aside).
bool auditClean(const std::vector<ReferenceAudit>& audits);
