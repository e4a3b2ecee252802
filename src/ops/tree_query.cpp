#include "ops/tree_query.h"

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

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

// How many operands a form reads.
std::size_t operandCount(OperatorKind form) {
  switch (form) {
    case OperatorKind::UNION:
    case OperatorKind::MINUS:
    case OperatorKind::PRODUCT:
      return 2;
    case OperatorKind::PROJECT:
    case OperatorKind::RENAME:
    case OperatorKind::SELECT:
      return 1;
  }
  return 1;
}

// How a form reads its operands, given how its own result is read.
RowUse operandUse(OperatorKind form, RowUse use) {
  switch (form) {
    case OperatorKind::UNION:
    case OperatorKind::MINUS:
    case OperatorKind::PROJECT:
      return RowUse::TABLE;
    case OperatorKind::PRODUCT:
    case OperatorKind::RENAME:
      return use;
    case OperatorKind::SELECT:
      return RowUse::STREAM;
  }
  return RowUse::TABLE;
}

// What a form does with an operand as soon as it is read: UNION and MINUS
// build it, PROJECT takes what it reads of it.
Operand received(OperatorKind form, Operand operand) {
  switch (form) {
    case OperatorKind::UNION:
    case OperatorKind::MINUS:
      return buildRelation(std::move(operand));
    case OperatorKind::PROJECT:
      return projectSource(std::move(operand));
    case OperatorKind::PRODUCT:
    case OperatorKind::RENAME:
    case OperatorKind::SELECT:
      return operand;
  }
  return operand;
}

// A table name's node: the stored table, whose schema is the plan's.
template <class TreeNode, class PlanNode>
Operand evaluateTable(const TreeNode& node, PlanNode& plan, const TableRegistry& tables) {
  const Table* stored = tables.findTable(node.table);
  if (stored == nullptr) throw QueryError(msg::kTableNotFound);
  if constexpr (!std::is_const_v<PlanNode>) {
    plan.schema = stored->schema;
  } else if (!sameSchema(stored->schema, plan.schema)) {
    throw QueryError(msg::kTableNotFound);
  }
  return Relation(*stored);
}

// A form's node once its operands are read.
template <class TreeNode, class PlanNode>
Operand finishForm(TreeNode& node, PlanNode& plan, RowUse use, std::vector<Operand>& operands) {
  switch (*node.form) {
    case OperatorKind::UNION:
      return tableUnion(*operands[0].relation(), *operands[1].relation());
    case OperatorKind::MINUS:
      return tableMinus(*operands[0].relation(), *operands[1].relation());
    case OperatorKind::PRODUCT:
      return productOperand(std::move(operands[0]), std::move(operands[1]), use);
    case OperatorKind::PROJECT:
      return projectOperand(operands[0], plan.names, nullptr);
    case OperatorKind::RENAME:
      return tableRename(std::move(operands[0]), node.newName.text, plan.names);
    case OperatorKind::SELECT:
      if constexpr (!std::is_const_v<PlanNode>) {
        if (!node.condition) throw QueryError(msg::kConstructCondition);
        plan.condition = std::make_unique<Condition>(operands[0].schema(), *node.condition);
      }
      return selectOperand(std::move(operands[0]), *plan.condition, nullptr);
  }
  throw QueryError(msg::kTableNotFound);
}

// Evaluates root on tables, as the form of each keyword reads its text, use
// saying how the enclosing form reads it: operands first, left to right,
// from a list of the forms begun, not by recursion, so that a tree of any
// depth takes no stack. Where the nodes are writable, the plan is made as
// it goes (tables then hold the schemas alone), and each node's schema set
// to its result's.
template <class TreeNode, class PlanNode>
Operand evaluateNode(TreeNode& root, PlanNode& rootPlan, const TableRegistry& tables,
                     RowUse rootUse) {
  constexpr bool kMaking = !std::is_const_v<PlanNode>;
  struct Begun {
    TreeNode* node;
    PlanNode* plan;
    RowUse use;
    std::vector<Operand> operands;
  };
  std::vector<Begun> begun;
  std::optional<Operand> last;  // the result of the node finished last
  const auto finished = [&](TreeNode& node, Operand result) {
    if constexpr (kMaking) node.schema = result.schema();
    last = std::move(result);
  };
  const auto enter = [&](TreeNode& node, PlanNode& plan, RowUse use) {
    if constexpr (kMaking) {
      plan.operands.resize(node.operands.size());
      for (const NameNode& name : node.names) plan.names.push_back(name.text);
    }
    if (node.form) {
      begun.push_back({&node, &plan, use, {}});
      begun.back().operands.reserve(operandCount(*node.form));
    } else {
      finished(node, evaluateTable(node, plan, tables));
    }
  };
  enter(root, rootPlan, rootUse);
  while (!begun.empty()) {
    Begun& top = begun.back();
    const OperatorKind form = *top.node->form;
    if (last) {
      top.operands.push_back(received(form, std::move(*last)));
      last.reset();
    }
    const std::size_t next = top.operands.size();
    if (next < operandCount(form)) {
      if (next >= top.node->operands.size()) throw QueryError(msg::kTableNotFound);
      // top is not used past this point: entering may move the list.
      enter(top.node->operands[next], top.plan->operands[next], operandUse(form, top.use));
      continue;
    }
    TreeNode& node = *top.node;
    Operand result = finishForm(node, *top.plan, top.use, top.operands);
    begun.pop_back();
    finished(node, std::move(result));
  }
  return std::move(*last);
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
  // The nodes still to look at, from a list, not by recursion.
  std::vector<std::pair<const QueryNode*, const Node*>> pending{{&tree_, root_.get()}};
  while (!pending.empty()) {
    const auto [node, plan] = pending.back();
    pending.pop_back();
    if (!node->form) {
      const Table* stored = tables.findTable(node->table);
      if (stored == nullptr || !sameSchema(stored->schema, plan->schema)) return false;
    }
    for (std::size_t i = 0; i < node->operands.size(); ++i) {
      pending.emplace_back(&node->operands[i], &plan->operands[i]);
    }
  }
  return true;
}

Operand TreeQuery::evaluate(const TableRegistry& tables) const {
  return evaluateNode(std::as_const(tree_), std::as_const(*root_), tables, RowUse::TABLE);
}
