// The usual mistakes made in a query, as edits of its tree: each edit is the
// whole tree with one place changed, and the query's text with that place
// changed and the rest as written.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/edits/edit_kind.h"
#include "check/edits/swap.h"
#include "model/table.h"
#include "query/query_tree.h"

struct TreeEdit {
  // The query's tree with the one edit made; the nodes it keeps keep their
  // places in the query it was read from (and their schemas, which an edit
  // does not follow), the nodes it makes have none.
  QueryNode tree;
  // The query's text with the place changed: the reader reads it as tree.
  std::string query;
  EditKind kind = EditKind::BOUNDARY;
  // What was changed, as the audit's report names it: "GT -> GTE", "AND
  // operand dropped", "UNION's second operand dropped", "table Flight ->
  // Booking", "PROJECT's orig and dest swapped", "orig -> dest", "1000
  // quoted", "NOT added".
  std::string change;
  // What kind's sentence names, its "{1}" and "{2}" (edit_kind.h), where it
  // names anything: the keyword of the UNION or MINUS left out, the two
  // columns swapped, the table replaced, the constant as written.
  std::array<std::string, 2> names;
  // Where the edit puts one keyword for another ("GT" for "GTE", "MINUS"
  // for "UNION"): the two; change then reads swapChange's words.
  std::optional<Swap> swap;
  // The columns of the query's text that were changed.
  TextSpan place;
};

// The one-edit mutants of tree, read from query, in the order of their
// places in the query (a node before the nodes inside it), each given to
// visit as it is made:
//   GT <-> GTE, LT <-> LTE, EQ <-> NEQ; an AND operand dropped (either one),
//   AND <-> OR; a PROJECT left out, given one attribute more (each attribute
//   of its operand's schema not yet projected) or one fewer (each one
//   dropped, where more than one); MINUS's operands swapped, UNION <->
//   MINUS, a UNION or MINUS left out for either operand; a table replaced
//   by another of tables with the same columns (under a RENAME, of the same
//   types in order); two columns of one type swapped: a name of a PROJECT's
//   or a RENAME's list with the next of its type, the two attributes a
//   comparison other than EQ and NEQ compares; an attribute of a condition
//   replaced by another of its type from the same table (a side of a
//   PRODUCT) but the one it is compared with, a join condition's too; a
//   number quoted, a text of digits unquoted, where the column compared
//   with is of the constant's type; a join condition dropped (an EQ between two attributes of a
//   SELECT over a PRODUCT, with the AND around it, or the whole condition);
//   a NOT added around a comparison or the whole condition, or removed.
// An edit may give the query itself, or the same query as another edit:
// the caller keeps what it needs. The walk keeps its own stack, whatever
// the tree's depth. Pure: reads nothing but its arguments. Where trees is
// LEFT_OUT, each edit's tree is left empty and only its text is made: a
// caller that reads the text alone copies no tree.
enum class EditTrees { MADE, LEFT_OUT };
void forEachEdit(const QueryNode& tree, std::string_view query, std::span<const Table> tables,
                 const std::function<void(TreeEdit&&)>& visit, EditTrees trees = EditTrees::MADE);

// A literal leaf, written as written, with its quotes made the other way:
// a number put in quotes (QUOTES_ADDED), a text of 1 to 10 digits that an
// int holds taken out of them (QUOTES_REMOVED); nothing for another text.
struct Requoted {
  std::string text;
  EditKind kind;
};
std::optional<Requoted> requoted(const ConditionNode& literal, std::string_view written);

// The same edits, all of them.
std::vector<TreeEdit> editsOf(const QueryNode& tree, std::string_view query,
                              std::span<const Table> tables = {});
