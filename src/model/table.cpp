/*
 * Adds general rows to a table by viewing each value, and fills, looks up and strips the table
 * registry.
 */
#include "model/table.h"

#include "model/value_view.h"

void Table::addRow(const Row& row) {
  std::vector<ValueView> views;
  views.reserve(row.size());
  for (const Value& value : row) views.push_back(viewOf(value));
  addRow(views.data(), views.size());
}

void TableRegistry::registerTable(Table table) {
  // A name already present keeps its first table. The key is copied before the table is moved into
  // the map.
  if (tables_.find(table.name) != tables_.end()) return;
  std::string key = table.name;
  tables_.emplace(std::move(key), std::move(table));
}

const Table* TableRegistry::findTable(std::string_view name) const {
  const auto found = tables_.find(name);
  return found == tables_.end() ? nullptr : &found->second;
}

TableRegistry TableRegistry::withoutRows() const {
  TableRegistry headers;
  for (const auto& [name, table] : tables_) headers.registerTable(table.withoutRows());
  return headers;
}
