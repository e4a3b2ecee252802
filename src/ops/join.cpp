#include "ops/join.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "model/evaluation_budget.h"
#include "model/memory_gate.h"

namespace {

// The most rows a factor's list is made room for before its filters run.
constexpr std::size_t kRowsReserved = 64;

// The parts of a condition, and the nodes of one part, made room for at once.
constexpr std::size_t kPartsReserved = 8;

// A factor's row and the hash of its key columns (0 where it has none).
struct KeyedRow {
  std::uint64_t hash;
  const Row* row;
};
// They grow with the rows: their growth passes the memory gate.
using KeyedRows = std::vector<KeyedRow, GatedAllocator<KeyedRow>>;

// Every part of the condition between its AND nodes, left to right, as the
// condition reader nested them; from a list of the nodes still to split,
// not by recursion, however deep the ANDs nest.
void splitAtAnd(const Condition& condition, std::vector<const Condition*>& parts) {
  std::vector<const Condition*> toSplit{&condition};
  while (!toSplit.empty()) {
    const Condition* node = toSplit.back();
    toSplit.pop_back();
    if (node->kind() == ConditionKind::AND) {
      toSplit.push_back(node->right());
      toSplit.push_back(node->left());
    } else {
      parts.push_back(node);
    }
  }
}

// The schema positions a condition reads, in no particular order.
// nodes is the caller's list to work in (cleared first), kept from call to
// call so that a small condition allocates nothing.
void positionsRead(const Condition& condition, std::vector<std::size_t>& positions,
                   std::vector<const Condition*>& nodes) {
  nodes.assign(1, &condition);
  while (!nodes.empty()) {
    const Condition* node = nodes.back();
    nodes.pop_back();
    if (node->kind() == ConditionKind::ATTRIBUTE) positions.push_back(node->attributeIndex());
    if (node->left() != nullptr) nodes.push_back(node->left());
    if (node->right() != nullptr) nodes.push_back(node->right());
  }
}

// Equal values hash alike: the kind takes part, so that an integer and a
// string never meet.
std::uint64_t hashValue(const Value& value) {
  if (value.isString()) return std::hash<std::string_view>{}(value.text()) ^ 0x5bd1e995u;
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value.number())) *
         0x9E3779B97F4A7C15u;
}

std::uint64_t combine(std::uint64_t hash, const Value& value) {
  return (hash ^ hashValue(value)) * 0x100000001B3u + 0x9E3779B9u;
}

// An EQ between a position of an earlier factor and a column of this one.
struct JoinKey {
  std::size_t earlierFactor;
  std::size_t earlierColumn;
  std::size_t column;
};

// What happens when a factor's row is chosen, given the rows chosen before.
// A factor's rows are one list, sorted by their keys' hash where it has keys
// (rows of one hash in the factor's order): the rows a choice of earlier rows
// can meet are a range of it, found by halving, with no map of lists to
// allocate for each evaluation.
struct Level {
  KeyedRows rows;                       // its rows that pass its own filters
  std::vector<JoinKey> keys;            // hash-joined on all of these at once
  std::vector<const Condition*> tests;  // read this factor and earlier ones
};

// A range of a level's rows.
struct Candidates {
  const KeyedRow* first = nullptr;
  const KeyedRow* last = nullptr;
};

class Planner {
 public:
  Planner(const Product& product, const Condition& condition)
      : factors_(product.factors()), rows_(product.factorRows()) {
    std::size_t start = 0;
    starts_.reserve(factors_.size());
    for (const Relation& factor : factors_) {
      starts_.push_back(start);
      start += factor.schema().size();
    }
    levels_.resize(factors_.size());
    // Room for a usual condition's parts at once, not grown one by one.
    std::vector<const Condition*> parts;
    parts.reserve(kPartsReserved);
    splitAtAnd(condition, parts);
    std::vector<std::vector<const Condition*>> filters(factors_.size());
    std::vector<std::size_t> positions;
    positions.reserve(kPartsReserved);
    std::vector<const Condition*> nodes;
    nodes.reserve(kPartsReserved);
    for (const Condition* part : parts) place(*part, filters, positions, nodes);
    for (std::size_t k = 0; k < factors_.size(); ++k) fill(k, filters[k]);
  }

  // False when a part that reads no attribute is false: then no row is kept.
  bool anyRowPossible() const { return possible_; }

  // The number of a chosen row in factor k's rows.
  std::uint32_t numberOf(std::size_t k, const Row* row) const {
    return static_cast<std::uint32_t>(row - rows_[k].data());
  }

  // Chooses a row of every factor, left to right and depth first, and hands
  // each full choice that passes to keep.
  template <class Keep>
  void forEachMatch(Keep&& keep) const {
    const std::size_t n = levels_.size();
    std::vector<const Row*> chosen(n);
    std::vector<Candidates> candidates(n);
    candidates[0] = whole(levels_[0].rows);
    std::size_t k = 0;
    for (;;) {
      Candidates& list = candidates[k];
      bool found = false;
      while (list.first != list.last) {
        spendBudget(0);
        chosen[k] = (list.first++)->row;
        if (passes(k, chosen)) {
          found = true;
          break;
        }
      }
      if (!found) {
        if (k == 0) return;
        --k;
        continue;
      }
      if (k + 1 == n) {
        keep(chosen);
        continue;
      }
      ++k;
      candidates[k] = candidatesFor(k, chosen);
    }
  }

 private:
  std::size_t factorOf(std::size_t position) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), position) -
                                    starts_.begin()) -
           1;
  }

  void place(const Condition& part, std::vector<std::vector<const Condition*>>& filters,
             std::vector<std::size_t>& positions, std::vector<const Condition*>& nodes) {
    positions.clear();
    positionsRead(part, positions, nodes);
    if (positions.empty()) {
      const RowParts none{nullptr, 0};
      if (!part.evaluate(none)) possible_ = false;
      return;
    }
    std::size_t first = factors_.size();
    std::size_t last = 0;
    for (const std::size_t position : positions) {
      first = std::min(first, factorOf(position));
      last = std::max(last, factorOf(position));
    }
    if (first == last) {
      filters[first].push_back(&part);
      return;
    }
    // An equality between attributes of two factors: the earlier position
    // lies in the first factor, the later one in the last.
    if (part.kind() == ConditionKind::EQ && positions.size() == 2) {
      const std::size_t earlier = std::min(positions[0], positions[1]);
      const std::size_t later = std::max(positions[0], positions[1]);
      levels_[last].keys.push_back({first, earlier - starts_[first], later - starts_[last]});
      return;
    }
    levels_[last].tests.push_back(&part);
  }

  void fill(std::size_t k, const std::vector<const Condition*>& filters) {
    Level& level = levels_[k];
    const Row* row = nullptr;
    const RowParts alone{&row, 1, starts_[k]};
    // Enough for a small factor at once; a large one's list grows with the
    // rows its filters keep.
    level.rows.reserve(std::min<std::size_t>(rows_[k].size(), kRowsReserved));
    for (const Row& candidate : rows_[k]) {
      row = &candidate;
      if (std::all_of(filters.begin(), filters.end(),
                      [&alone](const Condition* filter) { return filter->evaluate(alone); })) {
        level.rows.push_back({0, &candidate});
      }
    }
    if (level.keys.empty()) return;
    for (KeyedRow& keyed : level.rows) {
      for (const JoinKey& key : level.keys)
        keyed.hash = combine(keyed.hash, (*keyed.row)[key.column]);
    }
    // Rows of one hash keep the factor's order: they lie in it by address.
    std::sort(level.rows.begin(), level.rows.end(), [](const KeyedRow& a, const KeyedRow& b) {
      return a.hash != b.hash ? a.hash < b.hash : a.row < b.row;
    });
  }

  static Candidates whole(const KeyedRows& rows) {
    return {rows.data(), rows.data() + rows.size()};
  }

  Candidates candidatesFor(std::size_t k, const std::vector<const Row*>& chosen) const {
    const Level& level = levels_[k];
    if (level.keys.empty()) return whole(level.rows);
    std::uint64_t hash = 0;
    for (const JoinKey& key : level.keys) {
      hash = combine(hash, (*chosen[key.earlierFactor])[key.earlierColumn]);
    }
    const auto [first, last] =
        std::equal_range(level.rows.begin(), level.rows.end(), KeyedRow{hash, nullptr},
                         [](const KeyedRow& a, const KeyedRow& b) { return a.hash < b.hash; });
    return {level.rows.data() + (first - level.rows.begin()),
            level.rows.data() + (last - level.rows.begin())};
  }

  // The keys compared (the hash only narrowed the rows), then the tests.
  bool passes(std::size_t k, const std::vector<const Row*>& chosen) const {
    const Level& level = levels_[k];
    for (const JoinKey& key : level.keys) {
      if (!valueEquals((*chosen[key.earlierFactor])[key.earlierColumn], (*chosen[k])[key.column]))
        return false;
    }
    const RowParts row{chosen.data(), k + 1};
    return std::all_of(level.tests.begin(), level.tests.end(),
                       [&row](const Condition* test) { return test->evaluate(row); });
  }

  const std::vector<Relation>& factors_;
  const std::vector<Rows>& rows_;
  std::vector<std::size_t> starts_;
  std::vector<Level> levels_;
  bool possible_ = true;
};

}  // namespace

bool rowsMatchSchemas(const Product& product) {
  return std::all_of(product.factors().begin(), product.factors().end(), [](const Relation& f) {
    const std::size_t width = f.schema().size();
    return f.rows().empty() || (f.rows().shortestRow() == width && f.rows().longestRow() == width);
  });
}

Table selectEachProductRow(const Product& product, const Condition& condition) {
  Table result = emptyTableLike(product);
  ProductCursor cursor(product);
  std::vector<ValueView> views;
  while (cursor.next()) {
    const std::vector<const Row*>& parts = cursor.parts();
    if (condition.evaluate(RowParts{parts.data(), parts.size()})) {
      viewsOfParts(parts.data(), parts.size(), views);
      result.addRow(views.data(), views.size());
    }
  }
  return result;
}

ChosenRows chooseByJoin(const Product& product, const Condition& condition) {
  ChosenRows chosen;
  const Planner planner(product, condition);
  if (!planner.anyRowPossible()) return chosen;
  const std::size_t width = product.schema().size();
  planner.forEachMatch([&](const std::vector<const Row*>& rows) {
    spendBudget(width);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      chosen.numbers.push_back(planner.numberOf(k, rows[k]));
    }
    ++chosen.rows;
    chosen.values += width;
  });
  return chosen;
}

Table selectByJoin(const Product& product, const Condition& condition) {
  Table result = emptyTableLike(product);
  const Planner planner(product, condition);
  if (!planner.anyRowPossible()) return result;
  std::vector<ValueView> views;
  planner.forEachMatch([&result, &views](const std::vector<const Row*>& rows) {
    viewsOfParts(rows.data(), rows.size(), views);
    result.addRow(views.data(), views.size());
  });
  return result;
}

bool writeFromProduct(const Product& product, const Condition& condition, RowWriter& writer) {
  if (!rowsMatchSchemas(product)) return false;
  const Planner planner(product, condition);
  std::vector<ValueView> views;
  views.reserve(product.schema().size());
  writer.begin(product.name(), product.schema(), longestLine(product));
  if (planner.anyRowPossible()) {
    planner.forEachMatch([&views, &writer](const std::vector<const Row*>& chosen) {
      viewsOfParts(chosen.data(), chosen.size(), views);
      writer.row(views.data(), views.size());
    });
  }
  writer.end();
  return true;
}

Operand selectFromProduct(Product product, const Condition& condition, RowWriter* writer) {
  if (writer != nullptr && writeFromProduct(product, condition, *writer)) {
    return emptyTableLike(product);
  }
  if (!rowsMatchSchemas(product)) return selectEachProductRow(product, condition);
  // A row's number in its factor must fit the 32 bits it is kept in.
  const bool numbersFit =
      std::all_of(product.factors().begin(), product.factors().end(),
                  [](const Relation& factor) { return factor.rowCount() <= UINT32_MAX; });
  if (!numbersFit) return selectByJoin(product, condition);
  product.choose(chooseByJoin(product, condition));
  return product;
}
