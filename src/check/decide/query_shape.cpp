#include "check/decide/query_shape.h"

#include <algorithm>
#include <utility>

#include "check/sheet/constraints.h"
#include "ops/read_tree.h"
#include "query/keywords.h"
#include "query/query_tree.h"

namespace {

struct NodeShape {
  // By result column: a column of a stored table it takes its values from
  // (the others it may take them from are joined to it).
  std::vector<ColumnRef> columns;
  bool sorted = false;
  std::optional<std::vector<Branch>> branches;
};

// Past this many branches a query is not split into them.
constexpr std::size_t kMostBranches = 256;

// Every branch of a PRODUCT: one of each operand's, read together.
std::optional<std::vector<Branch>> productOf(const std::optional<std::vector<Branch>>& a,
                                             const std::optional<std::vector<Branch>>& b) {
  if (!a || !b || a->size() * b->size() > kMostBranches) return std::nullopt;
  std::vector<Branch> made;
  for (const Branch& left : *a) {
    for (const Branch& right : *b) {
      Branch both = left;
      both.insert(both.end(), right.begin(), right.end());
      made.push_back(std::move(both));
    }
  }
  return made;
}

// The branches of a UNION: each operand's.
std::optional<std::vector<Branch>> unionOf(const std::optional<std::vector<Branch>>& a,
                                           const std::optional<std::vector<Branch>>& b) {
  if (!a || !b || a->size() + b->size() > kMostBranches) return std::nullopt;
  std::vector<Branch> made = *a;
  made.insert(made.end(), b->begin(), b->end());
  return made;
}

class Shaper {
 public:
  Shaper(const std::vector<Table>& tables, ValueClasses& classes, QueryShape& shape)
      : tables_(tables), classes_(classes), shape_(shape) {}

  // ordered: whether the order of the node's rows can count.
  NodeShape walk(const QueryNode& node, bool ordered) {
    const auto is = [&](OperatorKind kind) { return node.form == kind; };
    const bool merge = is(OperatorKind::UNION) || is(OperatorKind::MINUS);
    const bool operandsOrdered = merge || (ordered && !is(OperatorKind::PROJECT));
    std::vector<NodeShape> operands;
    for (const QueryNode& operand : node.operands)
      operands.push_back(walk(operand, operandsOrdered));
    NodeShape result;
    if (operands.empty()) {
      for (std::size_t t = 0; t < tables_.size(); ++t) {
        if (tables_[t].name != node.table) continue;
        shape_.reads[t] = true;
        if (ordered) shape_.ordersRows[t] = true;
        for (std::size_t c = 0; c < tables_[t].schema.size(); ++c) result.columns.push_back({t, c});
        result.branches = std::vector<Branch>{Branch{t}};
        break;
      }
      return result;
    }
    result = operands.front();
    const Schema& operandSchema = node.operands.front().schema;
    if (is(OperatorKind::PROJECT)) {
      result.columns.clear();
      for (const NameNode& name : node.names) {
        const std::ptrdiff_t at = columnIndex(operandSchema, name.text);
        if (at < 0) continue;
        const ColumnRef column = operands.front().columns[static_cast<std::size_t>(at)];
        classes_.markRelevant(column);
        result.columns.push_back(column);
      }
      result.sorted = true;
    } else if (is(OperatorKind::SELECT) && node.condition) {
      condition(*node.condition, operandSchema, operands.front().columns);
    } else if (is(OperatorKind::PRODUCT) && operands.size() == 2) {
      result.columns.insert(result.columns.end(), operands[1].columns.begin(),
                            operands[1].columns.end());
      result.sorted = operands[0].sorted && operands[1].sorted;
      result.branches = productOf(operands[0].branches, operands[1].branches);
    } else if (merge && operands.size() == 2) {
      const std::size_t width = std::min(operands[0].columns.size(), operands[1].columns.size());
      for (std::size_t i = 0; i < width; ++i) {
        classes_.join(operands[0].columns[i], operands[1].columns[i]);
        classes_.markRelevant(operands[0].columns[i]);
      }
      result.sorted = operands[0].sorted && operands[1].sorted;
      result.branches = unionOf(operands[0].branches, operands[1].branches);
      if (is(OperatorKind::MINUS)) shape_.hasMinus = true;
    }
    return result;
  }

 private:
  // The comparisons of a condition: each joins the two columns it compares,
  // or adds its constant to the column's constants.
  void condition(const ConditionNode& node, const Schema& schema,
                 const std::vector<ColumnRef>& columns) {
    const ConditionKeyword* form = conditionKeywordOf(node.kind);
    if (form == nullptr) return;
    if (form->argumentsAreConditions) {
      for (const ConditionNode& operand : node.operands) condition(operand, schema, columns);
      return;
    }
    if (node.operands.size() != 2) return;
    const ConditionNode& leftNode = node.operands[0];
    const ConditionNode& rightNode = node.operands[1];
    const std::optional<ColumnRef> left = attribute(leftNode, schema, columns);
    const std::optional<ColumnRef> right = attribute(rightNode, schema, columns);
    if (left) classes_.markRelevant(*left);
    if (right) classes_.markRelevant(*right);
    if (left && right) classes_.join(*left, *right);
    if (left && !right && rightNode.literal) classes_.addConstant(*left, *rightNode.literal);
    if (right && !left && leftNode.literal) classes_.addConstant(*right, *leftNode.literal);
  }

  static std::optional<ColumnRef> attribute(const ConditionNode& node, const Schema& schema,
                                            const std::vector<ColumnRef>& columns) {
    if (node.kind != ConditionKind::ATTRIBUTE) return std::nullopt;
    const std::ptrdiff_t at = columnIndex(schema, node.attribute);
    if (at < 0 || static_cast<std::size_t>(at) >= columns.size()) return std::nullopt;
    return columns[static_cast<std::size_t>(at)];
  }

  const std::vector<Table>& tables_;
  ValueClasses& classes_;
  QueryShape& shape_;
};

}  // namespace

QueryShape shapeOf(std::string_view query, const std::vector<Table>& tables, bool ordered,
                   ValueClasses& classes) {
  QueryShape shape;
  TableRegistry registry;
  for (const Table& table : tables) {
    Table empty(table.name);
    empty.schema = table.schema;
    registry.registerTable(std::move(empty));
  }
  const std::optional<QueryNode> tree = readQueryTree(query, registry);
  if (!tree) return shape;
  shape.runs = true;
  shape.reads.assign(tables.size(), false);
  shape.ordersRows.assign(tables.size(), false);
  Shaper shaper(tables, classes, shape);
  const NodeShape root = shaper.walk(*tree, ordered);
  for (const ColumnRef& column : root.columns) classes.markRelevant(column);
  shape.sorted = root.sorted;
  shape.branches = root.branches;
  return shape;
}
