#include "ops/tree_query.h"

#include <type_traits>
#include <utility>

#include "model/query_error.h"
#include "ops/operand_forms.h"
#include "ops/operators.h"
#include "ops/product.h"

// What a node of the tree needs at every run, made once: a table's schema,
// a name list, a SELECT's condition.
struct TreeQuery::Node {
  std::vector<Node> operands;
  // A table name's: the schema it was made against.
  Schema schema;
  // PROJECT's list of names; RENAME's new attribute names.
  std::vector<std::string> names;
  // SELECT's condition, read against its operand's schema.
  std::unique_ptr<Condition> condition;
};

namespace {

using Node = TreeQuery::Node;

bool sameSchema(const Schema& a, const Schema& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name() != b[i].name() || !attributesCompatible(a[i], b[i])) return false;
  }
  return true;
}

// Evaluates node on tables, as the form of its keyword reads its text, use
// saying how the enclosing form reads it. Where the node is writable, its
// plan is made as it goes (tables then hold the schemas alone), and each
// node's schema set to its result's.
template <class TreeNode, class PlanNode>
Operand evaluateNode(TreeNode& node, PlanNode& plan, const TableRegistry& tables, RowUse use) {
  constexpr bool kMaking = !std::is_const_v<PlanNode>;
  if constexpr (kMaking) {
    plan.operands.resize(node.operands.size());
    for (const NameNode& name : node.names) plan.names.push_back(name.text);
  }
  const auto operand = [&](std::size_t i, RowUse operandUse) {
    if (i >= node.operands.size()) throw QueryError(msg::kTableNotFound);
    return evaluateNode(node.operands[i], plan.operands[i], tables, operandUse);
  };
  const auto made = [&](Operand result) {
    if constexpr (kMaking) node.schema = result.schema();
    return result;
  };
  if (!node.form) {
    const Table* stored = tables.findTable(node.table);
    if (stored == nullptr) throw QueryError(msg::kTableNotFound);
    if constexpr (kMaking) {
      plan.schema = stored->schema;
    } else if (!sameSchema(stored->schema, plan.schema)) {
      throw QueryError(msg::kTableNotFound);
    }
    return made(Relation(*stored));
  }
  switch (*node.form) {
    case OperatorKind::UNION:
    case OperatorKind::MINUS: {
      const Relation left = buildRelation(operand(0, RowUse::TABLE));
      const Relation right = buildRelation(operand(1, RowUse::TABLE));
      return made(*node.form == OperatorKind::UNION ? tableUnion(left, right)
                                                    : tableMinus(left, right));
    }
    case OperatorKind::PRODUCT: {
      Operand left = operand(0, use);
      Operand right = operand(1, use);
      return made(productOperand(std::move(left), std::move(right), use));
    }
    case OperatorKind::PROJECT:
      return made(projectOperand(projectSource(operand(0, RowUse::TABLE)), plan.names, nullptr));
    case OperatorKind::RENAME:
      return made(tableRename(operand(0, use), node.newName.text, plan.names));
    case OperatorKind::SELECT: {
      Operand source = operand(0, RowUse::STREAM);
      if constexpr (kMaking) {
        if (!node.condition) throw QueryError(msg::kConstructCondition);
        plan.condition = std::make_unique<Condition>(source.schema(), *node.condition);
      }
      return made(selectOperand(std::move(source), *plan.condition, nullptr));
    }
  }
  throw QueryError(msg::kTableNotFound);
}

}  // namespace

TreeQuery::TreeQuery(QueryNode tree, const TableRegistry& tables)
    : tree_(std::move(tree)), root_(std::make_unique<Node>()) {
  const TableRegistry headers = tables.withoutRows();
  const Operand result = evaluateNode(tree_, *root_, headers, RowUse::TABLE);
  resultName_ = result.name();
  resultSchema_ = result.schema();
}

TreeQuery::TreeQuery(TreeQuery&&) noexcept = default;
TreeQuery& TreeQuery::operator=(TreeQuery&&) noexcept = default;
TreeQuery::~TreeQuery() = default;

bool TreeQuery::fits(const TableRegistry& tables) const {
  bool fit = true;
  const auto visit = [&](const auto& self, const QueryNode& node, const Node& plan) -> void {
    if (!node.form) {
      const Table* stored = tables.findTable(node.table);
      fit = fit && stored != nullptr && sameSchema(stored->schema, plan.schema);
    }
    for (std::size_t i = 0; i < node.operands.size(); ++i) {
      self(self, node.operands[i], plan.operands[i]);
    }
  };
  visit(visit, tree_, *root_);
  return fit;
}

Operand TreeQuery::evaluate(const TableRegistry& tables) const {
  return evaluateNode(std::as_const(tree_), std::as_const(*root_), tables, RowUse::TABLE);
}
