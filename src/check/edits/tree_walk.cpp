/*
 * Turns a tree of nested PRODUCTs into its sides and the first column each side gives, maps a
 * column back to its side, and looks names and types up in schemas; sideOfColumn expects
 * firstColumn to rise with the index, as productSides makes it.
 */
#include "check/edits/tree_walk.h"

std::vector<ProductSide> productSides(const QueryNode& node) {
  std::vector<ProductSide> sides;
  std::size_t column = 0;
  std::vector<const QueryNode*> stack{&node};
  while (!stack.empty()) {
    const QueryNode* at = stack.back();
    stack.pop_back();
    if (at->form == OperatorKind::PRODUCT && at->operands.size() == 2) {
      // The right operand is pushed first so that the left one pops first: sides come out left to
      // right. For A (2 columns) × B (3), A starts at column 0 and B at column 2.
      stack.push_back(&at->operands[1]);
      stack.push_back(&at->operands[0]);
      continue;
    }
    sides.push_back({at, column});
    column += at->schema.size();
  }
  return sides;
}

std::size_t sideOfColumn(const std::vector<ProductSide>& sides, std::size_t column) {
  std::size_t side = 0;
  while (side + 1 < sides.size() && sides[side + 1].firstColumn <= column) ++side;
  return side;
}

std::optional<std::size_t> positionOf(const Schema& schema, std::string_view name) {
  for (std::size_t i = 0; i < schema.size(); ++i) {
    if (schema[i].name() == name) return i;
  }
  return std::nullopt;
}

bool uniqueIn(const Schema& schema, std::string_view name) {
  return std::count_if(schema.begin(), schema.end(),
                       [&](const Attribute& a) { return a.name() == name; }) == 1;
}

bool sameColumns(const Schema& a, const Schema& b, bool names) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].isChar() != b[i].isChar() || (names && a[i].name() != b[i].name())) return false;
  }
  return true;
}
