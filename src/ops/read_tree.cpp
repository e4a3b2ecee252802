/*
 * Reads the query against row-less copies of the tables with a trace attached, and returns the
 * recorded tree, or nothing on a QueryError.
 */
#include "ops/read_tree.h"

#include "model/query_error.h"
#include "ops/forms.h"
#include "query/evaluator.h"
#include "query/trace.h"

std::optional<QueryNode> readQueryTree(std::string_view query, const TableRegistry& tables) {
  const TableRegistry headers = tables.withoutRows();
  QueryTrace trace;
  try {
    evaluateQuery(query, headers, kOperatorForms, nullptr, &trace);
  } catch (const QueryError&) {
    return std::nullopt;
  }
  return trace.takeTree();
}
