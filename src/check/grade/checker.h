// Checking one answer against an exercise: the answer and the reference are
// run in process on every instance of the exercise, and each instance gets a
// verdict with what explains it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/compare/results.h"
#include "check/compare/verdict.h"
#include "check/decide/decide.h"
#include "check/decide/prepared_exercise.h"
#include "check/hints/hints.h"
#include "check/run/limits.h"
#include "check/sheet/sheet.h"
#include "model/value.h"

// What the decision says of an answer that every instance accepts, or that
// only instances whose rows are not shown refute: whether it gives its
// nearest reference's result on every database the sheet allows
// (verdict.h's kinds; answer_decisions.h says which reference is nearest:
// one it is right against, where there is one).
struct AnswerDecision {
  DecisionKind kind = DecisionKind::UNDECIDED;
  std::size_t rows = 0;  // UP_TO: the rows up to which every database was tried
  // UP_TO: whether the search's work ran out in the next size, before the
  // size it was asked to reach.
  bool cutShort = false;
  // The largest size of which the search tried every database, where any:
  // what an answer the clock stopped keeps of its search.
  std::optional<std::size_t> finished;
  // WRONG: a smallest allowed database on which they differ, made of the
  // values of a visible instance where they serve, or the rows of an
  // instance whose counterexamples are shown, in another order; never of
  // rows no report shows.
  std::optional<Counterexample> counterexample;
  // WRONG: whether the database that shows it holds the rows of a hidden
  // instance, in another order, that no report shows (there is then no
  // counterexample).
  bool rowsHidden = false;
};

// The decision's own test, where the decision is on: the exercise's
// decision points, earned by an answer right on every instance where the
// decision's kind earns them (verdict.h: right, proved or up to a size);
// never by a decided-wrong answer, one not decided, one that an instance
// refutes (the decision is then not tried) or a missing one.
struct DecisionPoints {
  bool earned = false;
  int points = 0;  // pointsPossible where earned, else 0
  int pointsPossible = 0;
};

struct AnswerResult {
  std::string exercise;
  std::string query;
  // The answer's verdict: of its instances' verdicts, the one that goes
  // first (verdict.h); missing when there is no answer.
  Verdict verdict = Verdict::MISSING;
  // The instances' points and the decision's, earned and possible.
  int points = 0;
  int pointsPossible = 0;
  std::vector<InstanceResult> instances;
  // Set when the decision ran (CheckOptions::decide): for an answer every
  // instance accepts, the kind of right, or wrong with its database; for
  // one wrong only where rows are not shown, a database that shows it.
  std::optional<AnswerDecision> decision;
  // Set where the decision is on (CheckOptions::decide), whether it ran or
  // not: its test's points, counted in points and pointsPossible.
  std::optional<DecisionPoints> decisionPoints;
  // Set where the decision is on, the exercise gives hints and the
  // verdict is wrong-result or wrong-schema (hints.h).
  std::optional<Hint> hint;
  // The reference (an index into Exercise::references) the decision found
  // the answer nearest: the one it equals where the decision calls it
  // right, and the one its counterexamples and hints aim at; none where
  // the answer was not decided.
  std::optional<std::size_t> reference;
  // Where the decision is on: the references of the exercise that differ
  // from its first on a database the sheet allows, for the teacher alone
  // (a report shows them to the course's staff, never to students).
  std::vector<ReferenceDifference> staffNotes;
  // Set where CheckOptions::mistakes asks for it and the verdict is
  // wrong-result or wrong-schema: its repair (searched where the decision
  // is on, whatever hints the exercise gives), else what the smallest
  // tables showed. For the course's staff alone: no report a student reads
  // shows it; the hint shows what the sheet gives.
  std::optional<Mistake> mistake;
  // Whether the clock, a safety net set far beyond what the counted work
  // allows, ended any of the answer's work (its runs, its decision, its
  // hints) on a machine too loaded: the grader ran out of time, and what
  // the report says of the answer is no grade (the run ends with its own
  // status, for the course's staff).
  bool outOfTime = false;
};

struct CheckOptions {
  Limits limits;
  // Whether to shrink wrong results to counterexamples (where the instance
  // allows them to be shown). Off, checking is faster.
  bool counterexamples = true;
  // The sub-instances one shrinking may evaluate (each runs the answer and
  // the reference); a shrinking cut short keeps the smallest sub-instance
  // found so far, the same on every machine. As many as the decision's
  // shrinking of an instance in another order.
  std::size_t shrinkEvaluations = DecideOptions{}.shrinkEvaluations;
  // Whether to decide, beyond the instances, whether the answer is right on
  // every database the sheet allows; and the search's size and time.
  bool decide = true;
  DecideOptions decideOptions;
  // Whether a wrong answer keeps its mistake (AnswerResult::mistake), for
  // the class report.
  bool mistakes = false;
};

// The grading of answers to one sheet: each exercise made ready once
// (prepared_exercise.h: its references read, run on every instance and,
// where the decision is on, decided against each other) when its first
// answer comes, then each answer checked against it. sheet, validated,
// must outlive it.
class Grader {
 public:
  explicit Grader(const Sheet& sheet, const CheckOptions& options = CheckOptions{});
  Grader(const Grader&) = delete;
  Grader& operator=(const Grader&) = delete;
  ~Grader();

  // Checks query as the answer to exercise, on each of its instances in
  // order, then decides it where options ask for it: an answer right on
  // every instance that differs from every reference on another allowed
  // database becomes wrong-result (it keeps its instances' points, not
  // the decision's). The operator rules are checked on what the engine read
  // of the query (its operator forms and condition keywords), never on its
  // text: a rule broken gives not-allowed on every instance. A wrong answer
  // gets its hint (hints.h) where the decision is on and the exercise gives
  // one. Raises nothing for any query; a runaway answer ends in the limit
  // verdict, and one the clock stopped is marked out of time.
  AnswerResult check(const Exercise& exercise, std::string_view query);

  // The result for an exercise that has no answer: missing on every
  // instance, and the decision's test not earned where options decide.
  AnswerResult missing(const Exercise& exercise);

  // The result for an answer that its file holds with a fault ("PATH:LINE:
  // message"): error on every instance, with the fault; query is not run.
  // The decision's test is not earned where options decide.
  AnswerResult faulty(const Exercise& exercise, std::string_view query, const std::string& fault);

 private:
  PreparedExercise& prepared(const Exercise& exercise);
  AnswerResult checked(const Exercise& exercise, std::string_view query);
  AnswerResult unrun(const Exercise& exercise, std::string_view query, Verdict verdict,
                     const std::string& explanation);

  const Sheet& sheet_;
  CheckOptions options_;
  // By exercise, in sheet order: made when its first answer comes.
  std::vector<std::unique_ptr<PreparedExercise>> prepared_;
};

// One answer checked by a grader of its own (Grader::check).
AnswerResult checkAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                         const CheckOptions& options = CheckOptions{});

// Grader::missing and Grader::faulty, by a grader of their own.
AnswerResult missingAnswer(const Sheet& sheet, const Exercise& exercise,
                           const CheckOptions& options = CheckOptions{});
AnswerResult faultyAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                          const std::string& fault, const CheckOptions& options = CheckOptions{});
