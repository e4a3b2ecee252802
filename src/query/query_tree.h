// The query as a tree, as the reader read it: each expression with its
// operator, operands and arguments, a SELECT's condition as a tree of its
// own, and each node's place in the query line. The reader records it while
// it reads (QueryTrace::tree); it can be edited as a value and printed back
// as a query that reads as the same tree. Keyword kinds come from
// keywords.h, whose tables spell them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/value.h"
#include "query/keywords.h"

// A place in the query line: the columns (from 1) of its first and last
// characters, both included, counted as a token's are. {0, 0}: no place, a
// node that was not read from a text (made or edited after reading).
struct TextSpan {
  std::size_t first = 0;
  std::size_t last = 0;

  bool empty() const { return first == 0; }
};

// A name of a PROJECT or RENAME list, or RENAME's new table name, as read:
// blanks dropped. An empty name has no place.
struct NameNode {
  std::string text;
  TextSpan span;
};

// A node of a condition: a keyword node (a comparison, AND, OR, NOT) or an
// operand leaf (an attribute name or a literal).
struct ConditionNode {
  // Defined once, out of line: each would otherwise be built, with the
  // recursion through its vectors, wherever a node is made or dropped.
  ConditionNode();
  ConditionNode(const ConditionNode& other);
  ConditionNode(ConditionNode&& other) noexcept;
  ConditionNode& operator=(const ConditionNode& other);
  ConditionNode& operator=(ConditionNode&& other) noexcept;
  ~ConditionNode();

  ConditionKind kind = ConditionKind::LITERAL;
  // A comparison's two operands, AND's and OR's two conditions, NOT's one
  // condition, as conditionKeywordOf(kind) says; none in a leaf.
  std::vector<ConditionNode> operands;
  // ATTRIBUTE: the name as read, blanks dropped.
  std::string attribute;
  // LITERAL: the value, a string's without its quotes.
  std::optional<Value> literal;
  // The node from its keyword through the character that ends its last
  // argument (its ")"), or a leaf's token.
  TextSpan span;
  // A keyword node's keyword.
  TextSpan keyword;
};

// An expression: a table name, or an operator form with its operands and
// arguments.
struct QueryNode {
  // Defined once, out of line, as ConditionNode's are.
  QueryNode();
  QueryNode(const QueryNode& other);
  QueryNode(QueryNode&& other) noexcept;
  QueryNode& operator=(const QueryNode& other);
  QueryNode& operator=(QueryNode&& other) noexcept;
  ~QueryNode();

  // The operator; nothing for a table name.
  std::optional<OperatorKind> form;
  // A table name as read, blanks dropped.
  std::string table;
  // UNION's, MINUS's and PRODUCT's two operands; PROJECT's, RENAME's and
  // SELECT's one.
  std::vector<QueryNode> operands;
  // PROJECT's list of names; RENAME's new attribute names.
  std::vector<NameNode> names;
  // RENAME's new table name.
  NameNode newName;
  // SELECT's condition.
  std::optional<ConditionNode> condition;
  // The node from its keyword or table name through the character that
  // ends the form (its ")").
  TextSpan span;
  // A form's keyword.
  TextSpan keyword;
  // The schema of the expression's result where the reader read it on
  // tables; empty in a node made or edited after reading.
  Schema schema;
};

// The query that node stands for: keywords in capitals, arguments after
// "(" separated by ", ", a form closed by ")", literals as written (a string
// in quotes, a number in decimals), names as the tree holds them. The
// reader reads it back as the same tree (sameQuery) wherever the tree can
// be written: each name holds no blank and none of the characters that end
// it ("(" "," ")"; a new table name only no "("), an attribute of a
// condition begins with no digit or quote, a number is not negative, a
// string holds no quote, and a condition's parentheses, counted in its
// literals too, balance.
std::string printQuery(const QueryNode& node);
// The same for a condition node.
std::string printCondition(const ConditionNode& node);

// Whether a and b are the same query: the same operators, table names,
// names, conditions and literals; places and schemas play no part.
bool sameQuery(const QueryNode& a, const QueryNode& b);
bool sameCondition(const ConditionNode& a, const ConditionNode& b);
