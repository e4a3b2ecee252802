// Checking one answer against an exercise: the answer and the reference are
// run in process on every instance of the exercise, and each instance gets a
// verdict with what explains it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/decide.h"
#include "check/limits.h"
#include "check/sheet.h"
#include "check/verdict.h"
#include "model/value.h"

// A row that one side has and the other lacks: under the bag policy, count
// is how many more times it stands on that side; under the set policy it is
// 1. text is the row as raeval prints it ("1,'Ann'").
struct RowDifference {
  Row row;
  std::uint64_t count = 1;
  std::string text;
};

// Under the list policy, where the two row lists first differ: position
// counts from 1; a side whose list ends before it has no row there.
struct OrderDifference {
  std::size_t position = 0;
  bool answerHasRow = false;
  bool referenceHasRow = false;
  std::string answerRow;     // as raeval prints it
  std::string referenceRow;  // as raeval prints it
};

// The smallest tables found that show the mistake: a sub-instance (every
// table keeps a subset of its rows, in order), or a database the decision
// made, on which answer and reference differ, and from which no single row
// can be removed without them agreeing.
struct Counterexample {
  // A runnable raeval input file: the answer's query on line 1, a comment on
  // line 2, then the tables.
  std::string input;
  // Both results on it as raeval prints them: the schema line, the rows and
  // the empty line after them.
  std::string answerResult;
  std::string referenceResult;
  // The rows of the sub-instance, and of the instance it was taken from
  // (0 for a database the decision made).
  std::size_t rows = 0;
  std::size_t instanceRows = 0;
  // Whether no database the sheet allows with fewer rows tells them apart
  // (the decision tried every one); otherwise it is only 1-minimal.
  bool certified = false;
};

// What the decision says of an answer that every instance accepts, or that
// only instances whose rows are not shown refute: whether it gives the
// reference's result on every database the sheet allows (verdict.h's kinds).
struct AnswerDecision {
  RightKind kind = RightKind::UNDECIDED;
  std::size_t rows = 0;  // UP_TO: the rows up to which every database was tried
  // WRONG: a smallest allowed database on which they differ, made of the
  // values of a visible instance where they serve, never of hidden rows.
  std::optional<Counterexample> counterexample;
};

struct InstanceResult {
  std::string instance;  // its name
  bool visible = true;
  Verdict verdict = Verdict::MISSING;
  int points = 0;  // earned: the instance's points when right, else 0
  int pointsPossible = 0;

  // wrong-result: the rows missing from the answer and those in excess in
  // it, in ascending row order (under the list policy, counted as under the
  // bag policy; both empty when only the order differs), and under the list
  // policy the first place where the two lists differ.
  std::vector<RowDifference> missing;
  std::vector<RowDifference> excess;
  std::optional<OrderDifference> order;
  std::uint64_t answerRows = 0;
  std::uint64_t referenceRows = 0;

  // wrong-schema (and wrong-result, for the report): both schemas as
  // raeval prints them, "Name(a int, b char(8))".
  std::string answerSchema;
  std::string referenceSchema;

  // error: the answer's line exactly as raeval writes it ("ERROR: " and the
  // message) and the query's column (from 1) where reading stopped; or, for
  // an answer its file holds with a fault, that fault ("PATH:LINE: message")
  // and the column 0.
  std::string errorLine;
  std::size_t errorColumn = 0;

  // not-allowed: what rule was broken, e.g. "MINUS is not allowed" or
  // "PRODUCT is required".
  std::string rule;

  // limit: which limit was passed, "time" or "memory".
  std::string limit;

  // wrong-result, when the instance's counterexample may be shown and
  // CheckOptions::counterexamples is set.
  std::optional<Counterexample> counterexample;
};

struct AnswerResult {
  std::string exercise;
  std::string query;
  // The answer's verdict: of its instances' verdicts, the one that goes
  // first (verdict.h); missing when there is no answer.
  Verdict verdict = Verdict::MISSING;
  int points = 0;
  int pointsPossible = 0;
  std::vector<InstanceResult> instances;
  // Set when the decision ran (CheckOptions::decide): for an answer every
  // instance accepts, the kind of right, or wrong with its database; for
  // one wrong only where rows are not shown, a database that shows it.
  std::optional<AnswerDecision> decision;
};

struct CheckOptions {
  Limits limits;
  // Whether to shrink wrong results to counterexamples (where the instance
  // allows them to be shown). Off, checking is faster.
  bool counterexamples = true;
  // Limits for all the evaluations of one shrinking together; a shrinking
  // cut short keeps the smallest sub-instance found so far.
  std::uint32_t shrinkMilliseconds = 5000;
  // Whether to decide, beyond the instances, whether the answer is right on
  // every database the sheet allows; and the search's size and time.
  bool decide = true;
  DecideOptions decideOptions;
};

// Checks query as the answer to exercise, on each of its instances in
// order, then decides it where options ask for it: an answer right on
// every instance that differs on another allowed database becomes
// wrong-result (its points stay those of its instances). The operator rules are checked on what the
// engine read of the query (its operator forms and condition keywords), never on its text: a rule
// broken gives not-allowed on every instance. Raises nothing for any query; a runaway answer ends
// in the limit verdict.
AnswerResult checkAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                         const CheckOptions& options = CheckOptions{});

// The result for an exercise that has no answer: missing on every instance.
AnswerResult missingAnswer(const Sheet& sheet, const Exercise& exercise);

// The result for an answer that its file holds with a fault ("PATH:LINE:
// message"): error on every instance, with the fault; query is not run.
AnswerResult faultyAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                          const std::string& fault);
