/*
 * Gives Operand's shared accessors by visiting whichever of Relation or Product it holds, each
 * call forwarding to the held type's member of the same name. It also builds a table of an
 * operand's first rows, reading a product through a cursor rather than building it.
 */
#include "model/operand.h"

#include <utility>

Operand::Operand(Operand&& other) noexcept = default;
Operand& Operand::operator=(Operand&& other) noexcept = default;
Operand::~Operand() = default;

const std::string& Operand::name() const {
  return std::visit([](const auto& held) -> const std::string& { return held.name(); }, value_);
}

const Schema& Operand::schema() const {
  return std::visit([](const auto& held) -> const Schema& { return held.schema(); }, value_);
}

std::uint64_t Operand::rowCount() const {
  return std::visit([](const auto& held) { return held.rowCount(); }, value_);
}

void Operand::rename(std::string name, const std::vector<std::string>& names) {
  std::visit(
      [&](auto& held) {
        held.setName(std::move(name));
        // Attribute i takes names[i], so a shorter names list leaves the later attributes as they
        // were.
        for (std::size_t i = 0; i < names.size(); ++i) held.setAttributeName(i, names[i]);
      },
      value_);
}

Table firstRows(const Operand& operand, std::size_t limit) {
  Table first = emptyTableLike(operand);
  std::vector<ValueView> views;
  if (const Product* product = operand.product()) {
    ProductCursor cursor(*product);
    // The limit is tested before next(), so the cursor makes at most limit rows and none after.
    while (first.rowCount() < limit && cursor.next()) {
      viewsOfParts(cursor.parts().data(), cursor.parts().size(), views);
      first.addRow(views.data(), views.size());
    }
    return first;
  }
  // forEachDecoded still visits every stored row once limit is reached; the check only stops
  // adding them.
  operand.relation()->rows().forEachDecoded(
      views, [&first, limit](const unsigned char*, const std::vector<ValueView>& values) {
        if (first.rowCount() < limit) first.addRow(values.data(), values.size());
      });
  return first;
}
