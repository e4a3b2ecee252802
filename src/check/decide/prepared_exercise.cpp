/*
 * Prepares an exercise once: notes which of its instances hold the allowed tables, reads each
 * reference into a tree against the headers, and stores each reference's outcome on every
 * instance. differences() decides each later reference against the first only on its first call,
 * keeps those found WRONG with their counterexample tables in sheet order, and returns that cached
 * list afterwards.
 */
#include "check/decide/prepared_exercise.h"

#include <utility>

std::string differenceText(const Exercise& exercise, const ReferenceDifference& difference) {
  // difference.reference counts from zero, so index 1 prints as "2"; "row" is singular only when
  // rows is exactly 1.
  return "references 1 and " + std::to_string(difference.reference + 1) + " of exercise \"" +
         exercise.id + "\" differ on a database the sheet allows, of " +
         std::to_string(difference.rows) + (difference.rows == 1 ? " row:\n" : " rows:\n") +
         tablesText(difference.database);
}

PreparedExercise::PreparedExercise(const Sheet& sheet, const Exercise& exercise,
                                   const Limits& limits, const DecideOptions& decide)
    : sheet_(sheet),
      exercise_(exercise),
      allowed_(allowedDatabases(sheet, exercise)),
      headers_(headersOf(allowed_)),
      decide_(decide) {
  // fits_ must be filled before the references loop, which reads it.
  for (std::size_t k = 0; k < exercise.instances.size(); ++k) {
    fits_.push_back(holdsAllowedTables(allowed_, instance(k)));
  }
  for (const Reference& reference : exercise.references) {
    references_.push_back(readTreeQuery(reference.query, headers_));
    std::vector<Outcome> outcomes;
    for (std::size_t k = 0; k < exercise.instances.size(); ++k) {
      const TableRegistry& tables = instance(k).registry;
      // The query text runs instead where the instance lacks the allowed tables or the reference
      // did not read against the headers.
      outcomes.push_back(fits_[k] && references_.back()
                             ? runTree(*references_.back(), tables, limits)
                             : runQuery(reference.query, tables, limits));
    }
    results_.push_back(std::move(outcomes));
  }
}

const Instance& PreparedExercise::instance(std::size_t k) const {
  return sheet_.instances[exercise_.instances[k]];
}

const std::vector<ReferenceDifference>& PreparedExercise::differences() {
  if (differences_) return *differences_;
  // Emplaced before the loop so that an empty list is cached too.
  differences_.emplace();
  const TreeQuery* first = reference(0);
  // Where the first reference does not read, nothing is decided and the list stays empty.
  for (std::size_t r = 1; r < referenceCount() && first != nullptr; ++r) {
    const TreeQuery* other = reference(r);
    if (other == nullptr) continue;
    const Decision decision =
        decide(allowed_, *other, *first, exercise_.rows, exercise_.columns, decide_);
    if (decision.kind != DecisionKind::WRONG) continue;
    ReferenceDifference difference;
    difference.reference = r;
    difference.rows = decision.rows;
    for (const std::string& name : decision.tableNames) {
      // The names come in sheet order, so the tables keep that order.
      difference.database.push_back(*decision.database.findTable(name));
    }
    differences_->push_back(std::move(difference));
  }
  return *differences_;
}
