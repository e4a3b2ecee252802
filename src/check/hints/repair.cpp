#include "check/hints/repair.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>

#include "check/compare/compare.h"
#include "check/edits/repair_edits.h"
#include "check/run/run.h"

namespace {

// A repair's search: the databases known to tell a wrong candidate, the
// reference's result on each, and the work spent.
class Search {
 public:
  Search(const AllowedDatabases& allowed, const TreeQuery& reference, RowPolicy rows,
         ColumnPolicy columns, const RepairOptions& options)
      : allowed_(allowed),
        headers_(headersOf(allowed)),
        reference_(reference),
        rows_(rows),
        columns_(columns),
        options_(options) {
    for (const Witness& witness : options.witnesses) {
      if (std::find(witnesses_.begin(), witnesses_.end(), witness.database) != witnesses_.end())
        continue;
      witnesses_.push_back(witness.database);
      expected_.push_back(witness.expected);
    }
  }

  const TableRegistry& headers() const { return headers_; }

  // Whether the budget allows one more run on every database.
  bool canRun() const { return evaluations_ < options_.evaluations && work_ < options_.work; }

  // How many databases candidate (of text's length) agrees with the
  // reference on, checked newest first and stopping at the first that
  // tells it wrong where stop; -1 where it runs on none of them or fails on
  // one. A run counts one, and one more for each kBytesPerRun bytes of the
  // candidate's text: reading and running a long query costs what running
  // that many short ones does, so the runs a long answer's search makes
  // are fewer, not each longer.
  int agreements(const TreeQuery& candidate, std::size_t length, bool stop) {
    int agreeing = 0;
    for (std::size_t i = witnesses_.size(); i-- > 0;) {
      if (expected_[i] == nullptr) continue;
      evaluations_ += 1 + length / kBytesPerRun;
      Limits limits = options_.decide.limits;
      limits.work = std::min(limits.work, options_.work - std::min(work_, options_.work));
      const Comparison compared = compareWith(candidate, *witnesses_[i], *expected_[i], rows_,
                                              columns_, limits, {&work_, nullptr});
      if (compared == Comparison::NO_RESULT) return -1;
      if (compared == Comparison::AGREE) {
        ++agreeing;
      } else if (stop) {
        return agreeing;
      }
    }
    return agreeing;
  }
  std::size_t witnesses() const { return witnesses_.size(); }

  // Counts a decision made elsewhere (the answer's own) into the budget; a
  // database that tells it wrong becomes a witness.
  void count(const Decision& decision) {
    ++decisions_;
    decided_ += decision.steps;
    if (decision.kind == DecisionKind::WRONG) addWitness(decision.database);
  }

  // The decision of candidate, within the budget; a database that tells it
  // wrong becomes a witness. Nothing where the budget is spent.
  std::optional<Decision> decided(const TreeQuery& candidate) {
    if (!canDecide()) return std::nullopt;
    Decision decision = decide(allowed_, candidate, reference_, rows_, columns_, options_.decide);
    count(decision);
    return decision;
  }
  bool canDecide() const {
    return decisions_ < options_.decisions && decided_ < options_.decideWork;
  }

 private:
  // A database the decision made: the reference runs on it once, within
  // what is left of the work.
  void addWitness(const TableRegistry& database) {
    owned_.push_back(database);
    witnesses_.push_back(&owned_.back());
    Limits limits = options_.decide.limits;
    limits.work = std::min(limits.work, options_.work - std::min(work_, options_.work));
    runs_.push_back(runTree(reference_, owned_.back(), limits));
    work_ += runs_.back().steps;
    expected_.push_back(runs_.back().result ? &*runs_.back().result : nullptr);
  }

  static constexpr std::size_t kBytesPerRun = 1024;

  const AllowedDatabases& allowed_;
  TableRegistry headers_;
  const TreeQuery& reference_;
  RowPolicy rows_;
  ColumnPolicy columns_;
  const RepairOptions& options_;
  std::deque<TableRegistry> owned_;
  std::deque<Outcome> runs_;
  std::vector<const TableRegistry*> witnesses_;
  std::vector<const Relation*> expected_;
  std::size_t evaluations_ = 0;
  std::size_t decisions_ = 0;
  // The steps of work the runs and the decisions took.
  std::uint64_t work_ = 0;
  std::uint64_t decided_ = 0;
};

Repair made(std::string query, const std::vector<const RepairEdit*>& edits,
            const Decision& decision) {
  Repair repair;
  repair.query = std::move(query);
  // Edits of one kind may say the same: it is said once.
  std::vector<std::string> sentences;
  for (const RepairEdit* edit : edits) {
    repair.changes.push_back(edit->change);
    repair.swaps.push_back(edit->swap);
    if (std::find(sentences.begin(), sentences.end(), edit->sentence) == sentences.end()) {
      sentences.push_back(edit->sentence);
      repair.kind += (repair.kind.empty() ? "" : "; ") + edit->sentence;
    }
    repair.kinds.push_back(edit->kind);
    if (repair.place.empty()) {
      repair.place = edit->place;
    } else {
      repair.place.first = std::min(repair.place.first, edit->place.first);
      repair.place.last = std::max(repair.place.last, edit->place.last);
    }
  }
  repair.right = decision.kind;
  repair.rows = decision.rows;
  return repair;
}

// The pairs of edits that a repair tries (at different places, or one
// inside the text the other wraps: combinable), one at a time: those whose
// edits together agree on the most witnesses first, then by the sum of
// their numbers, then by the first's number (the likelier kinds come first
// among each place's edits). Nothing is listed: each pair is found when it
// is asked for, in memory of the edits' count, and in time of the pairs
// looked at, once for each sum of agreements that two edits reach.
class PairOrder {
 public:
  PairOrder(const std::vector<RepairEdit>& edits, const std::vector<int>& agreeing)
      : edits_(edits), agreeing_(agreeing) {
    for (const int a : agreeing) {
      if (a >= 0) values_.push_back(a);
    }
    std::sort(values_.begin(), values_.end());
    values_.erase(std::unique(values_.begin(), values_.end()), values_.end());
    for (const int a : values_) {
      for (const int b : values_) sums_.push_back(a + b);
    }
    std::sort(sums_.begin(), sums_.end(), std::greater<>());
    sums_.erase(std::unique(sums_.begin(), sums_.end()), sums_.end());
  }

  // The next pair (i before j in the edits), or nothing once every one was
  // given.
  std::optional<std::pair<std::size_t, std::size_t>> next() {
    // The numbers of a pair add up to 1 at least and 2n - 3 at most.
    const std::size_t most = edits_.size() < 2 ? 0 : 2 * edits_.size() - 3;
    for (; sum_ < sums_.size(); ++sum_, total_ = 0) {
      for (; total_ <= most; ++total_, started_ = false) {
        if (!started_) {
          // The pairs i < j whose numbers add up to total_, i from the least.
          started_ = true;
          i_ = total_ + 1 > edits_.size() ? total_ + 1 - edits_.size() : 0;
        }
        while (2 * i_ < total_) {
          const std::size_t i = i_++;
          if (pairs(i, total_ - i)) return std::make_pair(i, total_ - i);
        }
      }
    }
    return std::nullopt;
  }

 private:
  // Whether i and j make a pair of the current sum of agreements.
  bool pairs(std::size_t i, std::size_t j) const {
    if (agreeing_[i] < 0 || agreeing_[j] < 0 || agreeing_[i] + agreeing_[j] != sums_[sum_])
      return false;
    return combinable(edits_[i], edits_[j]);
  }

  const std::vector<RepairEdit>& edits_;
  const std::vector<int>& agreeing_;
  std::vector<int> values_;  // the agreements reached, each once
  std::vector<int> sums_;    // the sums of two of them, the largest first
  std::size_t sum_ = 0;      // the sum of agreements being given
  std::size_t total_ = 0;    // the sum of the numbers of the pairs being given
  bool started_ = false;     // whether i_ is the next pair's first of that total
  std::size_t i_ = 0;
};

}  // namespace

std::vector<Witness> repairWitnesses(const PreparedExercise& exercise, std::size_t r,
                                     const std::vector<bool>& wrong) {
  std::vector<Witness> witnesses;
  const auto add = [&](std::size_t k) {
    const Outcome& expected = exercise.result(r, k);
    if (!exercise.fits(k) || !expected.result) return;
    witnesses.push_back({&exercise.instance(k).registry, &*expected.result});
  };
  const std::size_t count = exercise.exercise().instances.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (&exercise.instance(k).registry == exercise.allowed().preferred) add(k);
  }
  for (std::size_t k = 0; k < count && k < wrong.size(); ++k) {
    if (wrong[k]) add(k);
  }
  return witnesses;
}

bool repairs(const Decision& decision) {
  if (decision.kind == DecisionKind::PROVED) return true;
  return decision.kind == DecisionKind::UP_TO && decision.rows > 0 && decision.finished &&
         *decision.finished >= decision.rows;
}

std::optional<Repair> repairOf(const AllowedDatabases& allowed, const TreeQuery& answer,
                               std::string_view query, const Decision& decided,
                               const TreeQuery& reference, RowPolicy rows, ColumnPolicy columns,
                               const RepairOptions& options) {
  if (decidedRight(decided)) return std::nullopt;
  Search search(allowed, reference, rows, columns, options);
  search.count(decided);

  EditSources sources;
  sources.reference = &reference.tree();
  sources.tables = allowed.tables;
  sources.visible = allowed.preferred;
  const std::vector<RepairEdit> edits = repairEditsOf(answer.tree(), query, sources);
  // Each candidate's text read once into its tree; nothing where it does
  // not read on the allowed tables.
  const auto candidate = [&](const std::string& text) {
    return readTreeQuery(text, search.headers());
  };

  // One edit: each that agrees with the reference on every witness is
  // decided. Each edit's agreements rank it for the pairs.
  std::vector<int> agreeing(edits.size(), -1);
  for (std::size_t i = 0; i < edits.size() && search.canRun(); ++i) {
    const std::string edited = editedQuery(query, edits[i]);
    const std::optional<TreeQuery> tree = candidate(edited);
    if (!tree) continue;
    const std::size_t before = search.witnesses();
    agreeing[i] = search.agreements(*tree, edited.size(), false);
    if (agreeing[i] != static_cast<int>(before)) continue;
    const std::optional<Decision> decision = search.decided(*tree);
    if (!decision) break;
    if (repairs(*decision)) return made(edited, {&edits[i]}, *decision);
  }

  // Two edits at different places or one inside the other, those whose
  // edits each agree on the most witnesses first, then the likelier kinds.
  PairOrder pairs(edits, agreeing);
  for (std::optional<std::pair<std::size_t, std::size_t>> pair = pairs.next(); pair;
       pair = pairs.next()) {
    const auto [i, j] = *pair;
    if (!search.canRun() || !search.canDecide()) break;
    const std::string both = combinedQuery(query, edits[i], edits[j]);
    if (both.empty() || both == query) continue;
    const std::optional<TreeQuery> tree = candidate(both);
    if (!tree) continue;
    const std::size_t before = search.witnesses();
    if (search.agreements(*tree, both.size(), true) != static_cast<int>(before)) continue;
    const std::optional<Decision> decision = search.decided(*tree);
    if (!decision) break;
    if (!repairs(*decision)) continue;
    const bool inOrder = edits[i].begin < edits[j].begin;
    return made(both, {inOrder ? &edits[i] : &edits[j], inOrder ? &edits[j] : &edits[i]},
                *decision);
  }
  return std::nullopt;
}
