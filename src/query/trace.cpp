/*
 * Records a query's reading as it happens, through stacks that run in parallel: open_ holds the
 * indexes in nodes_ of the expressions being read, treeOpen_ holds the QueryNode being built for
 * each, and conditionOpen_ holds the condition keyword nodes still taking operands. A node is
 * opened, then named by label or form, given tokens, arguments and names, and closed with its
 * result. Closing joins its tree node to the enclosing one or makes it the tree. stop ends every
 * open trace node where an error was raised.
 */
#include "query/trace.h"

#include <algorithm>
#include <utility>

QueryTrace::QueryTrace() = default;
QueryTrace::~QueryTrace() = default;

std::size_t QueryTrace::open(std::string_view queryText, std::size_t column) {
  query_ = queryText;
  TraceNode node;
  // Until the expression's first character is read: the next column, or
  // the last one when the text has ended.
  node.first = std::min(column + 1, query_.size());
  if (!open_.empty()) {
    // The new node's parent is the innermost node being read, and its index is added to that
    // node's children.
    node.parent = static_cast<std::ptrdiff_t>(open_.back());
    // nodes_.size() is the index the new node is about to take.
    reading().children.push_back(nodes_.size());
  }
  open_.push_back(nodes_.size());
  nodes_.push_back(std::move(node));
  // One entry is pushed for every node, so argsFirst_ is indexed by node index, as argumentsReach
  // indexes it.
  argsFirst_.push_back(0);
  treeOpen_.emplace_back();
  return nodes_.size() - 1;
}

void QueryTrace::begin(std::size_t column) { reading().first = column; }

void QueryTrace::label(std::string label) {
  // The label is copied into the tree node before it is moved into the trace node.
  treeOpen_.back().table = label;
  reading().label = std::move(label);
}

void QueryTrace::form(OperatorKind kind, std::size_t first, std::size_t last) {
  reading().label = std::string(operatorKeyword(kind));
  reading().form = kind;
  treeOpen_.back().form = kind;
  treeOpen_.back().keyword = TextSpan{first, last};
}

bool QueryTrace::token(TokenKind kind, std::size_t first, std::size_t last,
                       std::optional<Keyword> keyword) {
  // A token that starts at or before the end of the last one is dropped, which keeps spans
  // ascending and never overlapping.
  if (!tokens_.empty() && first <= tokens_.back().last) return false;
  tokens_.push_back(Token{kind, first, last, keyword});
  return true;
}

void QueryTrace::delimiter(char c, std::size_t column) {
  TokenKind kind = TokenKind::UNKNOWN;
  if (c == '(') {
    kind = TokenKind::OPEN;
  } else if (c == ')') {
    kind = TokenKind::CLOSE;
  } else if (c == ',') {
    kind = TokenKind::COMMA;
  }
  // Any character other than "(", ")" and "," is recorded as UNKNOWN.
  token(kind, column, column);
}

void QueryTrace::argument(std::size_t first, std::size_t last, std::string text) {
  reading().arguments.push_back(TraceArgument{first, last, std::move(text)});
  argumentsReach(last);
}

void QueryTrace::argumentsReach(std::size_t column) {
  std::size_t& from = argsFirst_[open_.back()];
  // The start is fixed once: at the first argument's first column, or at column when there is no
  // argument yet.
  if (from == 0) from = reading().arguments.empty() ? column : reading().arguments.front().first;
  if (column < from || column > query_.size()) return;
  // Columns count from 1, so from 5 and column 9 take substr(4, 5), which is columns 5 through 9.
  reading().args = std::string(query_.substr(from - 1, column - from + 1));
}

void QueryTrace::listName(std::string name, TextSpan span) {
  treeOpen_.back().names.push_back(NameNode{std::move(name), span});
}

void QueryTrace::newName(std::string name, TextSpan span) {
  treeOpen_.back().newName = NameNode{std::move(name), span};
}

void QueryTrace::conditionForm(ConditionKind kind, std::size_t first, std::size_t last) {
  ConditionNode node;
  node.kind = kind;
  node.span = TextSpan{first, last};
  node.keyword = TextSpan{first, last};
  conditionOpen_.push_back(std::move(node));
}

void QueryTrace::conditionEnd() {
  ConditionNode node = std::move(conditionOpen_.back());
  conditionOpen_.pop_back();
  // The span is stretched to the last token read, the character the node has just taken after its
  // last argument.
  node.span.last = std::max(tokens_.back().last, node.span.last);
  conditionDone(std::move(node));
}

void QueryTrace::conditionAttribute(std::string name, TextSpan span) {
  ConditionNode node;
  node.kind = ConditionKind::ATTRIBUTE;
  node.attribute = std::move(name);
  node.span = span;
  conditionDone(std::move(node));
}

void QueryTrace::conditionLiteral(const Value& value, TextSpan span) {
  ConditionNode node;
  node.kind = ConditionKind::LITERAL;
  node.literal.emplace(value);
  node.span = span;
  conditionDone(std::move(node));
}

void QueryTrace::conditionDone(ConditionNode node) {
  // With no keyword node open, the finished node is the innermost query node's condition.
  // Otherwise it becomes an operand of the keyword node begun last.
  if (conditionOpen_.empty()) {
    treeOpen_.back().condition = std::move(node);
  } else {
    conditionOpen_.back().operands.push_back(std::move(node));
  }
}

void QueryTrace::close(std::size_t index, const Operand& result) {
  TraceNode& node = nodes_[index];
  // The node ends at the last token read, never before its own first column.
  node.last = tokens_.empty() ? node.first : std::max(tokens_.back().last, node.first);
  node.done = true;
  node.rows = result.rowCount();
  node.table = firstRows(result, kTracedRows);
  open_.pop_back();
  QueryNode read = std::move(treeOpen_.back());
  treeOpen_.pop_back();
  read.span = TextSpan{node.first, node.last};
  read.schema = result.schema();
  // The outermost node, once closed, becomes the tree.
  if (treeOpen_.empty()) {
    tree_ = std::move(read);
  } else {
    treeOpen_.back().operands.push_back(std::move(read));
  }
}

void QueryTrace::stop(std::size_t column) {
  // The innermost open node is the one recorded as the place where reading stopped.
  if (!open_.empty()) stopped_ = static_cast<std::ptrdiff_t>(open_.back());
  for (; !open_.empty(); open_.pop_back()) {
    TraceNode& node = reading();
    // Each open node, innermost first, is cut at column: first moves back to column when it lies
    // past it, and last is set to column, or to first when that is larger.
    node.first = std::min(node.first, column);
    node.last = std::max(node.first, column);
  }
}
