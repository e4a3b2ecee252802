/*
 * Gives query and condition trees value copying, moving and freeing, prints them back as query
 * text, and compares them. Copy constructors fill a node's own fields and then hand the subtree to
 * copyChildren. Destructors and move assignment hand the old subtree to freeChildren. printQuery
 * and printCondition seed printAll with one root; each node's handler writes its head and pushes
 * the rest of its text, in reverse, onto the list. sameQuery and sameCondition pair nodes by
 * position and stop at the first pair whose own fields differ.
 */
#include "query/query_tree.h"

#include <string_view>
#include <utility>

// Every walk of the tree below goes through a list of the nodes still to
// visit, not by recursion: a query nested as deeply as the reader allows
// takes no stack to copy, free, print or compare.

namespace {

// A node's own fields, its children left out.
void copyOwnFields(const ConditionNode& from, ConditionNode& to) {
  // operands is left alone here; copyChildren sizes it and fills it.
  to.kind = from.kind;
  to.attribute = from.attribute;
  to.literal = from.literal;
  to.span = from.span;
  to.keyword = from.keyword;
}

// condition is a whole ConditionNode, so assigning it runs ConditionNode's own copy, which copies
// its subtree with the same list walk.
void copyOwnFields(const QueryNode& from, QueryNode& to) {
  to.form = from.form;
  to.table = from.table;
  to.names = from.names;
  to.newName = from.newName;
  to.condition = from.condition;
  to.span = from.span;
  to.keyword = from.keyword;
  to.schema = from.schema;
}

// Copies from's children, and theirs, into to, whose own fields are copied.
template <class Node>
void copyChildren(const Node& from, Node& to) {
  // Pairs of a source node and its copy whose children are still to copy; the caller has already
  // copied the root's own fields.
  std::vector<std::pair<const Node*, Node*>> toCopy{{&from, &to}};
  while (!toCopy.empty()) {
    const auto [source, target] = toCopy.back();
    toCopy.pop_back();
    // Sized once: the children's places stay where the list points.
    target->operands.resize(source->operands.size());
    for (std::size_t i = 0; i < source->operands.size(); ++i) {
      // Each child's own fields are copied now and its children when its pair is popped; popping
      // order does not matter, because every pair writes only into its own target.
      copyOwnFields(source->operands[i], target->operands[i]);
      toCopy.emplace_back(&source->operands[i], &target->operands[i]);
    }
  }
}

// Frees the children of a node, and theirs, each once it has none left.
template <class Node>
void freeChildren(std::vector<Node>& operands) {
  // A leaf, the most frequent case, returns here without allocating a list.
  if (operands.empty()) return;
  // A moved-from vector is valid but unspecified, so clear is what guarantees the owner is left
  // with no children.
  std::vector<Node> toFree = std::move(operands);
  operands.clear();
  while (!toFree.empty()) {
    // The node is moved out before pop_back. Its children go onto the list and its operands are
    // cleared, so its destructor at the end of this iteration finds nothing and returns at the
    // check above.
    Node node = std::move(toFree.back());
    toFree.pop_back();
    for (Node& child : node.operands) toFree.push_back(std::move(child));
    node.operands.clear();
  }
}

}  // namespace

ConditionNode::ConditionNode() = default;
// The members start at their defaults, then the own fields and the subtree are copied in.
ConditionNode::ConditionNode(const ConditionNode& other) {
  copyOwnFields(other, *this);
  copyChildren(other, *this);
}
ConditionNode::ConditionNode(ConditionNode&& other) noexcept = default;
ConditionNode& ConditionNode::operator=(const ConditionNode& other) {
  // The copy is built before anything of *this is touched, so a copy that throws leaves *this as
  // it was. The move assignment then frees the old subtree.
  if (this != &other) *this = ConditionNode(other);
  return *this;
}
ConditionNode& ConditionNode::operator=(ConditionNode&& other) noexcept {
  // The old subtree is freed through the list walk before other's children are taken.
  freeChildren(operands);
  kind = other.kind;
  operands = std::move(other.operands);
  attribute = std::move(other.attribute);
  literal = std::move(other.literal);
  span = other.span;
  keyword = other.keyword;
  return *this;
}
ConditionNode::~ConditionNode() { freeChildren(operands); }

QueryNode::QueryNode() = default;
QueryNode::QueryNode(const QueryNode& other) {
  copyOwnFields(other, *this);
  copyChildren(other, *this);
}
QueryNode::QueryNode(QueryNode&& other) noexcept = default;
QueryNode& QueryNode::operator=(const QueryNode& other) {
  if (this != &other) *this = QueryNode(other);
  return *this;
}
QueryNode& QueryNode::operator=(QueryNode&& other) noexcept {
  // Same order as ConditionNode's move assignment: the old subtree is freed first, then every
  // field is taken from other.
  freeChildren(operands);
  form = other.form;
  table = std::move(other.table);
  operands = std::move(other.operands);
  names = std::move(other.names);
  newName = std::move(other.newName);
  condition = std::move(other.condition);
  span = other.span;
  keyword = other.keyword;
  schema = std::move(other.schema);
  return *this;
}
QueryNode::~QueryNode() { freeChildren(operands); }

namespace {

// What printing has still to write, the next last: a query node, a
// condition node or a text.
struct ToPrint {
  // printAll tests query first, then condition; when both are null the entry is plain text.
  const QueryNode* query = nullptr;
  const ConditionNode* condition = nullptr;
  std::string text;
};

// Writes the names separated by ", "; an empty list gives an empty string.
std::string namesText(const std::vector<NameNode>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += names[i].text;
  }
  return out;
}

// A condition node's own text, or, for a keyword node, its keyword and "("
// written and what follows it put on the list.
void printConditionNode(const ConditionNode& node, std::string& out,
                        std::vector<ToPrint>& toPrint) {
  switch (node.kind) {
    case ConditionKind::ATTRIBUTE:
      out += node.attribute;
      return;
    case ConditionKind::LITERAL:
      // A literal leaf with no value writes nothing.
      if (!node.literal) return;
      // A string goes in single quotes; a number is written in decimal by std::to_string.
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
  // Only keyword nodes get here.
  out += keywordName(node.kind);
  out += '(';
  // The list is last-in first-out, so ")" is pushed first to come out last. For operands a and b
  // the pushes are ")", b, ", ", a, which prints "K(a, b)".
  toPrint.push_back({nullptr, nullptr, ")"});
  for (std::size_t i = node.operands.size(); i-- > 0;) {
    toPrint.push_back({nullptr, &node.operands[i], ""});
    if (i > 0) toPrint.push_back({nullptr, nullptr, ", "});
  }
}

void printQueryNode(const QueryNode& node, std::string& out, std::vector<ToPrint>& toPrint) {
  if (!node.form) {
    out += node.table;
    return;
  }
  // A node with no form is a table name, printed as it stands.
  out += operatorKeyword(*node.form);
  out += '(';
  switch (*node.form) {
    case OperatorKind::PROJECT:
      // The arguments text is pushed before the operand, so it is written after it: operand, then
      // ", a, b)".
      toPrint.push_back({nullptr, nullptr, ", " + namesText(node.names) + ")"});
      break;
    case OperatorKind::RENAME:
      // RENAME writes operand, ", ", the new name, then its names in parentheses, and closes the
      // form.
      toPrint.push_back(
          {nullptr, nullptr, ", " + node.newName.text + "(" + namesText(node.names) + "))"});
      break;
    case OperatorKind::SELECT:
      toPrint.push_back({nullptr, nullptr, ")"});
      // These three pushes come out as ", ", condition, ")" after the operand is printed.
      if (node.condition) toPrint.push_back({nullptr, &*node.condition, ""});
      toPrint.push_back({nullptr, nullptr, ", "});
      break;
    case OperatorKind::UNION:
    case OperatorKind::MINUS:
    case OperatorKind::PRODUCT:
      toPrint.push_back({nullptr, nullptr, ")"});
      break;
  }
  // Operands are pushed last to first, with ", " between them, so they print first to last.
  for (std::size_t i = node.operands.size(); i-- > 0;) {
    toPrint.push_back({&node.operands[i], nullptr, ""});
    if (i > 0) toPrint.push_back({nullptr, nullptr, ", "});
  }
}

void printAll(std::vector<ToPrint> toPrint, std::string& out) {
  while (!toPrint.empty()) {
    // The entry is moved out before pop_back and before a handler pushes onto the list. A push can
    // reallocate, so a reference into the list would dangle.
    const ToPrint next = std::move(toPrint.back());
    toPrint.pop_back();
    if (next.query != nullptr) {
      printQueryNode(*next.query, out, toPrint);
    } else if (next.condition != nullptr) {
      printConditionNode(*next.condition, out, toPrint);
    } else {
      out += next.text;
    }
  }
}

bool sameLiteral(const std::optional<Value>& a, const std::optional<Value>& b) {
  // Two absent values are equal; one absent and one present are not.
  if (!a || !b) return !a && !b;
  if (a->isString() != b->isString()) return false;
  // Values of different kinds never match. Otherwise strings compare by text and numbers by
  // number.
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
  // printAll takes its list by value, so the braces build the one-entry list of the root.
  printAll({{&node, nullptr, ""}}, out);
  return out;
}

std::string printCondition(const ConditionNode& node) {
  std::string out;
  printAll({{nullptr, &node, ""}}, out);
  return out;
}

namespace {

// The fields of two condition nodes, their children left out, agree.
bool sameOwnFields(const ConditionNode& a, const ConditionNode& b) {
  // Operand counts are compared so that sameCondition can index both nodes' operands with the same
  // i. span and keyword are left out.
  return a.kind == b.kind && a.attribute == b.attribute && sameLiteral(a.literal, b.literal) &&
         a.operands.size() == b.operands.size();
}

bool sameOwnFields(const QueryNode& a, const QueryNode& b) {
  // Whether a condition is present is compared, so sameQuery may dereference y's condition
  // whenever x has one.
  return a.form == b.form && a.table == b.table && sameNames(a.names, b.names) &&
         a.newName.text == b.newName.text && a.operands.size() == b.operands.size() &&
         a.condition.has_value() == b.condition.has_value();
}

}  // namespace

bool sameCondition(const ConditionNode& a, const ConditionNode& b) {
  std::vector<std::pair<const ConditionNode*, const ConditionNode*>> toCompare{{&a, &b}};
  while (!toCompare.empty()) {
    const auto [x, y] = toCompare.back();
    toCompare.pop_back();
    // The first pair that differs ends the walk; pairs still on the list are not looked at.
    if (!sameOwnFields(*x, *y)) return false;
    for (std::size_t i = 0; i < x->operands.size(); ++i) {
      toCompare.emplace_back(&x->operands[i], &y->operands[i]);
    }
  }
  return true;
}

bool sameQuery(const QueryNode& a, const QueryNode& b) {
  std::vector<std::pair<const QueryNode*, const QueryNode*>> toCompare{{&a, &b}};
  while (!toCompare.empty()) {
    const auto [x, y] = toCompare.back();
    toCompare.pop_back();
    if (!sameOwnFields(*x, *y)) return false;
    // y's condition is present here because sameOwnFields checked presence; the condition trees
    // are compared with their own walk.
    if (x->condition && !sameCondition(*x->condition, *y->condition)) return false;
    for (std::size_t i = 0; i < x->operands.size(); ++i) {
      toCompare.emplace_back(&x->operands[i], &y->operands[i]);
    }
  }
  return true;
}
