#include "check/decide/query_shape.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "check/sheet/constraints.h"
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
      const std::size_t offset = left.tables.size();
      const auto shifted = [offset](BranchColumn column) {
        column.read += offset;
        return column;
      };
      both.tables.insert(both.tables.end(), right.tables.begin(), right.tables.end());
      for (const BranchColumn& column : right.columns) both.columns.push_back(shifted(column));
      for (const auto& [x, y] : right.equal) both.equal.emplace_back(shifted(x), shifted(y));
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

  // The shape of root and of those below it. ordered: whether the order of
  // root's rows can count. Each node is shaped after its operands, from a
  // list of the nodes begun, not by recursion: a tree of any depth takes no
  // stack.
  NodeShape shapeOfNode(const QueryNode& root, bool ordered) {
    struct Begun {
      const QueryNode* node;
      bool ordered;
      std::vector<NodeShape> operands;
    };
    std::vector<Begun> begun;
    begun.push_back({&root, ordered, {}});
    std::optional<NodeShape> last;  // the shape of the node finished last
    while (true) {
      Begun& top = begun.back();
      if (last) {
        top.operands.push_back(std::move(*last));
        last.reset();
      }
      const std::size_t next = top.operands.size();
      if (next < top.node->operands.size()) {
        // top is not used past this point: a node begun may move the list.
        const QueryNode& operand = top.node->operands[next];
        const bool operandOrdered = operandsOrdered(*top.node, top.ordered);
        begun.push_back({&operand, operandOrdered, {}});
        continue;
      }
      NodeShape shape = shapeOfForm(*top.node, top.ordered, std::move(top.operands));
      begun.pop_back();
      if (begun.empty()) return shape;
      last = std::move(shape);
    }
  }

 private:
  // Whether the order of the rows of node's operands can count, ordered
  // saying whether that of node's own can.
  static bool operandsOrdered(const QueryNode& node, bool ordered) {
    const bool merge = node.form == OperatorKind::UNION || node.form == OperatorKind::MINUS;
    return merge || (ordered && node.form != OperatorKind::PROJECT);
  }

  // The shape of node, given its operands' shapes.
  NodeShape shapeOfForm(const QueryNode& node, bool ordered, std::vector<NodeShape> operands) {
    const auto is = [&](OperatorKind kind) { return node.form == kind; };
    const bool merge = is(OperatorKind::UNION) || is(OperatorKind::MINUS);
    NodeShape result;
    if (operands.empty()) {
      for (std::size_t t = 0; t < tables_.size(); ++t) {
        if (tables_[t].name != node.table) continue;
        shape_.reads[t] = true;
        if (ordered) shape_.ordersRows[t] = true;
        Branch branch;
        branch.tables = {t};
        for (std::size_t c = 0; c < tables_[t].schema.size(); ++c) {
          result.columns.push_back({t, c});
          branch.columns.push_back({0, c});
        }
        result.branches = std::vector<Branch>{std::move(branch)};
        return result;
      }
      shape_.known = false;
      return result;
    }
    result = operands.front();
    const Schema& operandSchema = node.operands.front().schema;
    if (is(OperatorKind::PROJECT)) {
      result.columns.clear();
      std::vector<std::size_t> kept;
      for (const NameNode& name : node.names) {
        const std::ptrdiff_t at = findAttribute(operandSchema, name.text);
        if (at < 0 || static_cast<std::size_t>(at) >= operands.front().columns.size()) {
          shape_.known = false;
          continue;
        }
        const ColumnRef column = operands.front().columns[static_cast<std::size_t>(at)];
        classes_.markRelevant(column);
        result.columns.push_back(column);
        kept.push_back(static_cast<std::size_t>(at));
      }
      result.sorted = true;
      shape_.hasProject = true;
      if (result.branches) {
        for (Branch& branch : *result.branches) {
          std::vector<BranchColumn> columns;
          for (const std::size_t at : kept) {
            if (at < branch.columns.size()) columns.push_back(branch.columns[at]);
          }
          branch.columns = std::move(columns);
        }
      }
    } else if (is(OperatorKind::SELECT) && operands.size() == 1 && node.condition) {
      condition(*node.condition, operandSchema, operands.front().columns);
      if (result.branches) {
        std::vector<std::pair<std::size_t, std::size_t>> equal;
        equalities(*node.condition, operandSchema, equal);
        for (const auto& [x, y] : equal) {
          for (Branch& branch : *result.branches) {
            if (x < branch.columns.size() && y < branch.columns.size()) {
              branch.equal.emplace_back(branch.columns[x], branch.columns[y]);
            }
          }
        }
      }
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
    } else if (!is(OperatorKind::RENAME) || operands.size() != 1) {
      shape_.known = false;
    }
    return result;
  }

  // The comparisons of a condition (value_classes.h's addComparisons). A
  // form or an operand not known there leaves the shape unknown.
  void condition(const ConditionNode& node, const Schema& schema,
                 const std::vector<ColumnRef>& columns) {
    if (!addComparisons(classes_, node, schema, columns)) shape_.known = false;
  }

  // Adds to found the positions in schema of the columns an EQ of the
  // condition compares where the condition holds it alone or in ANDs: equal
  // in every row the SELECT keeps. Any other form adds none.
  static void equalities(const ConditionNode& node, const Schema& schema,
                         std::vector<std::pair<std::size_t, std::size_t>>& found) {
    if (node.kind == ConditionKind::AND) {
      for (const ConditionNode& operand : node.operands) equalities(operand, schema, found);
    } else if (node.kind == ConditionKind::EQ && node.operands.size() == 2) {
      const std::optional<std::size_t> left = position(node.operands[0], schema);
      const std::optional<std::size_t> right = position(node.operands[1], schema);
      if (left && right) found.emplace_back(*left, *right);
    }
  }

  // The position in schema of the attribute node names, if it is one.
  static std::optional<std::size_t> position(const ConditionNode& node, const Schema& schema) {
    if (node.kind != ConditionKind::ATTRIBUTE) return std::nullopt;
    const std::ptrdiff_t at = findAttribute(schema, node.attribute);
    if (at < 0) return std::nullopt;
    return static_cast<std::size_t>(at);
  }

  const std::vector<Table>& tables_;
  ValueClasses& classes_;
  QueryShape& shape_;
};

}  // namespace

QueryShape shapeOf(const TreeQuery& query, const std::vector<Table>& tables, bool ordered,
                   ValueClasses& classes) {
  QueryShape shape;
  shape.reads.assign(tables.size(), false);
  shape.ordersRows.assign(tables.size(), false);
  Shaper shaper(tables, classes, shape);
  const NodeShape root = shaper.shapeOfNode(query.tree(), ordered);
  for (const ColumnRef& column : root.columns) classes.markRelevant(column);
  shape.columns = root.columns;
  if (root.columns.size() != query.resultSchema().size()) shape.known = false;
  shape.sorted = root.sorted;
  shape.branches = root.branches;
  return shape;
}
