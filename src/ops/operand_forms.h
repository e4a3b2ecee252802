// The operators as an expression applies them to what its operands give:
// the one place that says which operand is built and which read where it
// is, shared by the query forms (forms.h, reading a query's text) and by a
// query's tree (tree_query.h), which differ only in how they reach their
// operands.
#pragma once

#include <string>
#include <vector>

#include "model/operand.h"
#include "model/row_writer.h"
#include "query/condition.h"
#include "query/evaluator.h"

// The product of left and right, unbuilt; where use is TABLE (its rows will
// be needed as a table) it is refused at once, with std::bad_alloc, if it
// could not be built.
Operand productOperand(Operand left, Operand right, RowUse use);

// What PROJECT reads, as soon as its operand is read: the rows a selection
// chose of a product, where they are; any other product built.
Operand projectSource(Operand source);
// PROJECT over what projectSource gave.
Table projectOperand(const Operand& source, const std::vector<std::string>& names,
                     RowWriter* writer);

// SELECT: a product of every combination is read row by row, never built;
// a product of chosen rows is built first.
Operand selectOperand(Operand source, const Condition& condition, RowWriter* writer);
