#include "check/decide/decide.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <optional>
#include <utility>

#include "check/compare/compare.h"
#include "check/compare/shrink.h"
#include "check/decide/databases.h"
#include "check/decide/query_shape.h"
#include "check/run/run.h"
#include "model/relation.h"
#include "model/rows.h"
#include "model/value.h"
#include "ops/tree_query.h"

namespace {

std::optional<ColumnRef> columnOf(const std::vector<Table>& tables, const std::string& table,
                                  const std::string& column) {
  const std::size_t t = tableIndex(tables, table);
  if (t == tables.size()) return std::nullopt;
  const std::ptrdiff_t c = findAttribute(tables[t].schema, column);
  if (c < 0) return std::nullopt;
  return ColumnRef{t, static_cast<std::size_t>(c)};
}

// By table: how many rows one of its rows brings with it, itself included,
// following its foreign keys; none on a cycle of foreign keys.
std::vector<std::optional<std::size_t>> rowsBroughtBy(const std::vector<Table>& tables,
                                                      const Constraints& constraints) {
  std::vector<std::optional<std::size_t>> brought(tables.size());
  // A table's count is known once those of every table it refers to are;
  // a cycle leaves its tables without one.
  for (std::size_t round = 0; round <= tables.size(); ++round) {
    for (std::size_t t = 0; t < tables.size(); ++t) {
      if (brought[t]) continue;
      std::size_t rows = 1;
      bool known = true;
      for (const ForeignKey& foreign : constraints.foreignKeys) {
        if (tableIndex(tables, foreign.from.table) != t) continue;
        const std::size_t to = tableIndex(tables, foreign.to.table);
        if (to == tables.size()) continue;
        if (!brought[to]) {
          known = false;
          break;
        }
        rows += *brought[to];
      }
      if (known) brought[t] = rows;
    }
  }
  return brought;
}

// By table: whether it is in `from` or a table marked refers to it, by a
// chain of foreign keys.
std::vector<bool> closedUnderReference(const std::vector<Table>& tables,
                                       const Constraints& constraints, std::vector<bool> from) {
  for (std::size_t round = 0; round < tables.size(); ++round) {
    for (const ForeignKey& foreign : constraints.foreignKeys) {
      const std::size_t source = tableIndex(tables, foreign.from.table);
      const std::size_t target = tableIndex(tables, foreign.to.table);
      if (source < tables.size() && target < tables.size() && from[source]) from[target] = true;
    }
  }
  return from;
}

// The rows a database needs to hold the rows a branch reads (one for each
// time it names a table), with the rows their foreign keys reach and a row
// of each table that is never empty that none of those reaches; none where
// that has no bound (a cycle of foreign keys). A row a foreign key of a row
// read refers to is counted once for all the rows read whose columns the
// branch's conditions make equal, and not at all where the branch reads it
// (its conditions make the key's columns equal to those of a row read of
// the table referred to).
std::optional<std::size_t> branchRows(const Branch& branch, const std::vector<Table>& tables,
                                      const Constraints& constraints,
                                      const std::vector<std::optional<std::size_t>>& brought) {
  // The columns of the rows read, flat, in classes of equal ones.
  std::vector<std::size_t> offsets;
  std::size_t columnCount = 0;
  for (const std::size_t t : branch.tables) {
    offsets.push_back(columnCount);
    columnCount += tables[t].schema.size();
  }
  std::vector<std::size_t> parent(columnCount);
  for (std::size_t i = 0; i < columnCount; ++i) parent[i] = i;
  const auto root = [&](std::size_t at) {
    while (parent[at] != at) at = parent[at] = parent[parent[at]];
    return at;
  };
  const auto flat = [&](BranchColumn column) -> std::optional<std::size_t> {
    if (column.read >= branch.tables.size() ||
        column.column >= tables[branch.tables[column.read]].schema.size()) {
      return std::nullopt;
    }
    return offsets[column.read] + column.column;
  };
  for (const auto& [x, y] : branch.equal) {
    const auto a = flat(x);
    const auto b = flat(y);
    if (a && b) parent[root(*a)] = root(*b);
  }
  std::size_t rows = branch.tables.size();
  std::vector<std::pair<std::size_t, std::vector<std::size_t>>> counted;
  for (std::size_t read = 0; read < branch.tables.size(); ++read) {
    const std::size_t t = branch.tables[read];
    for (std::size_t k = 0; k < constraints.foreignKeys.size(); ++k) {
      const ForeignKey& foreign = constraints.foreignKeys[k];
      if (foreign.from.table != tables[t].name) continue;
      const std::size_t to = tableIndex(tables, foreign.to.table);
      if (to == tables.size()) continue;
      // By column of the key: the class of the row read's column, and the
      // position of the column referred to.
      std::vector<std::size_t> classes;
      std::vector<std::size_t> referred;
      for (std::size_t i = 0; i < foreign.from.columns.size() && i < foreign.to.columns.size();
           ++i) {
        const std::ptrdiff_t from = findAttribute(tables[t].schema, foreign.from.columns[i]);
        const std::ptrdiff_t target = findAttribute(tables[to].schema, foreign.to.columns[i]);
        if (from < 0 || target < 0) return std::nullopt;
        classes.push_back(root(offsets[read] + static_cast<std::size_t>(from)));
        referred.push_back(static_cast<std::size_t>(target));
      }
      bool readToo = false;
      for (std::size_t other = 0; other < branch.tables.size() && !readToo; ++other) {
        if (branch.tables[other] != to) continue;
        readToo = true;
        for (std::size_t i = 0; i < classes.size(); ++i) {
          readToo = readToo && root(offsets[other] + referred[i]) == classes[i];
        }
      }
      if (readToo) continue;
      if (std::find(counted.begin(), counted.end(), std::make_pair(k, classes)) != counted.end()) {
        continue;
      }
      counted.emplace_back(k, classes);
      if (!brought[to]) return std::nullopt;
      rows += *brought[to];
    }
  }
  std::vector<bool> read(tables.size(), false);
  for (const std::size_t t : branch.tables) read[t] = true;
  const std::vector<bool> reached = closedUnderReference(tables, constraints, read);
  for (const NonEmpty& table : constraints.nonEmpty) {
    const std::size_t t = tableIndex(tables, table.table);
    if (t == tables.size() || reached[t]) continue;
    if (!brought[t]) return std::nullopt;
    rows += *brought[t];
  }
  return rows;
}

// Whether the query gives each row as many times as the product of the
// times the database holds the rows it is made of: one branch of SELECT,
// RENAME and PRODUCT alone, whose result row holds every column of the
// rows read, so that it names them.
bool rowsCounted(const QueryShape& shape) {
  return !shape.hasProject && !shape.hasMinus && shape.branches && shape.branches->size() == 1;
}

// The orders, besides the stored one, that an instance's rows are tried in
// where their order counts: what a merge of unsorted rows is most often
// wrong on.
enum class RowOrder { REVERSED, ROTATED, ASCENDING, DESCENDING };

constexpr std::array<RowOrder, 4> kRowOrders = {RowOrder::REVERSED, RowOrder::ROTATED,
                                                RowOrder::ASCENDING, RowOrder::DESCENDING};

// rows taken in the order given: the last first, the first last, or
// sorted.
std::vector<Row> inOrder(std::vector<Row> rows, RowOrder order) {
  switch (order) {
    case RowOrder::REVERSED:
      std::reverse(rows.begin(), rows.end());
      break;
    case RowOrder::ROTATED:
      if (!rows.empty()) std::rotate(rows.begin(), rows.begin() + 1, rows.end());
      break;
    case RowOrder::ASCENDING:
      std::stable_sort(rows.begin(), rows.end(),
                       [](const Row& a, const Row& b) { return rowLess(a, b); });
      break;
    case RowOrder::DESCENDING:
      std::stable_sort(rows.begin(), rows.end(),
                       [](const Row& a, const Row& b) { return rowLess(b, a); });
      break;
  }
  return rows;
}

bool sameRows(const std::vector<Row>& a, const std::vector<Row>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Row& x, const Row& y) { return rowEquals(x, y); });
}

}  // namespace

// What a search needs: its space (the classes of values both queries and
// the constraints make, the tables that vary), the two queries' shapes, the
// size whose databases prove where a proof applies, and the fewest rows a
// database the constraints allow can have, at least.
struct Decider::Plan {
  SearchSpace space;
  QueryShape answer;
  QueryShape reference;
  std::optional<std::size_t> proofRows;
  std::size_t fewestRows = 0;
};

namespace {

using SearchPlan = Decider::Plan;

SearchPlan planSearch(const AllowedDatabases& allowed, const TreeQuery& answer,
                      const TreeQuery& reference, RowPolicy rows) {
  SearchPlan plan;
  SearchSpace& space = plan.space;
  space.tables.reserve(allowed.tables.size());
  for (const Table& table : allowed.tables) space.tables.push_back(table.withoutRows());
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
  // The checks' comparisons and constants, as a query's are.
  addChecks(space.classes, allowed.constraints.checks, space.tables);
  const std::vector<std::optional<std::size_t>> brought =
      rowsBroughtBy(space.tables, allowed.constraints);
  const bool ordered = rows == RowPolicy::LIST;
  plan.answer = shapeOf(answer, space.tables, ordered, space.classes);
  plan.reference = shapeOf(reference, space.tables, ordered, space.classes);
  // The results are compared column by column: the values of a column of
  // the one meet those of the same column of the other.
  for (std::size_t i = 0; i < plan.answer.columns.size() && i < plan.reference.columns.size();
       ++i) {
    space.classes.join(plan.answer.columns[i], plan.reference.columns[i]);
    space.classes.markRelevant(plan.answer.columns[i]);
  }

  // A table takes rows where a query reads it, where it is never empty, or
  // where a table that takes rows refers to it; any number where a query
  // reads it or such a table refers to it.
  const std::size_t tableCount = space.tables.size();
  std::vector<bool> read(tableCount, false);
  std::vector<bool> nonEmpty(tableCount, false);
  for (const NonEmpty& table : allowed.constraints.nonEmpty) {
    const std::size_t t = tableIndex(space.tables, table.table);
    if (t < tableCount) nonEmpty[t] = true;
  }
  space.ordered.assign(tableCount, false);
  std::vector<bool> takesRows(tableCount, false);
  for (std::size_t t = 0; t < tableCount; ++t) {
    read[t] = plan.answer.reads[t] || plan.reference.reads[t];
    space.ordered[t] = plan.answer.ordersRows[t] || plan.reference.ordersRows[t];
    takesRows[t] = read[t] || nonEmpty[t];
  }
  takesRows = closedUnderReference(space.tables, allowed.constraints, takesRows);
  space.anyRows = read;
  for (const ForeignKey& foreign : allowed.constraints.foreignKeys) {
    const std::size_t from = tableIndex(space.tables, foreign.from.table);
    const std::size_t to = tableIndex(space.tables, foreign.to.table);
    if (from < tableCount && to < tableCount && takesRows[from]) space.anyRows[to] = true;
  }
  space.leastRows.assign(tableCount, 0);
  for (std::size_t t = 0; t < tableCount; ++t) space.leastRows[t] = nonEmpty[t] ? 1 : 0;
  const std::vector<bool> forced =
      closedUnderReference(space.tables, allowed.constraints, nonEmpty);
  plan.fewestRows = static_cast<std::size_t>(std::count(forced.begin(), forced.end(), true));

  if (allowed.preferred != nullptr) {
    space.preferred.resize(tableCount);
    for (std::size_t t = 0; t < tableCount; ++t) {
      space.preferred[t].resize(space.tables[t].schema.size());
      const Table* table = allowed.preferred->findTable(space.tables[t].name);
      if (table == nullptr) continue;
      for (const Row& row : generalRows(Relation(*table))) {
        for (std::size_t c = 0; c < row.size() && c < space.preferred[t].size(); ++c) {
          space.preferred[t][c].push_back(row[c]);
        }
      }
      for (std::vector<Value>& column : space.preferred[t]) column = distinctInOrder(column);
    }
  }

  const bool monotone = !plan.answer.hasMinus && !plan.reference.hasMinus;
  const bool asSets = rows == RowPolicy::SET || (plan.answer.sorted && plan.reference.sorted);
  const bool counted =
      rows == RowPolicy::BAG && rowsCounted(plan.answer) && rowsCounted(plan.reference);
  if (monotone && (asSets || counted) && plan.answer.branches && plan.reference.branches) {
    // Compared as bags, a difference may need a row of a branch twice.
    const std::size_t twice = asSets ? 0 : 1;
    std::optional<std::size_t> bound = 0;
    for (const QueryShape* shape : {&plan.answer, &plan.reference}) {
      for (const Branch& branch : *shape->branches) {
        const std::optional<std::size_t> needed =
            branchRows(branch, space.tables, allowed.constraints, brought);
        if (!needed) {
          bound = std::nullopt;
          break;
        }
        bound = std::max(*bound, *needed + twice);
      }
      if (!bound) break;
    }
    plan.proofRows = bound;
  }
  return plan;
}

// The largest size up to `upto` (inclusive) of which databases were tried.
std::optional<std::size_t> largestTried(const std::vector<std::uint64_t>& triedBySize,
                                        std::size_t upto) {
  for (std::size_t size = std::min(upto + 1, triedBySize.size()); size-- > 0;) {
    if (triedBySize[size] > 0) return size;
  }
  return std::nullopt;
}

}  // namespace

AllowedDatabases allowedDatabases(const Sheet& sheet, const Exercise& exercise) {
  AllowedDatabases allowed;
  allowed.constraints = sheet.constraints;
  if (!sheet.schema.empty()) {
    for (const Table& table : sheet.schema) allowed.tables.push_back(table.withoutRows());
  } else {
    const Instance& first = sheet.instances[exercise.instances.front()];
    for (const std::string& name : first.tableNames) {
      allowed.tables.push_back(first.registry.findTable(name)->withoutRows());
    }
  }
  for (const std::size_t index : exercise.instances) {
    if (sheet.instances[index].visible) {
      allowed.preferred = &sheet.instances[index].registry;
      break;
    }
  }
  for (const std::size_t index : exercise.instances) {
    const Instance& instance = sheet.instances[index];
    if (holdsAllowedTables(allowed, instance)) allowed.instances.push_back(&instance);
  }
  return allowed;
}

bool holdsAllowedTables(const AllowedDatabases& allowed, const Instance& instance) {
  if (instance.tableNames.size() != allowed.tables.size()) return false;
  for (const Table& wanted : allowed.tables) {
    const Table* table = instance.registry.findTable(wanted.name);
    if (table == nullptr || table->schema.size() != wanted.schema.size()) return false;
    for (std::size_t c = 0; c < table->schema.size(); ++c) {
      const Attribute& a = table->schema[c];
      const Attribute& b = wanted.schema[c];
      if (a.name() != b.name() || !attributesCompatible(a, b)) return false;
    }
  }
  return true;
}

TableRegistry headersOf(const AllowedDatabases& allowed) {
  TableRegistry headers;
  for (const Table& table : allowed.tables) headers.registerTable(table.withoutRows());
  return headers;
}

bool decidedRight(const Decision& decision) {
  return decision.kind == DecisionKind::PROVED || decision.kind == DecisionKind::UP_TO;
}

bool databaseShown(const Decision& decision) {
  return decision.instance == nullptr || decision.instance->counterexampleShown;
}

bool noneSmaller(const Decision& decision, std::size_t rows) {
  return rows == 0 || (decision.finished && *decision.finished + 1 >= rows);
}

Decider::Decider(const AllowedDatabases& allowed, const TreeQuery& query,
                 const TreeQuery& reference, RowPolicy rows, ColumnPolicy columns,
                 const DecideOptions& options)
    : allowed_(allowed),
      query_(query),
      reference_(reference),
      rows_(rows),
      columns_(columns),
      options_(options),
      plan_(std::make_unique<Plan>(planSearch(allowed, query, reference, rows))) {
  budget_.steps = options.work;
  budget_.deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.milliseconds);
  // The decision's small databases are made of the allowed tables, which
  // both queries must fit; a query or an operator the shape code does not
  // know leaves nothing to decide.
  const TableRegistry headers = headersOf(allowed);
  reached_ = !plan_->answer.known || !plan_->reference.known || !query.fits(headers) ||
             !reference.fits(headers);
  // The decision's small databases are made of the allowed tables: an
  // evaluation is bounded by the steps and values it counts, never by the
  // time a loaded machine gives it.
  options_.limits.milliseconds = std::numeric_limits<std::uint32_t>::max();
}

Decider::Decider(Decider&&) noexcept = default;
Decider::~Decider() = default;

const Decision& Decider::upTo(std::size_t rows) {
  const Plan& plan = *plan_;
  const std::size_t largestSize = std::max({rows, plan.fewestRows, plan.proofRows.value_or(0)});
  Decision& decision = decision_;
  // Whether databases of every size from the fewest rows the constraints
  // surely allow through size were tried: a proof rests on them.
  const auto everySizeTried = [&](std::size_t size) {
    if (decision.tried == 0) return false;
    for (std::size_t s = plan.fewestRows; s <= size; ++s) {
      if (decision.triedBySize[s] == 0) return false;
    }
    return true;
  };
  const auto spent = [&] { decision.steps = options_.work - budget_.steps; };
  bool noResult = false;
  for (; !reached_ && next_ <= largestSize; ++next_) {
    const std::size_t size = next_;
    decision.triedBySize.push_back(0);
    const SearchEnd end = forEachDatabase(
        plan.space, size,
        [&](const TableRegistry& database) {
          ++decision.tried;
          ++decision.triedBySize.back();
          if (options_.visited) options_.visited(database);
          const Comparison compared =
              compareOn(query_, reference_, database, rows_, columns_, options_.limits);
          if (compared == Comparison::AGREE) return false;
          noResult = compared == Comparison::NO_RESULT;
          decision.database = database;
          return true;
        },
        budget_);
    spent();
    if (end == SearchEnd::STOPPED) {
      reached_ = true;
      if (noResult) {
        decision.kind = DecisionKind::UNDECIDED;
        return decision;
      }
      decision.kind = DecisionKind::WRONG;
      decision.rows = size;
      decision.certified = true;
      for (const Table& table : allowed_.tables) decision.tableNames.push_back(table.name);
      return decision;
    }
    if (end == SearchEnd::TIME_OUT) {
      reached_ = true;
      decision.kind = DecisionKind::UNDECIDED;
      return decision;
    }
    if (end == SearchEnd::OUT_OF_WORK) {
      reached_ = true;
      const std::optional<std::size_t> reached =
          size == 0 ? std::nullopt : largestTried(decision.triedBySize, size - 1);
      decision.kind = reached ? DecisionKind::UP_TO : DecisionKind::UNDECIDED;
      decision.rows = reached.value_or(0);
      decision.cutShort = true;
      return decision;
    }
    decision.finished = size;
    if (plan.proofRows && size >= *plan.proofRows && everySizeTried(size)) {
      reached_ = true;
      decision.kind = DecisionKind::PROVED;
      decision.rows = size;
      return decision;
    }
    // The instances in other orders, once the sizes the options ask for
    // are searched: a smaller database the search made goes first.
    if (!instancesTried_ && size >= std::max(options_.rows, plan.fewestRows)) {
      instancesTried_ = true;
      const bool differs = reorderedInstanceDiffers();
      spent();
      if (differs) {
        reached_ = true;
        return decision;
      }
    }
  }
  if (reached_) return decision;
  const std::optional<std::size_t> reached = largestTried(decision.triedBySize, next_ - 1);
  decision.kind = reached ? DecisionKind::UP_TO : DecisionKind::UNDECIDED;
  decision.rows = reached.value_or(0);
  return decision;
}

bool Decider::reorderedInstanceDiffers() {
  const Plan& plan = *plan_;
  // Where a proof applies, no order of rows changes a result; elsewhere
  // only the tables whose order counts are taken in other orders.
  const std::vector<bool>& ordered = plan.space.ordered;
  if (plan.proofRows || std::none_of(ordered.begin(), ordered.end(), [](bool o) { return o; })) {
    return false;
  }
  std::vector<std::string> names;
  for (const Table& table : allowed_.tables) names.push_back(table.name);
  for (const Instance* instance : allowed_.instances) {
    const std::vector<Table> stored = tablesNamed(instance->registry, names);
    // By table: its rows as stored.
    std::vector<std::vector<Row>> storedRows;
    for (const Table& table : stored) {
      const Rows rows = generalRows(Relation(table));
      storedRows.emplace_back(rows.begin(), rows.end());
    }
    // The orders tried, each once: by table, its rows.
    std::vector<std::vector<std::vector<Row>>> tried = {storedRows};
    for (const RowOrder order : kRowOrders) {
      std::vector<std::vector<Row>> rows = storedRows;
      for (std::size_t t = 0; t < rows.size(); ++t) {
        if (ordered[t]) rows[t] = inOrder(std::move(rows[t]), order);
      }
      const bool again = std::any_of(tried.begin(), tried.end(), [&](const auto& other) {
        return std::equal(rows.begin(), rows.end(), other.begin(), other.end(), sameRows);
      });
      if (again) continue;
      tried.push_back(rows);
      std::vector<Table> tables;
      TableRegistry database;
      for (std::size_t t = 0; t < stored.size(); ++t) {
        Table table = stored[t].withoutRows();
        for (const Row& row : rows[t]) table.addRow(row);
        database.registerTable(table);
        tables.push_back(std::move(table));
      }
      // Each run counts its steps of work against the budget, and stops
      // where the budget ends.
      if (budget_.steps == 0) return false;
      Limits limits = options_.limits;
      limits.work = std::min(limits.work, budget_.steps);
      std::uint64_t steps = 0;
      const Comparison compared =
          compareOn(query_, reference_, database, rows_, columns_, limits, {&steps, nullptr});
      budget_.steps -= std::min(steps, budget_.steps);
      if (compared != Comparison::DIFFER) continue;
      const RowSelection kept =
          shrinkDifference(tables, query_, reference_, rows_, columns_, allowed_.constraints,
                           options_.limits, options_.shrinkEvaluations);
      Decision& decision = decision_;
      decision.kind = DecisionKind::WRONG;
      decision.database = selectRows(tables, kept);
      decision.instance = instance;
      decision.tableNames = names;
      decision.rows = 0;
      for (const std::vector<std::size_t>& rowsKept : kept) decision.rows += rowsKept.size();
      decision.certified = noneSmaller(decision, decision.rows);
      return true;
    }
  }
  return false;
}

Decision decide(const AllowedDatabases& allowed, const TreeQuery& query, const TreeQuery& reference,
                RowPolicy rows, ColumnPolicy columns, const DecideOptions& options) {
  Decider decider(allowed, query, reference, rows, columns, options);
  return decider.upTo(options.rows);
}

Decision decide(const AllowedDatabases& allowed, std::string_view query, std::string_view reference,
                RowPolicy rows, ColumnPolicy columns, const DecideOptions& options) {
  const TableRegistry headers = headersOf(allowed);
  const std::optional<TreeQuery> answer = readTreeQuery(query, headers);
  const std::optional<TreeQuery> expected = readTreeQuery(reference, headers);
  if (!answer || !expected) return Decision{};
  return decide(allowed, *answer, *expected, rows, columns, options);
}
