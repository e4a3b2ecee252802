// Walks of a query's tree that keep their own stack, so that a tree of any
// depth is walked in the same few frames: every node in order with where it
// hangs, and the sides of a PRODUCT with the columns they give.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "model/value.h"
#include "query/query_tree.h"

inline constexpr std::size_t kNoParent = std::numeric_limits<std::size_t>::max();

// Where a node stands in its tree: the operand taken at each step from the
// root (an expression's operands; in a condition, its operands).
using TreePath = std::vector<std::size_t>;

// A node of a tree in the list of them all: its parent's index in the list
// (kNoParent for the root) and which of the parent's operands it is.
template <class Node>
struct TreeSite {
  const Node* node;
  std::size_t parent;
  std::size_t step;
};

// Every node of root (a QueryNode, or a ConditionNode), a node before the
// nodes inside it, operands in order: the order of their places in the
// query.
template <class Node>
std::vector<TreeSite<Node>> treeSites(const Node& root) {
  std::vector<TreeSite<Node>> sites;
  std::vector<TreeSite<Node>> stack{{&root, kNoParent, 0}};
  while (!stack.empty()) {
    const TreeSite<Node> site = stack.back();
    stack.pop_back();
    const std::size_t index = sites.size();
    sites.push_back(site);
    const auto& operands = site.node->operands;
    for (std::size_t i = operands.size(); i-- > 0;) stack.push_back({&operands[i], index, i});
  }
  return sites;
}

// The path from the root to the site at index of sites.
template <class Node>
TreePath pathOf(const std::vector<TreeSite<Node>>& sites, std::size_t index) {
  TreePath path;
  for (std::size_t at = index; sites[at].parent != kNoParent; at = sites[at].parent) {
    path.push_back(sites[at].step);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

// A side of a PRODUCT: a node that is not itself a PRODUCT, and the first
// of the product's columns it gives.
struct ProductSide {
  const QueryNode* node;
  std::size_t firstColumn;
};

// The sides of node, through the PRODUCTs it is made of, in order; node
// itself where it is no PRODUCT. The columns come from the nodes' schemas,
// as the reader gave them.
std::vector<ProductSide> productSides(const QueryNode& node);

// The index into sides of the side that gives column.
std::size_t sideOfColumn(const std::vector<ProductSide>& sides, std::size_t column);

// The position of the first attribute named name (the one a lookup takes),
// or nothing.
std::optional<std::size_t> positionOf(const Schema& schema, std::string_view name);

// Whether schema names exactly one attribute name.
bool uniqueIn(const Schema& schema, std::string_view name);

// The same columns: names and types in order; or, where names is false,
// types alone.
bool sameColumns(const Schema& a, const Schema& b, bool names);
