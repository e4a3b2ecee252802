/*
 * Reads each keyword node of a condition tree as its own engine Condition, once, when the object
 * is built, and keys each one by the node's address. Later calls evaluate any part against a row
 * without reading it again. falsePart and truePart walk down from the root through AND and OR
 * nodes, evaluating operands to choose a branch; falseComparisons counts the comparisons that
 * fail; valuesOf collects the row values that a part reads.
 */
#include "check/whynot/condition_parts.h"

#include <string>

#include "text/char_stream.h"

namespace {

// Each keyword node of condition, read on its own against schema.
void readParts(const ConditionNode& node, const Schema& schema,
               std::map<const ConditionNode*, std::unique_ptr<Condition>>& into) {
  // Attribute and literal nodes are not keyword nodes, so they get no entry in the map.
  const ConditionKeyword* keyword = conditionKeywordOf(node.kind);
  if (keyword == nullptr) return;
  const std::string text = printCondition(node);
  CharStream stream(text);
  // The node is printed and read back, so the part is evaluated the way the engine evaluates a
  // whole condition; recursion continues only through nodes whose operands are conditions.
  into[&node] = std::make_unique<Condition>(schema, stream, true);
  if (keyword->argumentsAreConditions) {
    for (const ConditionNode& operand : node.operands) readParts(operand, schema, into);
  }
}

}  // namespace

bool isComparison(const ConditionNode& node) {
  const ConditionKeyword* keyword = conditionKeywordOf(node.kind);
  return keyword != nullptr && !keyword->argumentsAreConditions;
}

void attributesOf(const ConditionNode& node, std::vector<const ConditionNode*>& into) {
  if (node.kind == ConditionKind::ATTRIBUTE) into.push_back(&node);
  for (const ConditionNode& operand : node.operands) attributesOf(operand, into);
}

ConditionParts::ConditionParts(const ConditionNode& condition, const Schema& schema)
    : root_(condition), schema_(schema) {
  readParts(condition, schema, read_);
}

bool ConditionParts::holds(const ConditionNode& part, const Row& row) const {
  // at() throws std::out_of_range for a node not read in the constructor, such as an attribute
  // leaf or a node of a copied tree.
  return read_.at(&part)->evaluate(row);
}

const ConditionNode& ConditionParts::falsePart(const Row& row) const {
  const ConditionNode* part = &root_;
  // In a false AND, if the first operand holds, the last must be false: for AND(GT(a, 0), LT(b,
  // 5)) with a=1 and b=9, this returns LT(b, 5); only the first and last operands are looked at.
  while (part->kind == ConditionKind::AND) {
    part = holds(part->operands.front(), row) ? &part->operands.back() : &part->operands.front();
  }
  return *part;
}

const ConditionNode& ConditionParts::truePart(
    const Row& row, const std::function<bool(const ConditionNode&)>& prefer) const {
  const ConditionNode* part = &root_;
  while (part->kind == ConditionKind::AND || part->kind == ConditionKind::OR) {
    const ConditionNode& left = part->operands.front();
    const ConditionNode& right = part->operands.back();
    if (part->kind == ConditionKind::AND) {
      // The right operand is taken only when prefer rejects the left one and picks the right one;
      // otherwise the left one is taken.
      part = !prefer(left) && prefer(right) ? &right : &left;
    } else {
      const bool leftHolds = holds(left, row);
      const bool rightHolds = holds(right, row);
      // The left operand is taken only when it holds. If both hold, prefer decides: with prefer
      // picking only the right operand, the right one is taken.
      part = leftHolds && (!rightHolds || prefer(left) || !prefer(right)) ? &left : &right;
    }
  }
  return *part;
}

std::size_t ConditionParts::falseComparisons(const Row& row) const {
  std::size_t count = 0;
  // Every comparison that was read is counted, including comparisons inside NOT or inside an OR
  // branch that does not decide the result.
  for (const auto& [node, condition] : read_) {
    if (isComparison(*node) && !condition->evaluate(row)) ++count;
  }
  return count;
}

std::vector<AttributeValue> ConditionParts::valuesOf(const ConditionNode& part,
                                                     const Row& row) const {
  std::vector<const ConditionNode*> leaves;
  attributesOf(part, leaves);
  std::vector<AttributeValue> values;
  for (const ConditionNode* leaf : leaves) {
    bool seen = false;
    for (const AttributeValue& value : values) seen = seen || value.attribute == leaf->attribute;
    const int column = findAttribute(schema_, leaf->attribute);
    // Each name keeps its first occurrence; a name the schema lacks, or whose column lies past the
    // end of the row, is skipped.
    if (seen || column < 0 || static_cast<std::size_t>(column) >= row.size()) continue;
    values.push_back(AttributeValue{leaf->attribute, row[static_cast<std::size_t>(column)]});
  }
  return values;
}
