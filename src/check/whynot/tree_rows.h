// A query's tree run step by step on a set of tables: each node's rows, and
// which of its columns carry the values of the query's result, so that a
// row of the result (or one it lacks) can be followed down the tree by its
// values. Made for the smallest tables that show a wrong answer, a few rows
// each: every node is run on its own, as the query at that node.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "check/run/limits.h"
#include "model/table.h"
#include "model/value.h"
#include "query/query_tree.h"

inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// The column of a table that a node's column reads its values from.
struct ColumnOrigin {
  const QueryNode* table = nullptr;  // a table-name node of the tree; null where none
  std::size_t column = kNoColumn;
};

class TreeRows {
 public:
  // Runs each node of tree on tables within limits, each as the query its
  // subtree prints to; nothing where a node gives no result. tree must
  // outlive the value, and must have been read on tables' schemas (each
  // node's schema set).
  static std::optional<TreeRows> run(const QueryNode& tree, const TableRegistry& tables,
                                     const Limits& limits);

  const QueryNode& tree() const { return *steps_.front().node; }
  // node's rows, as the query at node gives them on the tables.
  const std::vector<Row>& rows(const QueryNode& node) const { return at(node).rows; }
  // For each column of the tree's result, the column of node that carries
  // its values up to the result unchanged, or kNoColumn: a SELECT's and a
  // RENAME's columns carry their operand's, a PROJECT's the first of each
  // name, a PRODUCT's each side's, and a UNION's and a MINUS's both
  // operands' (a MINUS's second operand's rows take away those that agree).
  const std::vector<std::size_t>& carried(const QueryNode& node) const { return at(node).carried; }
  // node's rows that hold row's values in every column node carries: the
  // rows a result row could come from (or, for a row the result lacks, the
  // rows it would come from).
  std::vector<const Row*> matching(const QueryNode& node, const Row& row) const;
  // The table column node's column reads from: through a SELECT, a RENAME,
  // a PROJECT, a PRODUCT's side and a UNION's or a MINUS's first operand.
  ColumnOrigin originOf(const QueryNode& node, std::size_t column) const;
  // node's parent; null for the root.
  const QueryNode* parentOf(const QueryNode& node) const { return at(node).parent; }

 private:
  struct Step {
    const QueryNode* node = nullptr;
    const QueryNode* parent = nullptr;
    std::vector<Row> rows;
    std::vector<std::size_t> carried;
  };
  const Step& at(const QueryNode& node) const { return steps_[index_.at(&node)]; }

  std::vector<Step> steps_;
  std::map<const QueryNode*, std::size_t> index_;
};

// The column of a PROJECT's operand that its name at position takes: the
// first of that name, as PROJECT reads it; kNoColumn where none.
std::size_t projectedColumn(const QueryNode& project, std::size_t position);
