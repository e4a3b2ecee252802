// Repairs of a wrong answer: edits of its tree, fewest first, that the
// decision calls right on every database the sheet allows (proved, or up to
// a size it finished, never up to no rows). A repair is never made of
// anything else: a query the decision does not call right, or could not
// decide, is never one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/compare/verdict.h"
#include "check/decide/decide.h"
#include "check/decide/prepared_exercise.h"
#include "check/edits/repair_edits.h"
#include "check/sheet/sheet.h"
#include "model/relation.h"
#include "model/table.h"
#include "ops/tree_query.h"
#include "query/query_tree.h"

struct Repair {
  // The answer with the edits made, as a query line.
  std::string query;
  // Each edit's change, in the order of their places ("LT -> LTE"), and
  // where it puts one word, name or value for another, the two (swap.h).
  std::vector<std::string> changes;
  std::vector<std::optional<Swap>> swaps;
  // What kind of mistake it repairs, in words a first-week student
  // understands (edit_kind.h's kindSentence, names filled in): "a
  // comparison's boundary"; two edits' kinds joined by "; ", a sentence
  // two edits share said once.
  std::string kind;
  // Each edit's kind, in the order of their places: what the kind above
  // says in words, as types for whoever groups mistakes.
  std::vector<EditKind> kinds;
  // The columns of the answer's query that the edits change: the smallest
  // span that holds every edited place.
  TextSpan place;
  // How the decision calls the repaired query right: PROVED, or UP_TO rows
  // (at least 1).
  DecisionKind right = DecisionKind::UNDECIDED;
  std::size_t rows = 0;
};

// A database on which the answer is known to be wrong, and the reference's
// result there: both must outlive the search.
struct Witness {
  const TableRegistry* database = nullptr;
  const Relation* expected = nullptr;
};

struct RepairOptions {
  // Each candidate's decision: the verdict's own, so that a repair is right
  // up to the size the verdict's decision searched, or proved.
  DecideOptions decide;
  // How many candidates one answer's search may decide, in all; the same
  // on every machine.
  std::size_t decisions = 200;
  // How many times one answer's search may run a candidate on a database
  // already known to tell a wrong one (a run of one query on one database
  // counts one, and one more for each 1,024 bytes of the query's text); the
  // same on every machine.
  std::size_t evaluations = 6000;
  // The steps of work all those runs may take, in all (each run stops where
  // they are spent), and all its decisions' searches (a decision begun is
  // finished, within its own budget): counted, so that an answer whose
  // runs are long ends its search soon, at the same point on every
  // machine. The bundled sheets' answers take at most 750,000 and 410,000.
  std::uint64_t work = 50'000'000;
  std::uint64_t decideWork = 4'000'000;
  // Databases a candidate is run on before it is decided, each with every
  // table of the sheet: the visible instance and those on which the answer
  // is known to be wrong. The decision's counterexamples are added while
  // searching.
  std::vector<Witness> witnesses;
};

// The witnesses of a repair to reference r of exercise: the instance the
// student sees, then each instance wrong says the answer is wrong on (by
// the exercise's instances, in order), each with reference r's result
// there; instances whose tables are not the allowed ones are left out.
std::vector<Witness> repairWitnesses(const PreparedExercise& exercise, std::size_t r,
                                     const std::vector<bool>& wrong);

// Whether a candidate's decision makes it a repair: proved, or right up to
// a size it finished, of one row or more; never undecided.
bool repairs(const Decision& decision);

// The first repair of the answer (query, and its tree made against the
// allowed tables) found, one edit before two (repair_edits.h: the likely
// kinds first; two edits at different places, the pairs whose edits each
// bring the answer nearer the reference on the witnesses first): a query
// that the decision calls right (repairs) against reference under the
// policies, on the databases allowed. decided is the answer's own decision
// against reference: nothing where it calls the answer right; where it
// shows the answer wrong, its database is a witness too. A candidate is
// decided only where it agrees with the reference on every witness and on
// each database on which the decision showed an earlier candidate wrong.
// Nothing where none is found within options' budget (which counts the
// answer's own decision). The same answer gives the same repair, whatever
// was asked before. Raises nothing but std::bad_alloc.
std::optional<Repair> repairOf(const AllowedDatabases& allowed, const TreeQuery& answer,
                               std::string_view query, const Decision& decided,
                               const TreeQuery& reference, RowPolicy rows, ColumnPolicy columns,
                               const RepairOptions& options = RepairOptions{});
