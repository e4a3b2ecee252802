// The edits a repair tries on a wrong answer: the audit's usual mistakes
// (tree_edits.h) undone, and more that need the reference or the data to
// make (a constant of the reference or of the visible instance, a
// condition of the reference, a missing link or RENAME). Each is a text
// replacement in the answer's query, so that two at different places can be
// made together.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/edits/swap.h"
#include "model/table.h"
#include "query/query_tree.h"

// What kind of mistake an edit repairs; kindSentence says it in words.
enum class EditKind {
  BOUNDARY,           // GT <-> GTE, LT <-> LTE, an int constant moved by one
  COMPARISON,         // another comparison: EQ <-> NEQ, LT <-> GT, ...
  CONSTANT,           // a constant replaced
  AND_OR,             // AND <-> OR
  NOT_REMOVED,        // a NOT removed
  NOT_ADDED,          // a NOT added
  CONDITION_DROPPED,  // a conjunct dropped
  CONDITION_ADDED,    // a condition of the reference added with AND
  LINK_DROPPED,       // a link condition (EQ of two attributes) dropped
  LINK_MISSING,       // a link between a PRODUCT's two sides added
  ATTRIBUTE,          // an attribute of a condition replaced
  PROJECT_LIST,       // a PROJECT's list changed
  PROJECT_DROPPED,    // a PROJECT left out
  PROJECT_MISSING,    // a PROJECT of the reference put around a node
  MINUS_SWAPPED,      // MINUS's operands swapped
  UNION_SWAPPED,      // UNION's operands swapped
  UNION_MINUS,        // UNION <-> MINUS
  UNSORTED_MERGE,     // a PROJECT put around an operand UNION or MINUS reads unsorted
  RENAME_MISSING,     // a RENAME of the reference put around a table
};

struct RepairEdit {
  // The answer's query with [begin, end) replaced by text.
  std::string query;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
  // What was changed ("LT -> LTE"), its kind, and the kind in words.
  std::string change;
  // Where the edit puts one word, name or value for another ("LT" for
  // "LTE", 39 for 40): the two, of which change is made.
  std::optional<Swap> swap;
  EditKind kind = EditKind::BOUNDARY;
  std::string sentence;
  // The columns (from 1) of the smallest node of the answer that holds the
  // edit.
  TextSpan place;
};

// What edits may take from outside the answer: the reference's tree, and
// the values of the instance the student sees (its tables), or nothing.
struct EditSources {
  const QueryNode* reference = nullptr;
  const TableRegistry* visible = nullptr;
};

// The one-edit repairs of tree, read from query against the tables: the
// likely kinds first (a boundary, a NOT too many, a comparison, a
// constant, a condition, a PROJECT's list, MINUS's operands, an unsorted
// merge, a link, an attribute, a RENAME, a NOT added), each kind in the
// order of its places in the query. Each differs from query and from the others. Pure: reads
// nothing but its arguments.
std::vector<RepairEdit> repairEditsOf(const QueryNode& tree, std::string_view query,
                                      const EditSources& sources);

// The kind in words a first-week student understands, stated once:
// "a comparison's boundary".
std::string_view kindSentence(EditKind kind);

// The kind's name in reports, and its entry's in the page's help:
// "boundary". editKindNames: every kind's, in the order repairs try them.
std::string_view editKindName(EditKind kind);
std::vector<std::string_view> editKindNames();

// The query with both edits made, where their replaced texts are apart;
// an empty text where they touch or overlap.
std::string combinedQuery(std::string_view query, const RepairEdit& a, const RepairEdit& b);
