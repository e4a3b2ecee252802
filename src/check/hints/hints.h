// Hints for a wrong answer, in levels that the sheet gives one by one:
// where to change the query (1), what kind of mistake it is (2), and the
// repaired query (3), which the decision calls right. A hint is only made
// of a repair the decision accepts, and of what the instances and the
// decision's database showed; it reveals no hidden row.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/compare/results.h"
#include "check/compare/verdict.h"
#include "check/decide/decide.h"
#include "check/decide/prepared_exercise.h"
#include "check/edits/repair_edits.h"
#include "check/hints/query_place.h"
#include "check/hints/repair.h"
#include "check/sheet/sheet.h"
#include "check/whynot/wrong_step.h"
#include "ops/tree_query.h"
#include "query/query_tree.h"

// The longest answer (in bytes) whose repair is searched: each candidate's
// decision reads the whole query on every database it tries. A longer
// one's hint says only what the instances showed.
inline constexpr std::size_t kRepairedQueryBytes = 10'000;

// Level 1: the smallest part of the query line to change, its columns
// (from 1, as an error's place) and its text.
struct HintPlace {
  TextSpan span;
  std::string text;
};

// Level 3: the answer repaired, and how the decision calls it right.
struct HintRepair {
  std::string query;
  DecisionKind right = DecisionKind::PROVED;  // PROVED or UP_TO
  // UP_TO: every allowed database of up to this many rows was tried;
  // PROVED: the size the search reached.
  std::size_t rows = 0;
};

// The step where the answer goes wrong on the smallest tables shown
// (whynot/wrong_step.h): level 1's place where no repair is found, and in
// level 2's words.
struct HintStep {
  StepKind kind = StepKind::KEPT;
  // The step's node in the query line, and the part of it to look at.
  TextSpan span;
  TextSpan place;
  // The row the answer lacks or should not give, as raeval prints it.
  std::string row;
  // The tables it was found on: the counterexample of this instance, or,
  // where empty, the decision's database.
  std::string instance;
};

// What the smallest tables showed of a wrong answer that no repair
// explains, the first that holds: other columns; rows it should not give
// and rows it lacks; only rows it should not give; only rows it lacks; the
// right rows in another order.
enum class ShownKind { COLUMNS, EXTRA_AND_MISSING, EXTRA, MISSING, ORDER };

// What kind shows, in a student's words: "the answer lacks rows it should
// give".
std::string_view shownSentence(ShownKind kind);
// Its name in reports: "rows-extra", "other-columns".
std::string_view shownKindName(ShownKind kind);

// The hint of one wrong answer: levels is how many the exercise gives (1
// to kHintLevels); a level past it stays empty, and so does one that
// nothing fills (repair where no repair was found, where where neither a
// repair nor a step was, but where for other columns: the list of the
// PROJECT or RENAME that gives them). where is the repair's place (unless
// it is the whole query and a step was found), else the step's;
// kind is the repair's kind and the step in words, else the step, else
// what the smallest tables showed (for other columns, which they are and
// which are asked for).
struct Hint {
  int levels = 0;
  std::optional<HintPlace> where;
  std::optional<std::string> kind;
  std::optional<HintRepair> repair;
  // What kind says, as types, whatever the levels given: the repair's
  // edits' kinds in the order of their places, where a repair was found;
  // else what the smallest tables showed, where they showed something.
  std::vector<EditKind> repairKinds;
  std::optional<ShownKind> shown;
  // Where a smallest set of tables that may be shown tells the answer
  // wrong, and a row differs on it, whatever the levels given.
  std::optional<HintStep> step;
};

// What the check found of a wrong answer, as its hint reads it.
struct WrongAnswer {
  std::string_view query;
  // Its tree, made against the exercise's allowed tables; nullptr where it
  // does not read on them.
  const TreeQuery* tree = nullptr;
  Verdict verdict = Verdict::WRONG_RESULT;
  // Its instances' results, in the exercise's order.
  std::span<const InstanceResult> instances;
  // The database on which the decision showed it wrong, where it did.
  const Counterexample* decided = nullptr;
  // The reference its hints aim at (its nearest, answer_decisions.h) and
  // its decision against that reference; nullptr where it was not decided.
  std::size_t reference = 0;
  const Decision* decision = nullptr;
};

// What is wrong with a wrong answer, whatever hints its exercise gives:
// its repair, where one was found, else what the smallest tables showed,
// where they showed something. The hints are made of it; so is the class
// report, which the course's staff read.
struct Mistake {
  std::optional<Repair> repair;
  std::optional<ShownKind> shown;
};

// The mistake of answer to the exercise, where its verdict is wrong-result
// or wrong-schema; nothing otherwise. The repair is searched (for a query
// of up to kRepairedQueryBytes that was decided) on the databases the
// sheet allows against the answer's reference, with decide's options for
// each candidate, where decide is given (the decision is on); where none
// is found, shown says what the instances and the decision's database show
// instead. The same on every machine. Raises nothing but std::bad_alloc.
std::optional<Mistake> mistakeOf(const PreparedExercise& exercise, const WrongAnswer& answer,
                                 const DecideOptions* decide);

// The hint the exercise gives of answer's mistake: the levels it gives,
// filled from mistake and the step; nothing where it gives none. The step
// is found on the fewest rows of the counterexamples shown (the instances'
// first, then the decision's) against the answer's reference.
std::optional<Hint> hintOf(const PreparedExercise& exercise, const WrongAnswer& answer,
                           const Mistake& mistake);

// The hint of answer to the exercise, where the exercise gives hints and
// the answer's verdict is wrong-result or wrong-schema: its mistake
// (mistakeOf, with decide) as the hint's levels show it, and its step;
// nothing otherwise.
std::optional<Hint> hintOf(const PreparedExercise& exercise, const WrongAnswer& answer,
                           const DecideOptions& decide);

// The step where answer goes wrong on the smallest tables it shows (the
// counterexample of the fewest rows, an instance's before the decision's),
// against the answer's reference, with its sentence: what hintOf
// gives, the step's part whatever the repair. Nothing where no
// counterexample is shown or no row differs on it.
struct StepFound {
  HintStep step;
  std::string sentence;
};
std::optional<StepFound> stepOf(const Exercise& exercise, const WrongAnswer& answer);

// The names of the kinds a hint's level 2 says (its repair's edits', else
// what the smallest tables showed), as reports and the page's help name
// them: "boundary", "rows-extra"; empty where it says none.
std::vector<std::string_view> kindNames(const Hint& hint);

// The name of every kind a hint may say, each once.
std::vector<std::string_view> hintKindNames();
