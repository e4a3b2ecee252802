// The record of one query's reading, for the page's operator tree and its
// editor: the tokens read, and one node per expression the evaluator reads,
// with where it stands in the query, its arguments as read, and its result's
// schema, row count and first rows; and, for the checker, the query as a
// tree (query_tree.h). Nothing is recorded unless a Query is given a
// QueryTrace. Everything is recorded by the readers themselves at the moment
// they read: the evaluator opens a node where it begins an expression, names
// it when it has read its word and closes it with the result; the forms and
// the condition reader add the tokens, arguments and names they read, and
// the condition's nodes; evaluateQuery stops the trace where an error was
// raised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/operand.h"
#include "model/table.h"
#include "model/value.h"
#include "query/query_tree.h"
#include "query/token.h"

// How many of a node's rows the trace keeps.
inline constexpr std::size_t kTracedRows = 100;

// An argument of a form besides its operands: a name of a PROJECT list, the
// new name or a list name of RENAME, the condition of SELECT. Its span in the
// query line (columns from 1, inclusive) and its text as read: a name without
// blanks, the condition as written.
struct TraceArgument {
  std::size_t first = 0;
  std::size_t last = 0;
  std::string text;
};

struct TraceNode {
  // The form's keyword as the keyword table knows it, or the table name as
  // the evaluator read it (blanks dropped); for a word before "(" that is no
  // keyword, the word.
  std::string label;
  // The form's operator; nothing for a table name or a word that is no
  // keyword.
  std::optional<OperatorKind> form;
  // The arguments as one text, as written: the query from the first
  // argument's first column through the last one read (for RENAME, through
  // its list's ")").
  std::string args;
  std::vector<TraceArgument> arguments;
  // The span in the query line: the columns (from 1) of its first and last
  // non-blank characters. A node in which reading stopped ends at the
  // column where it stopped.
  std::size_t first = 0;
  std::size_t last = 0;
  // Indexes into QueryTrace::nodes(); parent is -1 for the query's root.
  std::ptrdiff_t parent = -1;
  std::vector<std::size_t> children;
  // Whether the expression was read to its end; only then are rows and
  // table set: the result's row count, and its name, schema and first
  // kTracedRows rows.
  bool done = false;
  std::uint64_t rows = 0;
  Table table{""};
};

class QueryTrace {
 public:
  QueryTrace();
  QueryTrace(const QueryTrace&) = delete;
  QueryTrace& operator=(const QueryTrace&) = delete;
  ~QueryTrace();

  // The nodes in the order reading began, a form before its operands.
  const std::vector<TraceNode>& nodes() const { return nodes_; }
  // The tokens in reading order; their spans never overlap and ascend.
  const std::vector<Token>& tokens() const { return tokens_; }
  // The node in which reading stopped when an error was raised; -1 if none.
  std::ptrdiff_t stopped() const { return stopped_; }
  // The query as a tree, once its expression was read to its end; nothing
  // before, or where an error was raised.
  const std::optional<QueryNode>& tree() const { return tree_; }
  // Hands the tree over, leaving none.
  std::optional<QueryNode> takeTree() { return std::exchange(tree_, std::nullopt); }

  // Reading an expression of queryText begins after column (where the
  // stream stands); returns its node's index.
  std::size_t open(std::string_view queryText, std::size_t column);
  // The expression being read begins at column: its first non-blank
  // character, or the last blank where only blanks were left.
  void begin(std::size_t column);
  // The expression being read is called label.
  void label(std::string label);
  // The expression being read is a form of the operator kind (its label is
  // the operator's keyword), whose keyword spans the columns first to last.
  void form(OperatorKind kind, std::size_t first, std::size_t last);
  // A token was read (a keyword token with the keyword it was read as);
  // false when it adds nothing: a character read again after the text
  // ended, or a delimiter given back and read again.
  bool token(TokenKind kind, std::size_t first, std::size_t last,
             std::optional<Keyword> keyword = std::nullopt);
  // The character c at column was read as a delimiter, or where one belongs.
  void delimiter(char c, std::size_t column);
  // The expression being read has this argument.
  void argument(std::size_t first, std::size_t last, std::string text);
  // The arguments' text of the expression being read reaches column.
  void argumentsReach(std::size_t column);
  // The form being read has name in its list (PROJECT, RENAME), at span
  // (none for an empty name).
  void listName(std::string name, TextSpan span);
  // The RENAME being read gives its result the table name name, at span.
  void newName(std::string name, TextSpan span);
  // A condition keyword of kind, at the columns first to last, begins a
  // condition node, whose arguments follow.
  void conditionForm(ConditionKind kind, std::size_t first, std::size_t last);
  // The condition node begun last has taken the character after its last
  // argument: it ends with the last token read.
  void conditionEnd();
  // A condition operand was read: an attribute name or a literal, at span.
  void conditionAttribute(std::string name, TextSpan span);
  void conditionLiteral(const Value& value, TextSpan span);
  // The expression of node index was read to its last token; result is
  // what it gave: its rows are counted, and only its first ones are made (a
  // product's rows are not built for this).
  void close(std::size_t index, const Operand& result);
  // An error was raised at column: the innermost node being read is where
  // reading stopped, and it and every node around it end there unfinished.
  void stop(std::size_t column);

 private:
  TraceNode& reading() { return nodes_[open_.back()]; }
  // A condition node read to its end joins the node that holds it.
  void conditionDone(ConditionNode node);

  std::string_view query_;
  std::vector<TraceNode> nodes_;
  std::vector<Token> tokens_;
  std::vector<std::size_t> open_;
  std::vector<std::size_t> argsFirst_;  // of each node, 0 until it has one
  std::ptrdiff_t stopped_ = -1;
  // The tree's nodes being read, outermost first, each joining the one
  // before it (or becoming the tree) when it is read to its end.
  std::vector<QueryNode> treeOpen_;
  std::vector<ConditionNode> conditionOpen_;
  std::optional<QueryNode> tree_;
};

// The recording steps for readers that hold a trace only when one is asked
// for: each does nothing when trace is null.
inline void recordToken(QueryTrace* trace, TokenKind kind, std::size_t first, std::size_t last,
                        std::optional<Keyword> keyword = std::nullopt) {
  if (trace != nullptr) trace->token(kind, first, last, keyword);
}
inline void recordDelimiter(QueryTrace* trace, char c, std::size_t column) {
  if (trace != nullptr) trace->delimiter(c, column);
}
