#include "check/hints/repair.h"

#include <algorithm>
#include <deque>
#include <tuple>
#include <utility>

#include "check/compare/compare.h"
#include "check/edits/repair_edits.h"
#include "check/run/run.h"
#include "ops/read_tree.h"

namespace {

// A repair's search: the databases known to tell a wrong candidate, the
// reference's result on each, and the work spent.
class Search {
 public:
  Search(const AllowedDatabases& allowed, std::string_view reference, RowPolicy rows,
         ColumnPolicy columns, const RepairOptions& options)
      : allowed_(allowed),
        reference_(reference),
        rows_(rows),
        columns_(columns),
        options_(options) {
    if (allowed.preferred != nullptr) addWitness(*allowed.preferred);
    for (const TableRegistry* witness : options.witnesses) addWitness(*witness);
  }

  // Whether the budget allows one more run on every database.
  bool canRun() const { return evaluations_ < options_.evaluations && work_ < options_.work; }

  // How many databases query agrees with the reference on, checked newest
  // first and stopping at the first that tells it wrong where stop; -1
  // where it runs on none of them or fails on one.
  int agreements(const std::string& query, bool stop) {
    int agreeing = 0;
    for (std::size_t i = witnesses_.size(); i-- > 0;) {
      if (!references_[i].result) continue;
      ++evaluations_;
      const Outcome ran = run(query, *witnesses_[i]);
      if (ran.kind != OutcomeKind::RESULT) return -1;
      const Relation& expected = *references_[i].result;
      if (schemasAgree(ran.result->schema(), expected.schema(), columns_) &&
          rowsAgree(*ran.result, expected, rows_)) {
        ++agreeing;
      } else if (stop) {
        return agreeing;
      }
    }
    return agreeing;
  }
  std::size_t witnesses() const { return witnesses_.size(); }

  // The decision of query, within the budget; a database that tells it
  // wrong becomes a witness. Nothing where the budget is spent.
  std::optional<Decision> decided(std::string_view query) {
    if (!canDecide()) return std::nullopt;
    ++decisions_;
    Decision decision = decide(allowed_, query, reference_, rows_, columns_, options_.decide);
    decided_ += decision.steps;
    if (decision.kind == DecisionKind::DIFFERS) {
      owned_.push_back(std::move(decision.database));
      addWitness(owned_.back());
    }
    return decision;
  }
  bool canDecide() const {
    return decisions_ < options_.decisions && decided_ < options_.decideWork;
  }

 private:
  // One evaluation on a database, within what is left of the work.
  Outcome run(std::string_view query, const TableRegistry& database) {
    Limits limits = options_.decide.limits;
    limits.work = std::min(limits.work, options_.work - std::min(work_, options_.work));
    Outcome ran = runQuery(query, database, limits);
    work_ += ran.steps;
    return ran;
  }

  void addWitness(const TableRegistry& database) {
    if (std::find(witnesses_.begin(), witnesses_.end(), &database) != witnesses_.end()) return;
    witnesses_.push_back(&database);
    references_.push_back(run(reference_, database));
  }

  const AllowedDatabases& allowed_;
  std::string_view reference_;
  RowPolicy rows_;
  ColumnPolicy columns_;
  const RepairOptions& options_;
  std::deque<TableRegistry> owned_;
  std::vector<const TableRegistry*> witnesses_;
  std::deque<Outcome> references_;
  std::size_t evaluations_ = 0;
  std::size_t decisions_ = 0;
  // The steps of work the runs and the decisions took.
  std::uint64_t work_ = 0;
  std::uint64_t decided_ = 0;
};

bool right(const Decision& decision) {
  return decision.kind == DecisionKind::PROVED || decision.kind == DecisionKind::BOUNDED;
}

Repair made(std::string query, const std::vector<const RepairEdit*>& edits,
            const Decision& decision) {
  Repair repair;
  repair.query = std::move(query);
  for (const RepairEdit* edit : edits) {
    repair.changes.push_back(edit->change);
    repair.swaps.push_back(edit->swap);
    repair.kind += (repair.kind.empty() ? "" : "; ") + edit->sentence;
    repair.kinds.push_back(edit->kind);
    if (repair.place.empty()) {
      repair.place = edit->place;
    } else {
      repair.place.first = std::min(repair.place.first, edit->place.first);
      repair.place.last = std::max(repair.place.last, edit->place.last);
    }
  }
  repair.right = decision.kind == DecisionKind::PROVED ? RightKind::PROVED : RightKind::UP_TO;
  repair.rows = decision.rows;
  return repair;
}

}  // namespace

std::optional<Repair> repairOf(const AllowedDatabases& allowed, const QueryNode& tree,
                               std::string_view query, std::string_view reference, RowPolicy rows,
                               ColumnPolicy columns, const RepairOptions& options) {
  Search search(allowed, reference, rows, columns, options);
  const std::optional<Decision> answer = search.decided(query);
  if (!answer || right(*answer)) return std::nullopt;

  TableRegistry tables;
  for (const Table& table : allowed.tables) tables.registerTable(table);
  const std::optional<QueryNode> referenceTree = readQueryTree(reference, tables);
  EditSources sources;
  sources.reference = referenceTree ? &*referenceTree : nullptr;
  sources.visible = allowed.preferred;
  const std::vector<RepairEdit> edits = repairEditsOf(tree, query, sources);

  // One edit: each that agrees with the reference on every witness is
  // decided. Each edit's agreements rank it for the pairs.
  std::vector<int> agreeing(edits.size(), -1);
  for (std::size_t i = 0; i < edits.size() && search.canRun(); ++i) {
    const std::size_t before = search.witnesses();
    agreeing[i] = search.agreements(edits[i].query, false);
    if (agreeing[i] != static_cast<int>(before)) continue;
    const std::optional<Decision> decision = search.decided(edits[i].query);
    if (!decision) break;
    if (right(*decision)) return made(edits[i].query, {&edits[i]}, *decision);
  }

  // Two edits at different places, those whose edits each agree on the
  // most witnesses first, then the likelier kinds.
  std::vector<std::tuple<int, std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (agreeing[i] < 0) continue;
    for (std::size_t j = i + 1; j < edits.size(); ++j) {
      const bool apart = edits[i].end < edits[j].begin || edits[j].end < edits[i].begin;
      if (agreeing[j] < 0 || !apart) {
        continue;
      }
      pairs.emplace_back(-(agreeing[i] + agreeing[j]), i, j);
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    const auto& [scoreA, iA, jA] = a;
    const auto& [scoreB, iB, jB] = b;
    return std::make_tuple(scoreA, iA + jA, iA) < std::make_tuple(scoreB, iB + jB, iB);
  });
  for (const auto& [score, i, j] : pairs) {
    if (!search.canRun() || !search.canDecide()) break;
    const std::string both = combinedQuery(query, edits[i], edits[j]);
    if (both.empty() || both == query) continue;
    const std::size_t before = search.witnesses();
    if (search.agreements(both, true) != static_cast<int>(before)) continue;
    const std::optional<Decision> decision = search.decided(both);
    if (!decision) break;
    if (!right(*decision)) continue;
    const bool inOrder = edits[i].begin < edits[j].begin;
    return made(both, {inOrder ? &edits[i] : &edits[j], inOrder ? &edits[j] : &edits[i]},
                *decision);
  }
  return std::nullopt;
}
