#include "check/decide/value_classes.h"

#include <algorithm>
#include <map>
#include <utility>

ValueClasses::ValueClasses(const std::vector<Table>& tables) {
  for (const Table& table : tables) {
    offsets_.push_back(isChar_.size());
    for (const Attribute& attribute : table.schema) isChar_.push_back(attribute.isChar());
  }
  parent_.resize(isChar_.size());
  for (std::size_t i = 0; i < parent_.size(); ++i) parent_[i] = i;
  relevant_.assign(isChar_.size(), false);
  constants_.resize(isChar_.size());
}

std::size_t ValueClasses::root(std::size_t at) const {
  while (parent_[at] != at) {
    parent_[at] = parent_[parent_[at]];
    at = parent_[at];
  }
  return at;
}

void ValueClasses::join(ColumnRef a, ColumnRef b) {
  const std::size_t ra = root(flat(a));
  const std::size_t rb = root(flat(b));
  if (ra == rb) return;
  parent_[rb] = ra;
  relevant_[ra] = relevant_[ra] || relevant_[rb];
  for (Value& constant : constants_[rb]) constants_[ra].push_back(std::move(constant));
  constants_[rb].clear();
  numbered_ = false;
}

void ValueClasses::markRelevant(ColumnRef column) {
  relevant_[root(flat(column))] = true;
  numbered_ = false;
}

void ValueClasses::addConstant(ColumnRef column, const Value& constant) {
  constants_[root(flat(column))].push_back(constant);
  relevant_[root(flat(column))] = true;
  numbered_ = false;
}

bool ValueClasses::relevant(ColumnRef column) const { return relevant_[root(flat(column))]; }

bool ValueClasses::isChar(ColumnRef column) const { return isChar_[flat(column)]; }

void ValueClasses::numberClasses() const {
  if (numbered_) return;
  numbers_.assign(isChar_.size(), std::nullopt);
  std::map<std::pair<std::size_t, bool>, std::size_t> seen;
  count_ = 0;
  for (std::size_t at = 0; at < isChar_.size(); ++at) {
    const std::size_t r = root(at);
    if (!relevant_[r]) continue;
    const auto [found, added] = seen.emplace(std::make_pair(r, isChar_[at]), count_);
    if (added) ++count_;
    numbers_[at] = found->second;
  }
  numbered_ = true;
}

std::size_t ValueClasses::classOf(ColumnRef column) const {
  numberClasses();
  return *numbers_[flat(column)];
}

std::size_t ValueClasses::classCount() const {
  numberClasses();
  return count_;
}

std::vector<Value> ValueClasses::constants(std::size_t valueClass) const {
  numberClasses();
  std::vector<Value> found;
  for (std::size_t at = 0; at < isChar_.size(); ++at) {
    if (numbers_[at] != valueClass) continue;
    for (const Value& constant : constants_[root(at)]) {
      if (constant.isString() == isChar_[at]) found.push_back(constant);
    }
    break;
  }
  std::sort(found.begin(), found.end(), valueLess);
  found.erase(std::unique(found.begin(), found.end(), valueEquals), found.end());
  return found;
}
