// The audit of a sheet: the usual mistakes made in each reference (its
// mutants), each run on the exercise's instances. A mutant that every
// instance accepts is decided: it survives where an allowed database tells
// it from the reference (the teacher can add those rows to an instance),
// and is equivalent to the reference where none does, which no data can
// catch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/decide/decide.h"
#include "check/edits/edit_kind.h"
#include "check/run/limits.h"
#include "check/sheet/sheet.h"
#include "model/table.h"
#include "query/query_tree.h"

// One mistake made in a query: an edit of its tree, and the query text
// with the edited place changed, for the report.
struct Mutant {
  QueryNode tree;
  std::string query;
  // What kind of edit made it, and what was changed, e.g. "GT -> GTE",
  // "UNION's second operand dropped", "table Flight -> Booking",
  // "PROJECT's orig and dest swapped", "1000 quoted", "NOT added".
  EditKind kind = EditKind::BOUNDARY;
  std::string change;
  // The query's columns (from 1) of the text that was changed.
  std::size_t first = 0;
  std::size_t last = 0;
};

// The mutants of query, read into tree: the one-edit mutants of its tree
// (tree_edits.h: the usual mistakes), each the query's text with the
// edited place changed; a table it reads may be replaced by one of
// sheetTables (the sheet's tables). Each mutant differs from query and from
// every other mutant (as a tree); the order is that of the places in the
// query.
std::vector<Mutant> mutantsOf(const QueryNode& tree, std::string_view query,
                              std::span<const Table> sheetTables = {});
// The same for a query read against the schemas of tables; none where it
// does not read.
std::vector<Mutant> mutantsOf(std::string_view query, const TableRegistry& tables,
                              std::span<const Table> sheetTables = {});

struct MutantAudit {
  Mutant mutant;
  // The instances that catch it, by name: each tells it from the reference
  // (or it gives no result there). A mutant caught by none is decided.
  std::vector<std::string> caughtBy;
  // Where it was decided: the decision's outcome (verdict.h: wrong, the
  // mutant survives; proved or up to rows, it is equivalent to the
  // reference as far as the decision tried; or undecided).
  std::optional<DecisionKind> decided;
  // Wrong: a raeval input file (the mutant's query on line 1, then the
  // tables) of a smallest database the sheet allows on which the mutant and
  // the reference differ: the rows an instance needs to catch it.
  std::string catchingInput;
  // Wrong: the rows of that database; up to: the size up to which every
  // allowed database was tried.
  std::size_t rows = 0;
};

struct ReferenceAudit {
  std::string exercise;
  std::size_t reference = 0;  // index into Exercise::references
  std::string query;
  std::vector<MutantAudit> mutants;
};

struct AuditOptions {
  Limits limits;
  // The decision's size and time for each mutant no instance catches, and
  // for each pair of references.
  DecideOptions decide;
};

// The audit of every reference of every exercise, in sheet order: each
// mutant runs once on each instance, beside the reference's result there,
// and each mutant no instance catches is decided on the databases the
// sheet allows.
// Raises SheetError, at the reference's line, where two references of an
// exercise differ on an allowed database (the database in the message).
std::vector<ReferenceAudit> auditSheet(const Sheet& sheet,
                                       const AuditOptions& options = AuditOptions{});
