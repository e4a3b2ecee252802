// Repairs of a wrong answer: edits of its tree, fewest first, that the
// decision calls right on every database the sheet allows (proved, or up to
// the size it searched). A repair is never made of anything else: a query
// the decision does not call right is never one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/compare/verdict.h"
#include "check/decide/decide.h"
#include "check/edits/repair_edits.h"
#include "check/sheet/sheet.h"
#include "model/table.h"
#include "query/query_tree.h"

struct Repair {
  // The answer with the edits made, as a query line.
  std::string query;
  // Each edit's change, in the order of their places ("LT -> LTE"), and
  // where it puts one word, name or value for another, the two (swap.h).
  std::vector<std::string> changes;
  std::vector<std::optional<Swap>> swaps;
  // What kind of mistake it repairs, in words a first-week student
  // understands (repair_edits.h's kindSentence, names filled in): "a
  // comparison's boundary"; two edits' kinds joined by "; ".
  std::string kind;
  // Each edit's kind, in the order of their places: what the kind above
  // says in words, as types for whoever groups mistakes.
  std::vector<EditKind> kinds;
  // The columns of the answer's query that the edits change: the smallest
  // span that holds every edited place.
  TextSpan place;
  // How the decision calls the repaired query right: PROVED, or UP_TO rows.
  RightKind right = RightKind::UNDECIDED;
  std::size_t rows = 0;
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
  // counts one); the same on every machine.
  std::size_t evaluations = 6000;
  // The steps of work all those runs may take, in all (each run stops where
  // they are spent), and all its decisions' searches (a decision begun is
  // finished, within its own budget): counted, so that an answer whose
  // runs are long ends its search soon, at the same point on every
  // machine. The bundled sheets' answers take at most 750,000 and 410,000.
  std::uint64_t work = 50'000'000;
  std::uint64_t decideWork = 4'000'000;
  // Databases on which the answer is known to be wrong (the instances that
  // showed it), each with every table of the sheet; they must outlive the
  // call. The decision's counterexamples are added while searching.
  std::vector<const TableRegistry*> witnesses;
};

// The first repair of query (read as tree) found, one edit before two
// (repair_edits.h: the likely kinds first; two edits at different places,
// the pairs whose edits each bring the answer nearer the reference on the
// witnesses first): a query that the decision calls right against
// reference under the policies, on the databases allowed. A candidate is
// decided only where it agrees with the reference on every witness, the
// visible instance and each database on which the decision showed the
// answer or an earlier candidate wrong. Nothing where the answer is right,
// or where none is found within options' budget. The same answer gives the
// same repair, whatever was asked before. Raises nothing but
// std::bad_alloc.
std::optional<Repair> repairOf(const AllowedDatabases& allowed, const QueryNode& tree,
                               std::string_view query, std::string_view reference, RowPolicy rows,
                               ColumnPolicy columns,
                               const RepairOptions& options = RepairOptions{});
