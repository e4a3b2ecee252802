// General rows: a list of Row handles, for the operators that reorder rows
// or read them value by value in place (sorting, the join's index, a
// product's cursor). Such an operator asks for them explicitly and owns
// them; a table keeps its rows packed.
#pragma once

#include <vector>

#include "model/memory_gate.h"
#include "model/packed_rows.h"
#include "model/value.h"

// The rows in order. A Row is a handle on its block of values, so
// reordering or dropping rows moves handles and never copies a value. The
// list's growth passes the memory gate.
using Rows = std::vector<Row, GatedAllocator<Row>>;

// Packed rows as general rows, in order.
Rows unpackRows(const PackedRows& packed);

// Ascending by rowLess, stable: a merge sort that relinks row handles and
// copies no row. Where rowLess is no strict weak order on the rows present
// (rows of different lengths, or kinds mixed in a column), the order is
// the one its fixed merge pattern gives: runs of 1, 2, 4, ... rows aligned
// from the first row merged pairwise, then the leftover runs merged from
// the last one back, each merge taking the right row only when it is less.
void sortRows(Rows& rows);

// Removes every row equal to the row kept just before it: on sorted rows,
// one row of each distinct content stays, the first of its run.
void removeAdjacentDuplicateRows(Rows& rows);
