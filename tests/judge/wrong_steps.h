// The judge's check of a hint's step: the step where raeval-check says a
// wrong answer goes wrong on the smallest tables. The judge finds the step
// in its own tree of the answer by its place in the query line, runs the
// answer's query at the step and at its operands through the engine alone,
// and follows the row by the judge's own reckoning of which columns carry
// the result's values up to it.
#pragma once

#include <string>

#include "json_reader.h"
#include "model.h"
#include "queries.h"

namespace judge {

// What fails of the claim that step (the report's "step": kind, first,
// last, row, missing) makes of answer against reference on db; empty where
// it holds. A row the answer lacks: the reference gives it and the answer
// does not; at the step no row holds its values in the columns that carry
// them, and below it (a SELECT's operand, a MINUS's first) some row does;
// a table step holds none (or, for "empty-table", no row at all). A row the
// answer should not give: the answer gives it and the reference does not;
// at the step some row holds its values, and below a SELECT or a MINUS
// some row does too.
std::string stepFails(const Schema& schema, const Query& answer, const Query& reference,
                      const Database& db, const Json& step);

}  // namespace judge
