#include "ops/product.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "model/evaluation_budget.h"
#include "ops/operators.h"
#include "platform/memory_limit.h"

namespace {

// Moves the operand's relation, or a product operand's factors, to the end of
// factors: a product of products is one product of all their factors. A
// product of chosen rows is built and is one factor.
void appendFactors(Operand operand, std::vector<Product::Factor>& factors) {
  if (operand.relation() != nullptr || operand.product()->chosen() != nullptr) {
    factors.push_back({buildRelation(std::move(operand)), std::nullopt});
    return;
  }
  for (Product::Factor& factor : std::move(*operand.product()).takeFactors()) {
    factors.push_back(std::move(factor));
  }
}

}  // namespace

Product tableProduct(Operand left, Operand right) {
  std::string name = left.name();
  Schema schema = left.schema();
  schema.insert(schema.end(), right.schema().begin(), right.schema().end());
  std::vector<Product::Factor> factors;
  appendFactors(std::move(left), factors);
  appendFactors(std::move(right), factors);
  return Product(std::move(name), std::move(schema), std::move(factors));
}

void requireRoomToBuild(const Product& product, std::optional<std::uint64_t> memoryLeft) {
  if (memoryLeft && leastBytesToBuild(product) > *memoryLeft) throw std::bad_alloc();
}

void requireRoomToBuild(const Product& product) {
  // Asking the platform costs file reads; a product small enough for any
  // machine need not.
  constexpr std::uint64_t kAlwaysFits = std::uint64_t{1} << 20;
  if (leastBytesToBuild(product) <= kAlwaysFits) return;
  requireRoomToBuild(product, memoryLeftToUse());
}

Relation buildRelation(Operand operand) {
  if (Relation* relation = operand.relation()) return std::move(*relation);
  const Product& product = *operand.product();
  // Chosen rows were counted against the budget as they were chosen.
  if (product.chosen() == nullptr) {
    requireRoomToBuild(product);
    requireBudget(product.valueCount());
  }
  PackedRows rows;
  ProductCursor cursor(product);
  std::vector<ValueView> views;
  while (cursor.next()) {
    viewsOfParts(cursor.parts().data(), cursor.parts().size(), views);
    if (product.chosen() == nullptr) spendBudget(views.size());
    rows.addRow(views.data(), views.size());
  }
  return Relation(Table(product.name(), product.schema(), std::move(rows)));
}
