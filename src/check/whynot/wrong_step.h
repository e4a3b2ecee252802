// The step of a wrong answer's tree where it goes wrong, on the smallest
// tables that show it: for a row the reference gives and the answer lacks,
// the step that drops every row it could come from; for a row the answer
// gives and the reference does not, the step that lets it through. It needs
// no repair, so every wrong result has one, however far from right.
//
// A row is followed down a tree by its values: a step's rows "could give"
// a result row where they hold its values in every column that carries
// them up to the result unchanged (tree_rows.h), whichever rows of the
// tables they were made of. So each claim below can be checked by running
// the answer's query at the step, and at its operand, on the tables.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "check/run/limits.h"
#include "check/sheet/sheet.h"
#include "check/whynot/condition_parts.h"
#include "model/table.h"
#include "model/value.h"
#include "query/query_tree.h"

// What the step does to the row. The first five explain a row the answer
// lacks: below the step some rows could give it, at the step none (where
// the step is a table, it holds no row that could). The others explain a
// row the answer should not give: the step keeps rows that give it.
enum class StepKind {
  CONDITION_FALSE,  // a SELECT whose condition is false for every row that could give it
  LINK_FALSE,       // the same, the false part comparing two tables' attributes: a link
  TAKEN_AWAY,       // a MINUS whose second operand gives it too
  NO_SOURCE,        // a table with no row holding its values
  EMPTY_TABLE,      // a table with no row at all
  CONDITION_HOLDS,  // a SELECT whose condition holds for rows that give it
  UNCHECKED,        // a step that keeps values the reference's condition drops, which no
                    // condition of the answer reads
  UNLINKED,         // a PRODUCT whose pairs give it, which no condition of the answer links
  NOT_TAKEN_AWAY,   // a MINUS whose second operand does not give it
  OTHER_SOURCE,     // a table whose column gives a value the reference takes from no such row
  KEPT,             // the whole query: it gives the row, and nothing in it takes the row away
};

// Whether kind explains a row the answer lacks (else one it should not give).
bool explainsMissingRow(StepKind kind);

struct WrongStep {
  StepKind kind = StepKind::KEPT;
  // The step: a node of the answer's tree, and its place in the query line.
  const QueryNode* node = nullptr;
  TextSpan span;
  // The smallest part of the query line to look at: the part of a SELECT's
  // condition, the MINUS's second operand, the PROJECT's name or the table
  // that gives the value, the keyword where it would be the whole query.
  TextSpan place;
  // The row the answer lacks or should not give, as the reference's or the
  // answer's result holds it.
  Row row;
  // The rows below the step that could give it: CONDITION_FALSE and
  // LINK_FALSE drop them all, CONDITION_HOLDS and UNCHECKED keep them.
  std::size_t sources = 0;
  // CONDITION_FALSE, LINK_FALSE, CONDITION_HOLDS: the part of the condition
  // that is false (holds) for the rows; null otherwise.
  const ConditionNode* part = nullptr;
  // The values involved: the part's attributes in one of those rows;
  // NO_SOURCE and OTHER_SOURCE the table's columns that lack (give) the
  // row's values; UNCHECKED and UNLINKED the step's columns that the
  // reference's condition reads.
  std::vector<AttributeValue> values;
  // NO_SOURCE, EMPTY_TABLE, OTHER_SOURCE: the table read (the step's node).
  std::string table;
};

// The step where answer goes wrong on tables, for the first row the two
// differ by (the rows the reference gives and the answer lacks first, in
// ascending order, then those it should not give) whose step is a SELECT
// or a MINUS, else for the first row that has one. answer and reference
// must have been read on tables' schemas and outlive the result. A row
// counts as missing or extra where the other side lacks it altogether,
// whatever the row policy: nothing where the results differ only in their
// rows' order or number, where the schemas differ under columns, or where
// a step gives no result within limits.
std::optional<WrongStep> wrongStepOf(const QueryNode& answer, const QueryNode& reference,
                                     const TableRegistry& tables, ColumnPolicy columns,
                                     const Limits& limits);
