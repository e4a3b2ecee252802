/*
 * Decides one answer against each reference of an exercise, on demand, and picks the reference the
 * answer is nearest. Each reference's Decider is built by decider(r) on first use and kept in
 * deciders_. Later calls to against reuse its work and search further only when more rows are
 * asked for. nearest computes its choice once and caches it in nearest_. It ranks references by a
 * tuple compared in order: rightness first, then agreement on the databases that showed the answer
 * wrong, then the fewest differing rows.
 */
#include "check/decide/answer_decisions.h"

#include <cstdint>
#include <tuple>

#include "check/compare/compare.h"
#include "check/run/run.h"

namespace {

// How near a decision puts the answer to its reference, as the ranking's
// first step: right proved, right up to more rows, right up to fewer,
// undecided, wrong.
std::tuple<int, std::size_t> rightness(const Decision& decision) {
  // Higher tuples rank nearer. UP_TO carries its rows, so up to 4 rows (2,4) beats up to 3 rows
  // (2,3), and both beat UNDECIDED (1,0).
  switch (decision.kind) {
    case DecisionKind::PROVED:
      return {3, 0};
    case DecisionKind::UP_TO:
      return {2, decision.rows};
    case DecisionKind::UNDECIDED:
      return {1, 0};
    case DecisionKind::WRONG:
      return {0, 0};
  }
  // Reached only for a value outside the listed kinds, which then ranks as wrong.
  return {0, 0};
}

// Counts each row with its multiplicity: a row missing twice under the bag policy adds 2.
std::uint64_t rowCount(const std::vector<RowDifference>& rows) {
  std::uint64_t count = 0;
  for (const RowDifference& row : rows) count += row.count;
  return count;
}

}  // namespace

// One empty slot per reference; no decision is made until one is asked for.
AnswerDecisions::AnswerDecisions(const PreparedExercise& exercise, const TreeQuery& answer,
                                 const DecideOptions& options)
    : exercise_(exercise),
      answer_(answer),
      options_(options),
      deciders_(exercise.referenceCount()) {}

Decider& AnswerDecisions::decider(std::size_t r) {
  // Built on first use; the optional keeps the Decider in place, so later calls reuse it.
  if (!deciders_[r]) {
    deciders_[r].emplace(exercise_.allowed(), answer_, *exercise_.reference(r),
                         exercise_.exercise().rows, exercise_.exercise().columns, options_);
  }
  return *deciders_[r];
}

const Decision& AnswerDecisions::against(std::size_t r, std::size_t rows) {
  // A null reference is never decided, and the shared undecided_ is returned for it.
  if (exercise_.reference(r) == nullptr) return undecided_;
  // Never fewer than the options' rows: asking for 2 when options_.rows is 5 searches up to 5.
  return decider(r).upTo(std::max(rows, options_.rows));
}

std::size_t AnswerDecisions::nearest() {
  if (nearest_) return *nearest_;
  const std::size_t count = exercise_.referenceCount();
  // With one reference, or a first reference that proves the answer right, the result is 0 and the
  // other references are not decided.
  if (count == 1 || against(0).kind == DecisionKind::PROVED) {
    nearest_ = 0;
    return 0;
  }
  // The databases that showed the answer wrong against some reference.
  std::vector<const TableRegistry*> shown;
  for (std::size_t r = 0; r < count; ++r) {
    const Decision& decision = against(r);
    if (decision.kind == DecisionKind::WRONG) shown.push_back(&decision.database);
  }
  const Exercise& exercise = exercise_.exercise();
  // By reference: its rank, higher nearer.
  std::vector<std::tuple<int, std::size_t, std::size_t, std::int64_t>> ranks;
  for (std::size_t r = 0; r < count; ++r) {
    const Decision& decision = against(r);
    const auto [right, rows] = rightness(decision);
    std::size_t agreeing = 0;
    std::int64_t differing = 0;
    // Only references the answer is wrong against get the tie-breakers. The others differ only by
    // rightness and keep 0 and 0.
    if (decision.kind == DecisionKind::WRONG) {
      // Every shown database is tried, including reference r's own, on which the answer and r
      // differ.
      for (const TableRegistry* database : shown) {
        InstanceResult compared;
        const Comparison outcome =
            compareOn(answer_, *exercise_.reference(r), *database, exercise.rows, exercise.columns,
                      options_.limits, {nullptr, &compared});
        // A run with no result counts neither as agreeing nor toward the differing rows.
        if (outcome == Comparison::NO_RESULT) continue;
        if (outcome == Comparison::AGREE) ++agreeing;
        differing +=
            static_cast<std::int64_t>(rowCount(compared.missing) + rowCount(compared.excess));
      }
    }
    // differing is negated so that fewer differing rows make a larger tuple: (0,0,1,-3) loses to
    // (0,0,1,-1).
    ranks.emplace_back(right, rows, agreeing, -differing);
  }
  std::size_t best = 0;
  for (std::size_t r = 1; r < count; ++r) {
    // The strict comparison keeps the first of equally ranked references.
    if (ranks[r] > ranks[best]) best = r;
  }
  nearest_ = best;
  return best;
}
