#include "query/query_tree.h"

#include <string_view>

ConditionNode::ConditionNode() = default;
ConditionNode::ConditionNode(const ConditionNode& other) = default;
ConditionNode::ConditionNode(ConditionNode&& other) noexcept = default;
ConditionNode& ConditionNode::operator=(const ConditionNode& other) = default;
ConditionNode& ConditionNode::operator=(ConditionNode&& other) noexcept = default;
ConditionNode::~ConditionNode() = default;

QueryNode::QueryNode() = default;
QueryNode::QueryNode(const QueryNode& other) = default;
QueryNode::QueryNode(QueryNode&& other) noexcept = default;
QueryNode& QueryNode::operator=(const QueryNode& other) = default;
QueryNode& QueryNode::operator=(QueryNode&& other) noexcept = default;
QueryNode::~QueryNode() = default;

namespace {

void printConditionTo(const ConditionNode& node, std::string& out) {
  switch (node.kind) {
    case ConditionKind::ATTRIBUTE:
      out += node.attribute;
      return;
    case ConditionKind::LITERAL:
      if (!node.literal) return;
      if (node.literal->isString()) {
        out += '\'';
        out += node.literal->text();
        out += '\'';
      } else {
        out += std::to_string(node.literal->number());
      }
      return;
    case ConditionKind::EQ:
    case ConditionKind::NEQ:
    case ConditionKind::LT:
    case ConditionKind::LTE:
    case ConditionKind::GT:
    case ConditionKind::GTE:
    case ConditionKind::AND:
    case ConditionKind::OR:
    case ConditionKind::NOT:
      break;
  }
  out += keywordName(node.kind);
  out += '(';
  for (std::size_t i = 0; i < node.operands.size(); ++i) {
    if (i > 0) out += ", ";
    printConditionTo(node.operands[i], out);
  }
  out += ')';
}

void printNames(const std::vector<NameNode>& names, std::string& out) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += names[i].text;
  }
}

void printQueryTo(const QueryNode& node, std::string& out) {
  if (!node.form) {
    out += node.table;
    return;
  }
  out += operatorKeyword(*node.form);
  out += '(';
  for (std::size_t i = 0; i < node.operands.size(); ++i) {
    if (i > 0) out += ", ";
    printQueryTo(node.operands[i], out);
  }
  switch (*node.form) {
    case OperatorKind::PROJECT:
      out += ", ";
      printNames(node.names, out);
      break;
    case OperatorKind::RENAME:
      out += ", ";
      out += node.newName.text;
      out += '(';
      printNames(node.names, out);
      out += ')';
      break;
    case OperatorKind::SELECT:
      out += ", ";
      if (node.condition) printConditionTo(*node.condition, out);
      break;
    case OperatorKind::UNION:
    case OperatorKind::MINUS:
    case OperatorKind::PRODUCT:
      break;  // operands alone
  }
  out += ')';
}

bool sameLiteral(const std::optional<Value>& a, const std::optional<Value>& b) {
  if (!a || !b) return !a && !b;
  if (a->isString() != b->isString()) return false;
  return a->isString() ? a->text() == b->text() : a->number() == b->number();
}

bool sameNames(const std::vector<NameNode>& a, const std::vector<NameNode>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].text != b[i].text) return false;
  }
  return true;
}

}  // namespace

std::string printQuery(const QueryNode& node) {
  std::string out;
  printQueryTo(node, out);
  return out;
}

std::string printCondition(const ConditionNode& node) {
  std::string out;
  printConditionTo(node, out);
  return out;
}

bool sameCondition(const ConditionNode& a, const ConditionNode& b) {
  if (a.kind != b.kind || a.attribute != b.attribute || !sameLiteral(a.literal, b.literal) ||
      a.operands.size() != b.operands.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.operands.size(); ++i) {
    if (!sameCondition(a.operands[i], b.operands[i])) return false;
  }
  return true;
}

bool sameQuery(const QueryNode& a, const QueryNode& b) {
  if (a.form != b.form || a.table != b.table || !sameNames(a.names, b.names) ||
      a.newName.text != b.newName.text || a.operands.size() != b.operands.size() ||
      a.condition.has_value() != b.condition.has_value()) {
    return false;
  }
  if (a.condition && !sameCondition(*a.condition, *b.condition)) return false;
  for (std::size_t i = 0; i < a.operands.size(); ++i) {
    if (!sameQuery(a.operands[i], b.operands[i])) return false;
  }
  return true;
}
