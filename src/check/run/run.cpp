/*
 * Runs one query, given as text or as a read query tree, under Limits, and prints relations, rows,
 * schemas and tables as text. runWithin opens an EvaluationBudget for the evaluation, builds the
 * operand into a Relation, and turns each way it can end into an Outcome. A QueryError becomes
 * ERROR with the column reached. An exhausted budget or a failed allocation becomes LIMIT, named
 * "time", "memory" or "clock". The steps spent are recorded in every case.
 */
#include "check/run/run.h"

#include <chrono>
#include <new>
#include <utility>
#include <vector>

#include "io/output.h"
#include "io/printer.h"
#include "model/evaluation_budget.h"
#include "model/query_error.h"
#include "model/value_view.h"
#include "ops/forms.h"
#include "ops/product.h"
#include "ops/read_tree.h"
#include "query/evaluator.h"

namespace {

// Runs evaluate, which gives an operand, under limits: its result built,
// or the error or limit it ran into.
template <class Evaluate>
Outcome runWithin(const Limits& limits, std::size_t& column, const Evaluate& evaluate) {
  Outcome outcome;
  // The deadline is fixed on the steady clock when the run starts, so changes to the system clock
  // do not move it.
  EvaluationBudget budget(
      limits.work, limits.values,
      std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.milliseconds));
  // The scope is opened before the try, so both evaluate and buildRelation run under this budget.
  const BudgetScope scope(budget);
  try {
    // raeval prints a product row by row; the checker compares rows, so it
    // is built, within the budget.
    outcome.result.emplace(buildRelation(evaluate()));
    outcome.kind = OutcomeKind::RESULT;
  } catch (const QueryError& error) {
    outcome.kind = OutcomeKind::ERROR;
    outcome.errorLine = "ERROR: " + error.message();
    // column is shared by reference with the lambda, so here it holds how far reading got before
    // the error.
    outcome.errorColumn = column;
  } catch (const BudgetExceeded& exceeded) {
    outcome.kind = OutcomeKind::LIMIT;
    switch (exceeded.kind()) {
      case BudgetExceeded::Kind::STEPS:
        outcome.limit = "time";
        break;
      case BudgetExceeded::Kind::VALUES:
        outcome.limit = "memory";
        break;
      case BudgetExceeded::Kind::CLOCK:
        outcome.limit = "clock";
        break;
    }
  } catch (const std::bad_alloc&) {
    outcome.kind = OutcomeKind::LIMIT;
    outcome.limit = "memory";
  }
  // The work spent is recorded for results, errors and limits alike, as the budget's start minus
  // what is left.
  outcome.steps = limits.work - budget.stepsLeft();
  return outcome;
}

}  // namespace

Outcome runQuery(std::string_view query, const TableRegistry& tables, const Limits& limits,
                 QueryTrace* trace) {
  std::size_t column = 0;
  return runWithin(limits, column,
                   [&] { return evaluateQuery(query, tables, kOperatorForms, &column, trace); });
}

// Gives nullopt both when the text reads as no tree and when building the TreeQuery throws a
// QueryError.
std::optional<TreeQuery> readTreeQuery(std::string_view query, const TableRegistry& tables) {
  std::optional<QueryNode> tree = readQueryTree(query, tables);
  if (!tree) return std::nullopt;
  try {
    return TreeQuery(std::move(*tree), tables);
  } catch (const QueryError&) {
    return std::nullopt;
  }
}

Outcome runTree(const TreeQuery& query, const TableRegistry& tables, const Limits& limits) {
  std::size_t column = 0;
  // Tree evaluation never sets column, so an error from a tree reports column 0.
  return runWithin(limits, column, [&] { return query.evaluate(tables); });
}

std::string printedResult(const Relation& result) {
  // The printer takes an operand; a result the checker prints is small.
  StringOutput out;
  printTable(Operand(ownTable(result)), out);
  return out.text();
}

std::string printedRow(const Row& row) {
  std::vector<ValueView> views;
  for (const Value& value : row) views.push_back(viewOf(value));
  return printedRow(views.data(), views.size());
}

std::string printedSchema(const std::string& name, const Schema& schema) {
  StringOutput out;
  printTable(Operand(Table(name, schema)), out);
  const std::string& text = out.text();
  // The schema line alone: without its newline and the empty line after it.
  return text.substr(0, text.find('\n'));
}

std::string tablesText(const std::vector<Table>& tables) {
  std::string text;
  std::vector<ValueView> views;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const Table& table = tables[t];
    if (t > 0) text += "\n";
    text += printedSchema(table.name, table.schema) + "\n";
    // views is reused as scratch space for the decoded values of every row of every table.
    table.rows().forEachDecoded(
        views, [&text](const unsigned char*, const std::vector<ValueView>& values) {
          text += printedRow(values.data(), values.size()) + "\n";
        });
  }
  return text;
}

Table ownTable(const Relation& relation) {
  return Table(relation.name(), relation.schema(), relation.rows());
}
