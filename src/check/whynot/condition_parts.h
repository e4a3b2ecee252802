// The parts of a SELECT's condition, each evaluated on a row of the
// SELECT's operand by the engine's own conditions: which part makes the
// condition false for the row, which makes it hold, and what the
// attributes a part reads hold in the row.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/value.h"
#include "query/condition.h"
#include "query/query_tree.h"

// An attribute a condition reads and its value in a row.
struct AttributeValue {
  std::string attribute;
  Value value;
};

class ConditionParts {
 public:
  // condition as read against schema, the schema of the SELECT's operand;
  // both must outlive the value. Raises QueryError where the condition
  // does not read against schema.
  ConditionParts(const ConditionNode& condition, const Schema& schema);

  // Whether part (a keyword node of the condition) holds for row.
  bool holds(const ConditionNode& part, const Row& row) const;
  // The smallest part that makes the whole condition false for row, which
  // it is: AND's false operand, followed down; an OR both of whose
  // operands are false, a NOT whose operand holds and a comparison, each
  // itself.
  const ConditionNode& falsePart(const Row& row) const;
  // The smallest part that makes the whole condition hold for row, which it
  // does: AND's operand that prefer picks (else its first), followed down;
  // OR's operand that holds (one that prefer picks first); a NOT and a
  // comparison, each itself.
  const ConditionNode& truePart(const Row& row,
                                const std::function<bool(const ConditionNode&)>& prefer) const;
  // How many of the condition's comparisons are false for row.
  std::size_t falseComparisons(const Row& row) const;
  // The attributes part reads, each once in reading order, with their
  // values in row.
  std::vector<AttributeValue> valuesOf(const ConditionNode& part, const Row& row) const;

 private:
  const ConditionNode& root_;
  const Schema& schema_;
  std::map<const ConditionNode*, std::unique_ptr<Condition>> read_;
};

// Whether a condition node is a comparison (EQ, NEQ, LT, LTE, GT, GTE).
bool isComparison(const ConditionNode& node);
// Each attribute leaf below node (node itself included), in reading order.
void attributesOf(const ConditionNode& node, std::vector<const ConditionNode*>& into);
