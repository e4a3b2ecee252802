// The query as a tree (query/query_tree.h), read by the one reader with the
// query forms, against the tables' schemas alone: no row is read.
#pragma once

#include <optional>
#include <string_view>

#include "model/table.h"
#include "query/query_tree.h"

// Reads query as evaluateQuery does, on the tables of tables without their
// rows, and returns what the reader recorded of it: its tree, each node's
// schema as read. Nothing where reading raises an error (one that only rows
// raise, such as "Row too short at select", is never raised). Whatever
// follows the first complete expression is no part of the tree. Raises
// nothing but std::bad_alloc.
std::optional<QueryNode> readQueryTree(std::string_view query, const TableRegistry& tables);
