// One evaluation of a query on an instance's tables, within limits: what
// the checker, the shrinking and the audit all run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/run/limits.h"
#include "model/relation.h"
#include "model/table.h"
#include "ops/tree_query.h"

class QueryTrace;

enum class OutcomeKind { RESULT, ERROR, LIMIT };

struct Outcome {
  OutcomeKind kind = OutcomeKind::ERROR;
  // RESULT: the query's result, never an unbuilt product; it may borrow the
  // rows of a table of the registry it ran on, which must outlive it.
  std::optional<Relation> result;
  // ERROR: the line raeval writes ("ERROR: " and the message) and the
  // query's column where reading stopped (from 1; 0 where none applies).
  std::string errorLine;
  std::size_t errorColumn = 0;
  // LIMIT: "time" (the steps of work counted), "memory" (the values
  // counted, or memory refused) or "clock" (the safety net's time).
  std::string limit;
  // The steps of work the evaluation took, whatever its kind.
  std::uint64_t steps = 0;
};

// Evaluates query on tables under limits, recording the reading in trace
// when one is given: raeval's own reading of the text, which places an
// error in the query line. Raises nothing: an error becomes ERROR, and
// running past the time or the values allowed, or out of memory, becomes
// LIMIT.
Outcome runQuery(std::string_view query, const TableRegistry& tables, const Limits& limits,
                 QueryTrace* trace = nullptr);

// The query read once, to run on many databases whose tables have the
// schemas of tables: its tree made ready (ops/tree_query.h). Nothing where
// it does not read on them (runQuery then says where and why).
std::optional<TreeQuery> readTreeQuery(std::string_view query, const TableRegistry& tables);

// Evaluates query's tree on tables under limits, as runQuery does the text
// the tree was read from: the same result, error or limit, the steps
// counted alike; an error's column is 0 (a tree has no line). tables must
// fit the query (TreeQuery::fits). Raises nothing.
Outcome runTree(const TreeQuery& query, const TableRegistry& tables, const Limits& limits);

// The result as raeval prints it: the schema line, one line per row and an
// empty line.
std::string printedResult(const Relation& result);
// One row as raeval prints it: "1,'Ann'".
std::string printedRow(const Row& row);
// A schema as raeval prints it: "Name(a int, b char(8))".
std::string printedSchema(const std::string& name, const Schema& schema);
// The tables as an input file holds them from line 3 on: each header line
// and its rows as raeval prints them, an empty line between tables.
std::string tablesText(const std::vector<Table>& tables);

// The relation as a table of its own: its name, schema and rows, copied.
Table ownTable(const Relation& relation);
