// The edits a repair tries on a wrong answer: the audit's usual mistakes
// (tree_edits.h) undone, and more that need the reference, the sheet or the
// data to make (a constant of the reference or of the visible instance, a
// condition, a UNION or MINUS or a RENAME of the reference, another table
// of the sheet, a missing link, the link an attribute compared with itself
// meant). Each is a text replacement in the answer's query, so that two at
// different places can be made together.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/edits/edit_kind.h"
#include "check/edits/swap.h"
#include "model/table.h"
#include "query/query_tree.h"

struct RepairEdit {
  // The answer's query with [begin, end) replaced by text (editedQuery).
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
  // What was changed ("LT -> LTE"), its kind, and the kind in words, its
  // names filled in (edit_kind.h).
  std::string change;
  // Where the edit puts one word, name or value for another ("LT" for
  // "LTE", 39 for 40): the two, of which change is made.
  std::optional<Swap> swap;
  EditKind kind = EditKind::BOUNDARY;
  std::string sentence;
  // The columns (from 1) of the answer that the edit changes: the
  // smallest node that holds it, or the names it swaps or replaces.
  TextSpan place;
  // Where the edit puts the text it replaces inside more (a PROJECT, a
  // SELECT, an AND with a link, a UNION or MINUS, a RENAME around it): the
  // offset in text at which that text stands unchanged, so that an edit
  // inside it can be made too.
  std::optional<std::size_t> wraps;
};

// What edits may take from outside the answer: the reference's tree, the
// tables of the sheet (without rows) and the instance the student sees
// (its tables' values), or nothing.
struct EditSources {
  const QueryNode* reference = nullptr;
  std::span<const Table> tables;
  const TableRegistry* visible = nullptr;
};

// The one-edit repairs of tree, read from query against the tables: the
// likely kinds first (kEditKinds' order), each kind in the order of its
// places in the query. Each differs from query and from the others; none
// holds the whole query's text, so that their memory grows with the
// answer's length, not with its square. The
// visible instance's values are read once for each attribute compared
// with a constant, in time linear in its rows. The walks keep their own
// stacks, whatever the tree's depth. Pure: reads nothing but its
// arguments.
std::vector<RepairEdit> repairEditsOf(const QueryNode& tree, std::string_view query,
                                      const EditSources& sources);

// The query with edit made.
std::string editedQuery(std::string_view query, const RepairEdit& edit);

// Whether a and b can be made together: their replaced texts lie apart
// (they do not touch), or one lies within the text the other wraps.
bool combinable(const RepairEdit& a, const RepairEdit& b);

// The query with both edits made, where they can be; an empty text where
// they cannot.
std::string combinedQuery(std::string_view query, const RepairEdit& a, const RepairEdit& b);
