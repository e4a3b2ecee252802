// The usual mistakes made in a query, as edits of its tree: each edit is the
// whole tree with one place changed, and the query's text with that place
// changed and the rest as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/edits/swap.h"
#include "query/query_tree.h"

struct TreeEdit {
  // The query's tree with the one edit made; the nodes it keeps keep their
  // places in the query it was read from, the nodes it makes have none.
  QueryNode tree;
  // The query's text with the place changed: the reader reads it as tree.
  std::string query;
  // What was changed, e.g. "GT -> GTE", "AND operand dropped", "PROJECT
  // left out", "MINUS operands swapped", "join condition dropped", "NOT
  // added".
  std::string change;
  // Where the edit puts one keyword for another ("GT" for "GTE", "MINUS"
  // for "UNION"): the two; change then reads swapChange's words.
  std::optional<Swap> swap;
  // The columns of the query's text that were changed.
  TextSpan place;
};

// The one-edit mutants of tree, read from query, in the order of their
// places in the query (a node before the nodes inside it):
//   GT <-> GTE, LT <-> LTE, EQ <-> NEQ; an AND operand dropped (either one),
//   AND <-> OR; a PROJECT left out, given one attribute more (each attribute
//   of its operand's schema not yet projected) or one fewer (each one
//   dropped, where more than one); MINUS's operands swapped, UNION <->
//   MINUS; a join condition dropped (an EQ between two attributes of a
//   SELECT over a PRODUCT, with the AND around it, or the whole condition);
//   a NOT added around a comparison or the whole condition, or removed.
// An edit may give the query itself, or the same query as another edit:
// the caller keeps what it needs. Pure: reads nothing but its arguments.
std::vector<TreeEdit> editsOf(const QueryNode& tree, std::string_view query);
