/*
 * Runs each node of a query tree as its own query to get its rows. For every node, it records
 * which of that node's columns carries each column of the tree's result. run walks the tree with
 * an explicit stack, parents first, and carriedBelow passes the column mapping from a node down to
 * each of its operands. matching keeps a node's rows that agree with a result row on those
 * columns, and originOf follows one column down to a leaf. kNoColumn marks a result column that a
 * node does not carry.
 */
#include "check/whynot/tree_rows.h"

#include <utility>

#include "check/run/run.h"
#include "model/relation.h"
#include "model/rows.h"

namespace {

// For each column of the tree's result, node's operand's column that
// carries it, given the columns node carries.
std::vector<std::size_t> carriedBelow(const QueryNode& node, std::size_t operand,
                                      const std::vector<std::size_t>& carried) {
  // Every entry starts as kNoColumn; a result column lost higher up stays lost below.
  std::vector<std::size_t> below(carried.size(), kNoColumn);
  const std::size_t leftWidth = node.operands.front().schema.size();
  for (std::size_t i = 0; i < carried.size(); ++i) {
    const std::size_t column = carried[i];
    if (column == kNoColumn) continue;
    // SELECT, RENAME, UNION and MINUS keep column positions, so both operands of UNION and MINUS
    // get the same mapping.
    switch (*node.form) {
      case OperatorKind::SELECT:
      case OperatorKind::RENAME:
      case OperatorKind::UNION:
      case OperatorKind::MINUS:
        below[i] = column;
        break;
      case OperatorKind::PROJECT:
        below[i] = projectedColumn(node, column);
        break;
      case OperatorKind::PRODUCT:
        // With a left width of 3, column 4 becomes column 1 of the right operand and is kNoColumn
        // for the left.
        if (operand == 0 && column < leftWidth) below[i] = column;
        if (operand == 1 && column >= leftWidth) below[i] = column - leftWidth;
        break;
    }
  }
  return below;
}

}  // namespace

std::size_t projectedColumn(const QueryNode& project, std::size_t position) {
  // The operand's column is found by the projected name; a position past the names, or a name not
  // in the operand's schema, gives kNoColumn.
  if (project.operands.empty() || position >= project.names.size()) return kNoColumn;
  const int found = findAttribute(project.operands.front().schema, project.names[position].text);
  return found < 0 ? kNoColumn : static_cast<std::size_t>(found);
}

std::optional<TreeRows> TreeRows::run(const QueryNode& tree, const TableRegistry& tables,
                                      const Limits& limits) {
  TreeRows runs;
  // The root carries each result column at its own position.
  std::vector<std::size_t> identity(tree.schema.size());
  for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = i;
  // Each node with its parent and the columns it carries, parents first.
  std::vector<Step> pending;
  pending.push_back(Step{&tree, nullptr, {}, std::move(identity)});
  while (!pending.empty()) {
    Step step = std::move(pending.back());
    pending.pop_back();
    const QueryNode& node = *step.node;
    // Each node is printed and run on its own, so every subtree below it runs again; any outcome
    // that is not a RESULT, such as an error or a limit, makes the whole run return none.
    const Outcome outcome = runQuery(printQuery(node), tables, limits);
    if (outcome.kind != OutcomeKind::RESULT) return std::nullopt;
    for (const Row& row : generalRows(*outcome.result)) step.rows.push_back(row);
    if (node.form) {
      // Operands are pushed in reverse order so that the first one is popped first, giving a
      // left-to-right depth-first order.
      for (std::size_t k = node.operands.size(); k-- > 0;) {
        pending.push_back(Step{&node.operands[k], &node, {}, carriedBelow(node, k, step.carried)});
      }
    }
    // index_ maps a node's address to its place in steps_; a parent always gets a lower place than
    // its operands.
    runs.index_[&node] = runs.steps_.size();
    runs.steps_.push_back(std::move(step));
  }
  return runs;
}

std::vector<const Row*> TreeRows::matching(const QueryNode& node, const Row& row) const {
  const Step& step = at(node);
  std::vector<const Row*> found;
  for (const Row& candidate : step.rows) {
    bool agrees = true;
    for (std::size_t i = 0; i < step.carried.size() && agrees; ++i) {
      const std::size_t column = step.carried[i];
      // A kNoColumn entry puts no constraint on the candidate, so a node that carries no result
      // column matches all of its rows; an index past the end of either row counts as a
      // disagreement.
      agrees = column == kNoColumn || (column < candidate.size() && i < row.size() &&
                                       valueEquals(candidate[column], row[i]));
    }
    if (agrees) found.push_back(&candidate);
  }
  return found;
}

ColumnOrigin TreeRows::originOf(const QueryNode& node, std::size_t column) const {
  const QueryNode* at = &node;
  while (at->form && column != kNoColumn) {
    switch (*at->form) {
      case OperatorKind::PROJECT:
        column = projectedColumn(*at, column);
        break;
      case OperatorKind::PRODUCT: {
        const std::size_t leftWidth = at->operands.front().schema.size();
        // A right-side column is shifted by the left width and followed into the last operand; the
        // continue skips the step into the first operand.
        if (column >= leftWidth) {
          column -= leftWidth;
          at = &at->operands.back();
          continue;
        }
        break;
      }
      case OperatorKind::SELECT:
      case OperatorKind::RENAME:
      case OperatorKind::UNION:
      case OperatorKind::MINUS:
        // These keep the position and follow the first operand only, so a UNION or MINUS column is
        // traced through its left side.
        break;
    }
    at = &at->operands.front();
  }
  // An empty origin means the column was lost, for example to a projected name the operand lacks,
  // before a leaf was reached.
  if (at->form || column == kNoColumn) return {};
  return ColumnOrigin{at, column};
}
