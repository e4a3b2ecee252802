// What a class got wrong, computed once from its graded submissions: how
// each exercise's answers stand, its wrong answers grouped by their
// mistake (mistake_groups.h), the totals' distribution, which exercises the
// same students miss together, who needs help, and a sentence per exercise
// on what most went wrong. The reports write it as a page, as the JSON
// report's class section and as a grade book's CSV; it holds no row that
// the answers' results do not (a hidden instance's rows never).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/class/mistake_groups.h"
#include "check/class/standing.h"
#include "check/grade/checker.h"
#include "check/sheet/sheet.h"

// One student's graded submission: its name as the submission names it,
// and a result per exercise checked, in sheet order.
struct ClassSubmission {
  std::string_view name;
  std::span<const AnswerResult> answers;
};

struct ExerciseClass {
  std::string exercise;
  // The answer of each student (nullptr where none was checked), in class
  // order: the groups' members are places in it.
  std::vector<const AnswerResult*> answers;
  std::array<std::size_t, kStandings.size()> standings{};
  // The answers neither right nor missing, each in exactly one group.
  std::size_t wrong = 0;
  std::vector<MistakeGroup> groups;
  std::vector<ApartGroup> apart;
  // What most went wrong, in a sentence ("31 of 120 wrote LT where LTE was
  // meant (a comparison's boundary)"); empty where no answer is wrong.
  std::string says;
};

// A bar of the totals' histogram: the students whose total is from..to
// points (both included).
struct TotalsBin {
  long long from = 0;
  long long to = 0;
  std::size_t students = 0;
};

struct ClassReport {
  std::vector<std::string> students;     // as the submissions name them, in class order
  std::vector<long long> points;         // each student's total
  long long pointsPossible = 0;          // the most a submission can earn
  std::vector<ExerciseClass> exercises;  // in sheet order, those checked
  std::vector<TotalsBin> histogram;
  // missedTogether[i][j]: the students who missed (answered wrong or not
  // at all) exercises i and j; [i][i] those who missed i.
  std::vector<std::vector<std::size_t>> missedTogether;
  // The students under half the points possible, fewest points first
  // (class order among equals).
  std::vector<std::size_t> needHelp;
};

// The class report of submissions, graded with CheckOptions::mistakes on
// (else a wrong result falls in the group of nothing shown). It points into
// submissions' answers, which must outlive it.
ClassReport classReportOf(const Sheet& sheet, std::span<const ClassSubmission> submissions);

// The points student earned on exercise (0 where no answer was checked).
int pointsOn(const ExerciseClass& exercise, std::size_t student);

// Whether student missed exercise: the answer is not right, or there is
// none.
bool missed(const ExerciseClass& exercise, std::size_t student);
