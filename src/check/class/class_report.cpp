/*
 * Builds the class report in three passes over the submissions. The first sums each student's
 * points and keeps the largest possible total. The second goes through each sheet exercise and
 * collects every student's answer, the standing counts, the mistake and apart groups and a
 * one-sentence summary. The last builds the totals histogram, the missed-together matrix and the
 * help list, reading the answers through missed. The per-exercise answer vectors point into the
 * submissions' results.
 */
#include "check/class/class_report.h"

#include <algorithm>
#include <string>
#include <utility>

#include "check/run/limits.h"

namespace {

// The most points a histogram gives a bar of its own each.
constexpr long long kPointsBarEach = 20;
// The bars of a histogram of more points.
constexpr long long kBars = 10;

std::string countOf(std::size_t n, std::size_t of) {
  return std::to_string(n) + " of " + std::to_string(of);
}

// What most went wrong with an exercise: its largest group, in a sentence.
std::string saysOf(const MistakeGroup& group, std::size_t students, bool repairsSearched) {
  const std::size_t n = group.members.size();
  const std::string counted = countOf(n, students);
  // The verb after "N of M", agreeing with N.
  const auto verb = [&](std::string_view plural) {
    // Adds "s" only when n is 1, so verb("give") reads "gives" for 1 of 30 and "give" for 2 of 30.
    return std::string(plural) + (n == 1 ? "s" : "");
  };
  switch (group.kind) {
    case GroupKind::REPAIR: {
      // A REPAIR group always has a change, since each member adds one, and changes is sorted
      // most-made first, so front is the top change; without a single swap the sentence falls back
      // to the group's words.
      const GroupChange& top = group.changes.front();
      if (!top.swap) return counted + ": " + group.words;
      const std::string wrote = "wrote " + top.swap->from + " where " + top.swap->to + " was meant";
      // When every member makes the top swap it becomes the whole clause; when only 20 of 31 do,
      // the group's words come first, then "20 of them wrote ...".
      if (top.count == n) return counted + " " + wrote + " (" + group.words + ")";
      return counted + ": " + group.words + "; " + std::to_string(top.count) + " of them " + wrote;
    }
    case GroupKind::SHOWN:
      return counted + ": " + group.words +
             (repairsSearched ? ", and no change of one or two places was found to repair it" : "");
    case GroupKind::NOTHING_SHOWN:
      return counted + " " + (n == 1 ? "is" : "are") +
             " wrong in a way that no repair found and no smallest tables show";
    case GroupKind::ERROR:
      return counted + " " + verb("give") + " the error " + group.words;
    case GroupKind::NOT_ALLOWED:
      return counted + " " + verb("break") + " a rule: " + group.words;
    case GroupKind::LIMIT:
      // The clock marks no mistake: the grader's own, not the answers'.
      if (group.words == "clock") return counted + ": " + std::string(kOutOfTime);
      return counted + " " + verb("run") + " past the " + group.words + " limit";
  }
  return {};
}

std::vector<TotalsBin> histogramOf(const std::vector<long long>& points, long long possible) {
  // Bars are one point wide up to 20 points possible; above that the width is ceil((possible + 1)
  // / 10): possible 95 gives width 10 and bars 0–9 up to 90–95, and possible 100 gives width 11
  // and bars 0–10 up to 99–100.
  const long long width = possible <= kPointsBarEach ? 1 : (possible + 1 + kBars - 1) / kBars;
  std::vector<TotalsBin> bins;
  for (long long from = 0; from <= possible; from += width) {
    bins.push_back(TotalsBin{from, std::min(possible, from + width - 1), 0});
  }
  for (const long long total : points) {
    // Clamping puts a total below 0 in the first bar and one above possible in the last; at is at
    // most possible / width, the last bar's index.
    const long long at = std::clamp<long long>(total, 0, possible) / width;
    ++bins[static_cast<std::size_t>(at)].students;
  }
  return bins;
}

}  // namespace

int pointsOn(const ExerciseClass& exercise, std::size_t student) {
  const AnswerResult* answer = exercise.answers[student];
  return answer == nullptr ? 0 : answer->points;
}

bool missed(const ExerciseClass& exercise, std::size_t student) {
  const AnswerResult* answer = exercise.answers[student];
  return answer == nullptr || answer->verdict != Verdict::RIGHT;
}

ClassReport classReportOf(const Sheet& sheet, std::span<const ClassSubmission> submissions) {
  ClassReport report;
  const std::size_t students = submissions.size();
  for (const ClassSubmission& submission : submissions) {
    report.students.emplace_back(submission.name);
    long long points = 0;
    long long possible = 0;
    for (const AnswerResult& answer : submission.answers) {
      points += answer.points;
      possible += answer.pointsPossible;
    }
    report.points.push_back(points);
    // The largest summed total over all submissions, so a submission that lacks some exercises
    // does not lower it.
    report.pointsPossible = std::max(report.pointsPossible, possible);
  }
  for (const Exercise& exercise : sheet.exercises) {
    ExerciseClass made;
    made.exercise = exercise.id;
    bool checked = false;
    bool repairsSearched = false;
    for (const ClassSubmission& submission : submissions) {
      const AnswerResult* found = nullptr;
      for (const AnswerResult& answer : submission.answers) {
        // There is no break, so if a submission holds two results for the exercise, the later one
        // is taken.
        if (answer.exercise == exercise.id) found = &answer;
      }
      // Pushed even when nullptr, so answers keeps one slot per student and the groups' member
      // indices match class order.
      made.answers.push_back(found);
      if (found == nullptr) continue;
      checked = true;
      // A repair is searched only where the decision is on, which counts
      // the decision's test.
      repairsSearched = repairsSearched || found->decisionPoints.has_value();
      const Standing standing = standingOf(*found);
      ++made.standings[standingIndex(standing)];
      if (isWrong(standing)) ++made.wrong;
    }
    // An exercise no submission answered gets no entry, so report.exercises can be shorter than
    // the sheet's list.
    if (!checked) continue;
    made.groups = mistakeGroupsOf(made.answers);
    made.apart = apartGroupsOf(made.answers);
    // groups is sorted largest first, so says describes the largest group; it stays empty when no
    // answer is wrong.
    if (!made.groups.empty()) made.says = saysOf(made.groups.front(), students, repairsSearched);
    report.exercises.push_back(std::move(made));
  }
  report.histogram = histogramOf(report.points, report.pointsPossible);
  const std::size_t count = report.exercises.size();
  report.missedTogether.assign(count, std::vector<std::size_t>(count, 0));
  for (std::size_t student = 0; student < students; ++student) {
    std::vector<std::size_t> misses;
    for (std::size_t e = 0; e < count; ++e) {
      if (missed(report.exercises[e], student)) misses.push_back(e);
    }
    for (const std::size_t i : misses) {
      // Counts every ordered pair of this student's misses, each with itself included, so the
      // matrix is symmetric and [i][i] counts who missed i; a student missing 3 exercises adds 9.
      for (const std::size_t j : misses) ++report.missedTogether[i][j];
    }
    // Strictly under half: with 95 possible, 47 points (94 < 95) need help but 48 (96) do not.
    if (report.points[student] * 2 < report.pointsPossible) report.needHelp.push_back(student);
  }
  // Stable, so students with equal totals keep class order.
  std::stable_sort(
      report.needHelp.begin(), report.needHelp.end(),
      [&](std::size_t a, std::size_t b) { return report.points[a] < report.points[b]; });
  return report;
}
