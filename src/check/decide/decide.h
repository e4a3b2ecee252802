// The decision: whether an answer gives the reference's result on every
// database a sheet allows (its tables' schemas, keys, foreign keys and
// tables that are never empty), row orders included, as the engine runs
// both. Databases are tried by size, fewest rows first, every one of a size
// before the next size (see databases.h), so the first that tells the two
// apart is a smallest one. The search is bounded by work, never by the
// clock (a time limit stays only as a safety net that decides nothing).
//
// A check on a table's rows only takes databases away, and only those with
// a row that breaks it: any rows taken from a database that keeps every
// check keep them too. So the argument below, which takes rows away from a
// database that shows a difference, stays within the databases the checks
// allow; and the checks' constants join the values tried, so each database
// tried keeps a check exactly where every database it stands for does.
//
// Where both queries are free of MINUS, each is a union of branches that
// read a fixed number of rows, and a row set that shows a difference keeps
// showing it with every other row taken away (with the rows its foreign
// keys reach and one row of each table that is never empty added back).
// Neither UNION nor PROJECT, SELECT, RENAME or PRODUCT changes which rows a
// result holds when rows come in another order; so, compared as sets (or
// when both results are sorted and duplicate-free, whatever the policy),
// two such queries that agree on every database up to that many rows agree
// on all: right is proved. Compared as bags, a query of SELECT, RENAME and
// PRODUCT alone gives a row as many times as the product of the times the
// database holds the rows it is made of, which the row names; two such
// queries that differ on a database differ on those rows alone, with their
// foreign keys' rows, and one of them held twice at most: one row more
// proves them too. Elsewhere right holds up to the size searched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/compare/verdict.h"
#include "check/decide/databases.h"
#include "check/decide/query_shape.h"
#include "check/run/limits.h"
#include "check/sheet/constraints.h"
#include "check/sheet/sheet.h"
#include "model/table.h"
#include "ops/tree_query.h"

struct Decision {
  // PROVED: equal results on every allowed database; UP_TO: on every one of
  // up to rows rows; WRONG: database is an allowed database on which they
  // differ; UNDECIDED: a query does not run on the schemas, or is one the
  // shape code does not know, or a database made gave no result, or no
  // allowed database was tried within the budget, or the safety net's time
  // ran out.
  DecisionKind kind = DecisionKind::UNDECIDED;
  // PROVED: the size the search reached; UP_TO: every database of up to
  // this many rows was tried, and some of this many rows exist; WRONG: the
  // rows of database in all.
  std::size_t rows = 0;
  // The largest size whose databases, and those of every smaller size, were
  // all tried: what a claim that no smaller database differs rests on.
  // Nothing where not even the smallest size was finished.
  std::optional<std::size_t> finished;
  // WRONG: whether no allowed database of fewer rows differs (the search
  // tried every one of them).
  bool certified = false;
  // UP_TO: whether the budget's work ran out in the size after rows, before
  // the size the search was asked to reach.
  bool cutShort = false;
  // WRONG: the tables, under their names, and the names in sheet order.
  TableRegistry database;
  // WRONG: the instance whose rows database holds, taken in another order
  // than the one it stores them in; none for a database the search made.
  const Instance* instance = nullptr;
  std::vector<std::string> tableNames;
  // By size: how many allowed databases of that many rows were tried.
  std::vector<std::uint64_t> triedBySize;
  // How many databases were tried in all, and the steps of work spent.
  std::uint64_t tried = 0;
  std::uint64_t steps = 0;
};

// Whether the decision finds the two the same (proved, or up to its rows).
bool decidedRight(const Decision& decision);

// Whether a report may show the decision's database to whoever gave the
// query: one the search made, or the rows of an instance whose
// counterexamples are shown.
bool databaseShown(const Decision& decision);

// Whether no allowed database of fewer than rows rows tells the two apart,
// as far as the decision tried: every size below rows was finished.
bool noneSmaller(const Decision& decision, std::size_t rows);

struct DecideOptions {
  // The largest size searched where no proof needs more: "right up to N
  // rows" (or up to the fewest rows the constraints allow, where more).
  std::size_t rows = 5;
  // The steps of work the whole search may take (databases.h's
  // SearchBudget); a search cut short says up to which size it tried every
  // database. The same on every machine.
  std::uint64_t work = 600'000;
  // A safety net only: past this time the search ends undecided.
  std::uint32_t milliseconds = 60'000;
  // What each evaluation may spend; its time is not, on the decision's
  // small databases: values are counted instead.
  Limits limits;
  // The sub-databases one shrinking of an instance, in another order, that
  // tells the two apart may evaluate (shrink.h).
  std::size_t shrinkEvaluations = 2000;
  // Where given, shown every database the search tries, before the two
  // queries run on it (for tests that hold each one to the constraints).
  std::function<void(const TableRegistry&)> visited;
};

// What a sheet allows: its tables (names and schemas, in sheet order; rows
// are not read) and its constraints, the values databases are best made of
// (an instance the student sees), or none, and the instances whose tables
// are the allowed ones, which the decision tries with their rows in other
// orders.
struct AllowedDatabases {
  std::vector<Table> tables;
  Constraints constraints;
  const TableRegistry* preferred = nullptr;
  std::vector<const Instance*> instances;
};

// Whether instance holds the allowed tables, each with the allowed columns,
// so that a tree made against them (headersOf) runs on it.
bool holdsAllowedTables(const AllowedDatabases& allowed, const Instance& instance);

// What the sheet allows for an exercise: the tables of its schema (those of
// its first instance where the sheet has none) and its constraints, the
// values of its first visible instance, where it has one, and its instances
// that hold the allowed tables.
AllowedDatabases allowedDatabases(const Sheet& sheet, const Exercise& exercise);

// The allowed tables as a registry, without rows: what a query's tree is
// made against (TreeQuery) to run on the databases allowed.
TableRegistry headersOf(const AllowedDatabases& allowed);

// One query decided against a reference: databases tried by size, fewest
// rows first, and the search taken further when a larger size is asked
// for, within one budget of work (the options'). The queries, made against
// the allowed tables (headersOf), and allowed must outlive it.
class Decider {
 public:
  Decider(const AllowedDatabases& allowed, const TreeQuery& query, const TreeQuery& reference,
          RowPolicy rows, ColumnPolicy columns, const DecideOptions& options);
  Decider(Decider&&) noexcept;
  Decider& operator=(Decider&&) = delete;
  Decider(const Decider&) = delete;
  Decider& operator=(const Decider&) = delete;
  ~Decider();

  // The decision once every size up to rows is searched (and up to what a
  // proof or the constraints need, where more), unless it was reached
  // before: the databases of the sizes already searched are not tried
  // again, and a decision reached (proved, wrong, undecided, or the work
  // spent) stays.
  const Decision& upTo(std::size_t rows);
  const Decision& decision() const { return decision_; }

  struct Plan;

 private:
  // Whether an instance, with the rows of the tables whose order counts
  // taken in another order (reversed, rotated by one, ascending,
  // descending), tells the two apart: the decision is then wrong on its
  // rows shrunk. Tried once, within the budget.
  bool reorderedInstanceDiffers();

  const AllowedDatabases& allowed_;
  const TreeQuery& query_;
  const TreeQuery& reference_;
  RowPolicy rows_;
  ColumnPolicy columns_;
  DecideOptions options_;
  std::unique_ptr<Plan> plan_;
  SearchBudget budget_;
  Decision decision_;
  // The next size to search, and whether the decision is reached.
  std::size_t next_ = 0;
  bool reached_ = false;
  // Whether the instances were tried in other orders.
  bool instancesTried_ = false;
};

// Decides whether query and reference, made against the allowed tables,
// agree under the policies on every database allowed, up to options.rows.
// Raises nothing.
Decision decide(const AllowedDatabases& allowed, const TreeQuery& query, const TreeQuery& reference,
                RowPolicy rows, ColumnPolicy columns,
                const DecideOptions& options = DecideOptions{});
// The same for two queries' texts, read against the allowed tables:
// undecided where either does not read.
Decision decide(const AllowedDatabases& allowed, std::string_view query, std::string_view reference,
                RowPolicy rows, ColumnPolicy columns,
                const DecideOptions& options = DecideOptions{});
