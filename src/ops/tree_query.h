// A query's tree made ready to run on many databases: each SELECT's
// condition read once against its operand's schema, each name list taken
// once, and the schemas of the tables it names kept, so that a run on a
// database only walks the tree and calls the operators, as the query forms
// do on the query's text (operand_forms.h holds what both share). raeval
// itself reads the text (evaluator.h), which places an error in the query
// line; a tree has no line to place it in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/operand.h"
#include "model/table.h"
#include "query/condition.h"
#include "query/query_tree.h"

class TreeQuery {
 public:
  // The tree, read from a query or edited, made ready against the schemas
  // of tables (their rows are not read): it runs as the query its tree
  // prints to would. Raises QueryError where that query raises one on these
  // tables without their rows (a table not found, a schema mismatch, a
  // condition's name the schema lacks), and std::bad_alloc.
  TreeQuery(QueryNode tree, const TableRegistry& tables);

  TreeQuery(TreeQuery&&) noexcept;
  TreeQuery& operator=(TreeQuery&&) noexcept;
  TreeQuery(const TreeQuery&) = delete;
  TreeQuery& operator=(const TreeQuery&) = delete;
  ~TreeQuery();

  // The tree, each node's schema that of its result on the tables it was
  // made against.
  const QueryNode& tree() const { return tree_; }
  // The result's name and schema, which no database's rows change.
  const std::string& resultName() const { return resultName_; }
  const Schema& resultSchema() const { return resultSchema_; }

  // Whether every table the tree names is in tables with the schema it was
  // made against (names and types): where not, evaluate raises "Table not
  // found".
  bool fits(const TableRegistry& tables) const;

  // The query's result on tables, which it may borrow from, as the query
  // forms give it for the query's text: a product unbuilt (checked as a
  // table's rows would be, as evaluateQuery does without a writer). Raises
  // QueryError for an error only rows raise ("Row too short at select"), or
  // "Table not found" where tables does not fit, BudgetExceeded and
  // std::bad_alloc.
  Operand evaluate(const TableRegistry& tables) const;

  struct Node;

 private:
  QueryNode tree_;
  std::unique_ptr<Node> root_;
  std::string resultName_;
  Schema resultSchema_;
};
