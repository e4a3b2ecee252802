/*
 * Tries each edit editsOf gives of the answer, in its order, deciding those that change the query
 * text; the first edit the decision proves or bounds becomes the repair.
 */
#include "check/grade/repair.h"

#include <utility>

#include "check/grade/tree_edits.h"

std::optional<Repair> repairOf(const AllowedDatabases& allowed, const QueryNode& tree,
                               std::string_view query, std::string_view reference, RowPolicy rows,
                               ColumnPolicy columns, const RepairOptions& options) {
  std::size_t decided = 0;
  for (TreeEdit& edit : editsOf(tree, query)) {
    if (edit.query == query) continue;
    // Edits that leave the text unchanged were skipped above, so they spend no decisions; with
    // zero decisions allowed, no edit is tried.
    if (decided == options.decisions) break;
    ++decided;
    const Decision decision = decide(allowed, edit.query, reference, rows, columns, options.decide);
    if (decision.kind != DecisionKind::PROVED && decision.kind != DecisionKind::BOUNDED) continue;
    Repair repair;
    repair.query = std::move(edit.query);
    repair.kind = edit.change;
    repair.changes.push_back(std::move(edit.change));
    repair.place = edit.place;
    // BOUNDED is reported as UP_TO, with rows taken from the decision.
    repair.right = decision.kind == DecisionKind::PROVED ? RightKind::PROVED : RightKind::UP_TO;
    repair.rows = decision.rows;
    return repair;
  }
  return std::nullopt;
}
