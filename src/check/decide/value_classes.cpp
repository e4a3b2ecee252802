/*
 * Groups the columns of all stored tables into classes by union-find over one flat index, which
 * runs from the first table's columns through the last. Relevance and constants are kept at each
 * class's root, and join moves them there. Every change clears numbered_, so class numbers are
 * rebuilt lazily on the next classOf, classCount or constants call. addComparisons and addChecks
 * walk condition trees and feed their comparisons into the classes.
 */
#include "check/decide/value_classes.h"

#include <algorithm>
#include <map>
#include <utility>

#include "query/keywords.h"

// Table t's columns start at offsets_[t] in the flat index: tables of 3 and 2 columns give offsets
// 0 and 3 and flat columns 0 to 4.
ValueClasses::ValueClasses(const std::vector<Table>& tables) {
  for (const Table& table : tables) {
    offsets_.push_back(isChar_.size());
    for (const Attribute& attribute : table.schema) isChar_.push_back(attribute.isChar());
  }
  parent_.resize(isChar_.size());
  for (std::size_t i = 0; i < parent_.size(); ++i) parent_[i] = i;
  relevant_.assign(isChar_.size(), false);
  constants_.resize(isChar_.size());
}

// Path halving: each step points a node at its grandparent, so later lookups get shorter; parent_
// is mutable so that const reads can do this.
std::size_t ValueClasses::root(std::size_t at) const {
  while (parent_[at] != at) {
    parent_[at] = parent_[parent_[at]];
    at = parent_[at];
  }
  return at;
}

// Only a root's relevance and constants are read, so rb's are folded into ra before rb stops being
// a root.
void ValueClasses::join(ColumnRef a, ColumnRef b) {
  const std::size_t ra = root(flat(a));
  const std::size_t rb = root(flat(b));
  if (ra == rb) return;
  parent_[rb] = ra;
  relevant_[ra] = relevant_[ra] || relevant_[rb];
  for (Value& constant : constants_[rb]) constants_[ra].push_back(std::move(constant));
  constants_[rb].clear();
  numbered_ = false;
}

void ValueClasses::markRelevant(ColumnRef column) {
  relevant_[root(flat(column))] = true;
  numbered_ = false;
}

void ValueClasses::addConstant(ColumnRef column, const Value& constant) {
  constants_[root(flat(column))].push_back(constant);
  relevant_[root(flat(column))] = true;
  numbered_ = false;
}

bool ValueClasses::relevant(ColumnRef column) const { return relevant_[root(flat(column))]; }

bool ValueClasses::isChar(ColumnRef column) const { return isChar_[flat(column)]; }

// A number goes to each distinct (root, type) pair in flat order: a relevant int column 0 joined
// with a char column 1 gives them 0 and 1, and count 2. Irrelevant columns get no number.
void ValueClasses::numberClasses() const {
  if (numbered_) return;
  numbers_.assign(isChar_.size(), std::nullopt);
  std::map<std::pair<std::size_t, bool>, std::size_t> seen;
  count_ = 0;
  for (std::size_t at = 0; at < isChar_.size(); ++at) {
    const std::size_t r = root(at);
    if (!relevant_[r]) continue;
    const auto [found, added] = seen.emplace(std::make_pair(r, isChar_[at]), count_);
    if (added) ++count_;
    numbers_[at] = found->second;
  }
  numbered_ = true;
}

// Only for a relevant column; any other holds no number.
std::size_t ValueClasses::classOf(ColumnRef column) const {
  numberClasses();
  return *numbers_[flat(column)];
}

std::size_t ValueClasses::classCount() const {
  numberClasses();
  return count_;
}

// All columns of a class share one root, so the first one found gives every constant; constants of
// the other type are dropped.
std::vector<Value> ValueClasses::constants(std::size_t valueClass) const {
  numberClasses();
  std::vector<Value> found;
  for (std::size_t at = 0; at < isChar_.size(); ++at) {
    if (numbers_[at] != valueClass) continue;
    for (const Value& constant : constants_[root(at)]) {
      if (constant.isString() == isChar_[at]) found.push_back(constant);
    }
    break;
  }
  std::sort(found.begin(), found.end(), valueLess);
  found.erase(std::unique(found.begin(), found.end(), valueEquals), found.end());
  return found;
}

namespace {

// Nothing for a literal, for an attribute not in schema, or for a position past columns.
std::optional<ColumnRef> columnRead(const ConditionNode& node, const Schema& schema,
                                    const std::vector<ColumnRef>& columns) {
  if (node.kind != ConditionKind::ATTRIBUTE) return std::nullopt;
  const int at = findAttribute(schema, node.attribute);
  if (at < 0 || static_cast<std::size_t>(at) >= columns.size()) return std::nullopt;
  return columns[static_cast<std::size_t>(at)];
}

}  // namespace

bool addComparisons(ValueClasses& classes, const ConditionNode& condition, const Schema& schema,
                    const std::vector<ColumnRef>& columns) {
  const ConditionKeyword* form = conditionKeywordOf(condition.kind);
  if (form == nullptr) return false;
  if (form->argumentsAreConditions) {
    bool known = true;
    for (const ConditionNode& operand : condition.operands) {
      // The call comes before && so every operand is still walked after an unknown one.
      known = addComparisons(classes, operand, schema, columns) && known;
    }
    return known;
  }
  if (condition.operands.size() != 2) return false;
  const ConditionNode& leftNode = condition.operands[0];
  const ConditionNode& rightNode = condition.operands[1];
  const std::optional<ColumnRef> left = columnRead(leftNode, schema, columns);
  const std::optional<ColumnRef> right = columnRead(rightNode, schema, columns);
  if (left) classes.markRelevant(*left);
  if (right) classes.markRelevant(*right);
  if (left && right) classes.join(*left, *right);
  if (left && !right && rightNode.literal) classes.addConstant(*left, *rightNode.literal);
  if (right && !left && leftNode.literal) classes.addConstant(*right, *leftNode.literal);
  // True only where each side is a column read or a literal: EQ(a, 5) gives true; EQ(a, b) with b
  // not in schema gives false, though a is still marked relevant.
  return (left || leftNode.literal) && (right || rightNode.literal);
}

void addChecks(ValueClasses& classes, const std::vector<RowCheck>& checks,
               const std::vector<Table>& tables) {
  // A check names its table; every table of that name gets the check's comparisons over its own
  // columns.
  for (const RowCheck& check : checks) {
    for (std::size_t t = 0; t < tables.size(); ++t) {
      if (tables[t].name != check.table) continue;
      std::vector<ColumnRef> columns;
      for (std::size_t c = 0; c < tables[t].schema.size(); ++c) columns.push_back({t, c});
      addComparisons(classes, check.tree, tables[t].schema, columns);
    }
  }
}
