/*
 * Applies PRODUCT, PROJECT and SELECT to operands and decides whether a product stays unbuilt. A
 * product is only checked for room when its rows will be needed as a table. SELECT reads a full
 * product row by row. PROJECT reads a product's chosen rows where they are, after building any
 * full product.
 */
#include "ops/operand_forms.h"

#include <utility>

#include "ops/join.h"
#include "ops/operators.h"
#include "ops/product.h"

Operand productOperand(Operand left, Operand right, RowUse use) {
  Product product = tableProduct(std::move(left), std::move(right));
  if (use == RowUse::TABLE) requireRoomToBuild(product);
  return product;
}

Operand projectSource(Operand source) {
  const Product* product = source.product();
  // A product of chosen rows is passed on unbuilt, so tableProject reads its values from the
  // factors' rows.
  if (product != nullptr && product->chosen() == nullptr) return buildRelation(std::move(source));
  return source;
}

Table projectOperand(const Operand& source, const std::vector<std::string>& names,
                     RowWriter* writer) {
  const Product* chosen = source.product();
  return chosen != nullptr ? tableProject(*chosen, names, writer)
                           : tableProject(*source.relation(), names, writer);
}

Operand selectOperand(Operand source, const Condition& condition, RowWriter* writer) {
  Product* product = source.product();
  if (product != nullptr && product->chosen() == nullptr) {
    return selectFromProduct(std::move(*product), condition, writer);
  }
  // A product of chosen rows, or a relation, reaches this line; the product is built before
  // tableSelect reads it.
  const Relation relation = buildRelation(std::move(source));
  return tableSelect(relation, condition, writer);
}
