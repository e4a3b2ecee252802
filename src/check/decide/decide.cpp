#include "check/decide/decide.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "check/compare/shrink.h"
#include "check/decide/databases.h"
#include "check/decide/query_shape.h"
#include "model/relation.h"

namespace {

std::size_t tableIndex(const std::vector<Table>& tables, const std::string& name) {
  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (tables[t].name == name) return t;
  }
  return tables.size();
}

std::optional<ColumnRef> columnOf(const std::vector<Table>& tables, const std::string& table,
                                  const std::string& column) {
  const std::size_t t = tableIndex(tables, table);
  if (t == tables.size()) return std::nullopt;
  const std::ptrdiff_t c = columnIndex(tables[t].schema, column);
  if (c < 0) return std::nullopt;
  return ColumnRef{t, static_cast<std::size_t>(c)};
}

// By table: how many rows one of its rows brings with it, itself included,
// following its foreign keys; none on a cycle of foreign keys.
std::vector<std::optional<std::size_t>> weightsOf(const std::vector<Table>& tables,
                                                  const Constraints& constraints) {
  std::vector<std::optional<std::size_t>> weights(tables.size());
  // A table's weight is known once those of every table it refers to are;
  // a cycle leaves its tables without one.
  for (std::size_t round = 0; round <= tables.size(); ++round) {
    for (std::size_t t = 0; t < tables.size(); ++t) {
      if (weights[t]) continue;
      std::size_t weight = 1;
      bool known = true;
      for (const ForeignKey& foreign : constraints.foreignKeys) {
        if (tableIndex(tables, foreign.from.table) != t) continue;
        const std::size_t to = tableIndex(tables, foreign.to.table);
        if (to == tables.size()) continue;
        if (!weights[to]) {
          known = false;
          break;
        }
        weight += *weights[to];
      }
      if (known) weights[t] = weight;
    }
  }
  return weights;
}

// The rows a database needs to hold one row for each table a branch reads,
// with the rows its foreign keys reach and a row of each table that is
// never empty that none of those reaches; none on a cycle of foreign keys.
std::optional<std::size_t> branchRows(const Branch& branch, const std::vector<Table>& tables,
                                      const Constraints& constraints,
                                      const std::vector<std::optional<std::size_t>>& weights) {
  std::size_t rows = 0;
  std::vector<bool> reached(tables.size(), false);
  std::vector<std::size_t> pending = branch;
  for (const std::size_t t : branch) {
    if (!weights[t]) return std::nullopt;
    rows += *weights[t];
  }
  while (!pending.empty()) {
    const std::size_t t = pending.back();
    pending.pop_back();
    if (reached[t]) continue;
    reached[t] = true;
    for (const ForeignKey& foreign : constraints.foreignKeys) {
      if (tableIndex(tables, foreign.from.table) != t) continue;
      const std::size_t to = tableIndex(tables, foreign.to.table);
      if (to < tables.size()) pending.push_back(to);
    }
  }
  for (const NonEmpty& table : constraints.nonEmpty) {
    const std::size_t t = tableIndex(tables, table.table);
    if (t == tables.size() || reached[t]) continue;
    if (!weights[t]) return std::nullopt;
    rows += *weights[t];
  }
  return rows;
}

// The search's space: the classes of values both queries and the
// constraints make; the tables that vary.
struct Prepared {
  SearchSpace space;
  QueryShape answer;
  QueryShape reference;
  std::optional<std::size_t> proofRows;
};

Prepared prepare(const AllowedDatabases& allowed, std::string_view answer,
                 std::string_view reference, RowPolicy rows) {
  Prepared prepared;
  SearchSpace& space = prepared.space;
  space.tables.reserve(allowed.tables.size());
  for (const Table& table : allowed.tables) {
    Table empty(table.name);
    empty.schema = table.schema;
    space.tables.push_back(std::move(empty));
  }
  space.constraints = allowed.constraints;
  space.classes = ValueClasses(space.tables);
  for (const Key& key : allowed.constraints.keys) {
    for (const std::string& name : key.key.columns) {
      if (const auto column = columnOf(space.tables, key.key.table, name)) {
        space.classes.markRelevant(*column);
      }
    }
  }
  for (const ForeignKey& foreign : allowed.constraints.foreignKeys) {
    for (std::size_t i = 0; i < foreign.from.columns.size() && i < foreign.to.columns.size(); ++i) {
      const auto from = columnOf(space.tables, foreign.from.table, foreign.from.columns[i]);
      const auto to = columnOf(space.tables, foreign.to.table, foreign.to.columns[i]);
      if (!from || !to) continue;
      space.classes.join(*from, *to);
      space.classes.markRelevant(*from);
    }
  }
  const std::vector<std::optional<std::size_t>> weights =
      weightsOf(space.tables, allowed.constraints);
  const bool ordered = rows == RowPolicy::LIST;
  prepared.answer = shapeOf(answer, space.tables, ordered, space.classes);
  prepared.reference = shapeOf(reference, space.tables, ordered, space.classes);
  if (!prepared.answer.runs || !prepared.reference.runs) return prepared;

  // A table varies when a query reads it or a varying table refers to it.
  space.varies.assign(space.tables.size(), false);
  space.ordered.assign(space.tables.size(), false);
  for (std::size_t t = 0; t < space.tables.size(); ++t) {
    space.varies[t] = prepared.answer.reads[t] || prepared.reference.reads[t];
    space.ordered[t] = prepared.answer.ordersRows[t] || prepared.reference.ordersRows[t];
  }
  for (std::size_t round = 0; round < space.tables.size(); ++round) {
    for (const ForeignKey& foreign : allowed.constraints.foreignKeys) {
      const std::size_t from = tableIndex(space.tables, foreign.from.table);
      const std::size_t to = tableIndex(space.tables, foreign.to.table);
      if (from < space.tables.size() && to < space.tables.size() && space.varies[from]) {
        space.varies[to] = true;
      }
    }
  }

  if (allowed.preferred != nullptr) {
    space.preferred.resize(space.tables.size());
    for (std::size_t t = 0; t < space.tables.size(); ++t) {
      space.preferred[t].resize(space.tables[t].schema.size());
      const Table* table = allowed.preferred->findTable(space.tables[t].name);
      if (table == nullptr) continue;
      for (const Row& row : generalRows(Relation(*table))) {
        for (std::size_t c = 0; c < row.size() && c < space.preferred[t].size(); ++c) {
          std::vector<Value>& seen = space.preferred[t][c];
          if (std::none_of(seen.begin(), seen.end(),
                           [&](const Value& v) { return valueEquals(v, row[c]); })) {
            seen.push_back(row[c]);
          }
        }
      }
    }
  }

  const bool monotone = !prepared.answer.hasMinus && !prepared.reference.hasMinus;
  const bool asSets =
      rows == RowPolicy::SET || (prepared.answer.sorted && prepared.reference.sorted);
  if (monotone && asSets && prepared.answer.branches && prepared.reference.branches) {
    std::optional<std::size_t> bound = 0;
    for (const QueryShape* shape : {&prepared.answer, &prepared.reference}) {
      for (const Branch& branch : *shape->branches) {
        const std::optional<std::size_t> needed =
            branchRows(branch, space.tables, allowed.constraints, weights);
        if (!needed) {
          bound = std::nullopt;
          break;
        }
        bound = std::max(*bound, *needed);
      }
      if (!bound) break;
    }
    prepared.proofRows = bound;
  }
  return prepared;
}

}  // namespace

AllowedDatabases allowedDatabases(const Sheet& sheet, const Exercise& exercise) {
  AllowedDatabases allowed;
  allowed.constraints = sheet.constraints;
  if (!sheet.schema.empty()) {
    for (const Table& table : sheet.schema) {
      Table empty(table.name);
      empty.schema = table.schema;
      allowed.tables.push_back(std::move(empty));
    }
  } else {
    const Instance& first = sheet.instances[exercise.instances.front()];
    for (const std::string& name : first.tableNames) {
      const Table* table = first.registry.findTable(name);
      Table empty(table->name);
      empty.schema = table->schema;
      allowed.tables.push_back(std::move(empty));
    }
  }
  for (const std::size_t index : exercise.instances) {
    if (sheet.instances[index].visible) {
      allowed.preferred = &sheet.instances[index].registry;
      break;
    }
  }
  return allowed;
}

Decision decide(const AllowedDatabases& allowed, std::string_view answer,
                std::string_view reference, RowPolicy rows, ColumnPolicy columns,
                const DecideOptions& options) {
  Decision decision;
  const Prepared prepared = prepare(allowed, answer, reference, rows);
  if (!prepared.answer.runs || !prepared.reference.runs) return decision;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.milliseconds);
  const std::size_t last =
      prepared.proofRows ? std::max(*prepared.proofRows, options.rows) : options.rows;
  for (std::size_t size = 0; size <= last; ++size) {
    const SearchEnd end = forEachDatabase(
        prepared.space, size,
        [&](const TableRegistry& database) {
          ++decision.tried;
          if (!resultsDiffer(answer, reference, database, rows, columns, options.limits)) {
            return false;
          }
          decision.database = database;
          return true;
        },
        deadline);
    if (end == SearchEnd::STOPPED) {
      decision.kind = DecisionKind::DIFFERS;
      decision.rows = size;
      decision.certified = true;
      for (const Table& table : allowed.tables) decision.tableNames.push_back(table.name);
      return decision;
    }
    if (end == SearchEnd::TIME_OUT) {
      if (size == 0) return decision;
      decision.kind = DecisionKind::BOUNDED;
      decision.rows = size - 1;
      return decision;
    }
    if (prepared.proofRows && size >= *prepared.proofRows) {
      decision.kind = DecisionKind::PROVED;
      decision.rows = size;
      return decision;
    }
  }
  decision.kind = DecisionKind::BOUNDED;
  decision.rows = last;
  return decision;
}
