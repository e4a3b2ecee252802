#include "check/decide/databases.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "model/evaluation_budget.h"

namespace {

// A relevant cell of a database being made.
struct Cell {
  std::size_t table = 0;
  std::size_t row = 0;
  std::size_t column = 0;
  std::size_t valueClass = 0;
  // The cells of the column a foreign key of this one column refers to.
  std::vector<std::size_t> referenced;
  // The cells before it whose values it must not take (a key of one column).
  std::vector<std::size_t> distinctFrom;
  // Whether it takes its value from the referenced cells alone: where all of
  // them come before it. Elsewhere (a cycle of foreign keys) it takes any
  // value, and the database made is checked whole.
  bool takesReferenced = false;
};

// One class's values: the constants at the odd slots, the gaps around them
// at the even ones (gap g at slot 2g), each gap holding up to `ranks` fresh
// values. A value's code is slot * ranks + rank, so codes order as values.
struct ClassValues {
  std::size_t ranks = 1;
  std::vector<std::size_t> capacity;   // by gap: the fresh values it has
  std::vector<bool> constantStorable;  // by constant
  std::vector<Value> values;           // by code; unused codes hold 0
  std::size_t cells = 0;
};

bool within(const Value& value, const Value* low, const Value* high) {
  return (low == nullptr || valueLess(*low, value)) && (high == nullptr || valueLess(value, *high));
}

// The least byte a stored string may hold.
constexpr char kLeastByte = '\0';

// Up to count storable values strictly between low and high (either may be
// absent), ascending, and all of them where fewer than count are there: the
// preferred ones there first, then made ones.
std::vector<Value> freshValues(bool isChar, const Value* low, const Value* high,
                               const std::vector<Value>& preferred, std::size_t count) {
  std::vector<Value> found;
  const auto take = [&](const Value& value) {
    if (found.size() >= count || !within(value, low, high) || !storable(value)) return;
    for (const Value& other : found) {
      if (valueEquals(other, value)) return;
    }
    found.push_back(value);
  };
  for (const Value& value : preferred) take(value);
  if (isChar) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    const std::string others =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ \t!#$%&()*+,-./:;<=>?@[]^_{|}~";
    const std::string base = low != nullptr ? std::string(low->text()) : std::string();
    for (const char c : letters) take(Value(std::string(1, c)));
    for (const char c : letters) take(Value(base + c));
    for (const char c : letters) {
      for (const char d : letters) take(Value(base + c + d));
    }
    take(Value(std::string_view()));
    for (const char c : others) {
      take(Value(std::string(1, c)));
      take(Value(base + c));
    }
    // Strings ascend from the least one: '' (where low is absent), then
    // base followed by one, two, ... least bytes, each the next string up.
    // So either all of them up to count lie below high, or high is one of
    // them and those below it are every string of the gap.
    std::string next = base;
    if (low == nullptr) take(Value(std::string_view()));
    for (std::size_t k = 0; k < count; ++k) {
      next += kLeastByte;
      if (high != nullptr && !valueLess(Value(next), *high)) break;
      take(Value(next));
    }
  } else {
    // A stored table holds integers from 0 up: its rows are written unsigned.
    const std::int64_t least = 0;
    const std::int64_t greatest = std::numeric_limits<std::int32_t>::max();
    const std::int64_t from = low != nullptr    ? std::int64_t{low->number()} + 1
                              : high != nullptr ? std::int64_t{high->number()} - 1
                                                : 1;
    const std::int64_t step = low == nullptr && high != nullptr ? -1 : 1;
    // Upwards from the least value there is, where the gap starts below it.
    const std::int64_t start = step > 0 ? std::max(from, least) : from;
    for (std::int64_t v = start; v >= least && v <= greatest && found.size() < count; v += step) {
      take(Value(static_cast<std::int32_t>(v)));
      if ((high != nullptr && v >= std::int64_t{high->number()}) ||
          (low != nullptr && v <= std::int64_t{low->number()})) {
        break;
      }
    }
  }
  std::sort(found.begin(), found.end(), valueLess);
  return found;
}

// Spends one step of budget: false where none is left or the time is up
// (end then says which).
bool spend(SearchBudget& budget, SearchEnd& end) {
  if (budget.steps == 0) {
    end = SearchEnd::OUT_OF_WORK;
    return false;
  }
  --budget.steps;
  if (budget.spent++ % 256 == 0 && std::chrono::steady_clock::now() >= budget.deadline) {
    ++EvaluationBudget::clockStops();
    end = SearchEnd::TIME_OUT;
    return false;
  }
  return true;
}

// Every database with a given number of rows in each table.
class DatabasesOfCounts {
 public:
  DatabasesOfCounts(const SearchSpace& space, const std::vector<std::size_t>& counts,
                    const std::function<bool(const TableRegistry&)>& visit, SearchBudget& budget)
      : space_(space), counts_(counts), visit_(visit), budget_(budget) {}

  // Invariant: visits every database of these counts that keeps the
  // constraints exactly once (values up to order within each class, rows up
  // to order where their order does not count), unless visit stops it or
  // the budget ends first.
  SearchEnd run() {
    layOut();
    codes_.assign(cells_.size(), 0);
    return fillFrom(0);
  }

 private:
  // The cells class by class, in each class a referenced table's before
  // the tables that refer to it; and each class's values. Invariant after:
  // a cell that takes referenced values comes after every cell it may take
  // one from, and each class's codes order as its values.
  void layOut() {
    const std::size_t tableCount = space_.tables.size();
    std::vector<std::size_t> rank(tableCount, 0);
    // A table's rank is above every table it refers to (a cycle of
    // foreign keys ends the climb; its cells then take any value).
    for (std::size_t round = 0; round < tableCount; ++round) {
      for (const ForeignKey& foreign : space_.constraints.foreignKeys) {
        const std::size_t from = tableIndex(space_.tables, foreign.from.table);
        const std::size_t to = tableIndex(space_.tables, foreign.to.table);
        if (from < tableCount && to < tableCount && from != to && rank[from] <= rank[to]) {
          rank[from] = rank[to] + 1;
        }
      }
    }
    const ValueClasses& classes = space_.classes;
    for (std::size_t t = 0; t < tableCount; ++t) {
      for (std::size_t r = 0; r < counts_[t]; ++r) {
        for (std::size_t c = 0; c < space_.tables[t].schema.size(); ++c) {
          if (!classes.relevant({t, c})) continue;
          cells_.push_back({t, r, c, classes.classOf({t, c}), {}, {}, false});
        }
      }
    }
    std::stable_sort(cells_.begin(), cells_.end(), [&](const Cell& a, const Cell& b) {
      if (a.valueClass != b.valueClass) return a.valueClass < b.valueClass;
      return rank[a.table] < rank[b.table];
    });
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      Cell& cell = cells_[i];
      for (const Key& key : space_.constraints.keys) {
        if (key.key.columns.size() != 1 || !names(key.key, cell.table, cell.column)) continue;
        for (std::size_t j = 0; j < i; ++j) {
          if (cells_[j].table == cell.table && cells_[j].column == cell.column) {
            cell.distinctFrom.push_back(j);
          }
        }
      }
      for (const ForeignKey& foreign : space_.constraints.foreignKeys) {
        if (foreign.from.columns.size() != 1 || !names(foreign.from, cell.table, cell.column)) {
          continue;
        }
        const std::size_t to = tableIndex(space_.tables, foreign.to.table);
        if (to >= tableCount || to == cell.table) continue;
        const std::ptrdiff_t column =
            findAttribute(space_.tables[to].schema, foreign.to.columns[0]);
        if (column < 0 || !classes.relevant({to, static_cast<std::size_t>(column)}) ||
            classes.classOf({to, static_cast<std::size_t>(column)}) != cell.valueClass) {
          continue;
        }
        // An empty list where the referenced table has no rows: no value
        // can be taken, and the database cannot be made.
        cell.referenced.clear();
        bool allBefore = true;
        for (std::size_t j = 0; j < cells_.size(); ++j) {
          if (cells_[j].table == to && cells_[j].column == static_cast<std::size_t>(column)) {
            cell.referenced.push_back(j);
            allBefore = allBefore && j < i;
          }
        }
        cell.takesReferenced = allBefore;
        if (!allBefore) cell.referenced.clear();
      }
    }
    at_.assign(tableCount, {});
    for (std::size_t t = 0; t < tableCount; ++t) {
      at_[t].assign(counts_[t], std::vector<std::size_t>(space_.tables[t].schema.size(), 0));
    }
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      at_[cells_[i].table][cells_[i].row][cells_[i].column] = i;
    }
    // The order rows of a table whose order does not count are taken in:
    // ascending by their cells' codes, class by class.
    keyColumns_.assign(tableCount, {});
    for (std::size_t t = 0; t < tableCount; ++t) {
      for (std::size_t c = 0; c < space_.tables[t].schema.size(); ++c) {
        if (classes.relevant({t, c})) keyColumns_[t].push_back(c);
      }
      std::stable_sort(keyColumns_[t].begin(), keyColumns_[t].end(),
                       [&](std::size_t a, std::size_t b) {
                         return classes.classOf({t, a}) < classes.classOf({t, b});
                       });
    }
    values_.assign(classes.classCount(), ClassValues{});
    for (const Cell& cell : cells_) ++values_[cell.valueClass].cells;
    for (std::size_t k = 0; k < values_.size(); ++k) makeValues(k);
  }

  // Class k's values: its constants, and between and around them as many
  // fresh values as the class has cells, or as many as there are.
  void makeValues(std::size_t k) {
    ClassValues& made = values_[k];
    if (made.cells == 0) return;
    const std::vector<Value> constants = space_.classes.constants(k);
    bool isChar = false;
    std::vector<Value> preferred;
    for (const Cell& cell : cells_) {
      if (cell.valueClass != k) continue;
      isChar = space_.classes.isChar({cell.table, cell.column});
      break;
    }
    for (std::size_t t = 0; t < space_.tables.size(); ++t) {
      for (std::size_t c = 0; c < space_.tables[t].schema.size(); ++c) {
        if (!space_.classes.relevant({t, c}) || space_.classes.classOf({t, c}) != k) continue;
        if (t >= space_.preferred.size() || c >= space_.preferred[t].size()) continue;
        for (const Value& value : space_.preferred[t][c]) {
          if (value.isString() == isChar) preferred.push_back(value);
        }
      }
    }
    made.ranks = made.cells;
    made.values.assign((2 * constants.size() + 1) * made.ranks, Value(0));
    for (std::size_t g = 0; g <= constants.size(); ++g) {
      const Value* low = g > 0 ? &constants[g - 1] : nullptr;
      const Value* high = g < constants.size() ? &constants[g] : nullptr;
      std::vector<Value> fresh = freshValues(isChar, low, high, preferred, made.ranks);
      made.capacity.push_back(fresh.size());
      for (std::size_t r = 0; r < fresh.size(); ++r) {
        made.values[2 * g * made.ranks + r] = std::move(fresh[r]);
      }
      if (g < constants.size()) {
        made.values[(2 * g + 1) * made.ranks] = constants[g];
        made.constantStorable.push_back(storable(constants[g]));
      }
    }
  }

  bool names(const ColumnList& list, std::size_t table, std::size_t column) const {
    return space_.tables[table].name == list.table &&
           findAttribute(space_.tables[table].schema, list.columns[0]) ==
               static_cast<std::ptrdiff_t>(column);
  }

  // How many fresh ranks of class k the cells before `upto` skip: the one
  // ordering a database stands for uses ranks 0, 1, ... of each gap without
  // one left out. Invariant kept by fillFrom: never more than the cells of
  // the class after `upto` can still fill, so every ordering is reached
  // through exactly one choice of ranks.
  std::size_t skippedRanks(std::size_t k, std::size_t upto) const {
    const ClassValues& made = values_[k];
    std::size_t total = 0;
    std::vector<bool>& used = usedRanks_;
    for (std::size_t g = 0; g < made.capacity.size(); ++g) {
      used.assign(made.ranks, false);
      std::size_t highest = 0;
      bool any = false;
      for (std::size_t i = 0; i < upto; ++i) {
        if (cells_[i].valueClass != k) continue;
        const std::size_t code = codes_[i];
        if (code / made.ranks != 2 * g) continue;
        used[code % made.ranks] = true;
        highest = std::max(highest, code % made.ranks);
        any = true;
      }
      if (!any) continue;
      for (std::size_t r = 0; r <= highest; ++r) {
        if (!used[r]) ++total;
      }
    }
    return total;
  }

  // Whether cell i's code puts its row before the row above it in a table
  // whose rows are taken in one order only. Invariant kept by fillFrom: the
  // rows of such a table ascend by their cells' codes, class by class, so
  // each set of rows is made in one order only.
  bool outOfOrder(std::size_t i) const {
    const Cell& cell = cells_[i];
    if (cell.row == 0 || cell.table >= space_.ordered.size() || space_.ordered[cell.table]) {
      return false;
    }
    const auto& above = at_[cell.table][cell.row - 1];
    const auto& here = at_[cell.table][cell.row];
    for (const std::size_t c : keyColumns_[cell.table]) {
      if (c == cell.column) return codes_[here[c]] < codes_[above[c]];
      if (codes_[here[c]] != codes_[above[c]]) return false;
    }
    return false;
  }

  std::size_t remainingInClass(std::size_t i) const {
    std::size_t left = 0;
    for (std::size_t j = i + 1; j < cells_.size() && cells_[j].valueClass == cells_[i].valueClass;
         ++j) {
      ++left;
    }
    return left;
  }

  // Invariant: with the codes of cells before i fixed, visits each database
  // that completes them exactly once: each code cell i can take in the
  // order of codes, the cells after it filled for each.
  SearchEnd fillFrom(std::size_t i) {
    if (i == cells_.size()) return visitFilled();
    const Cell& cell = cells_[i];
    const ClassValues& made = values_[cell.valueClass];
    std::vector<std::size_t> choices;
    if (cell.takesReferenced) {
      for (const std::size_t j : cell.referenced) {
        if (std::find(choices.begin(), choices.end(), codes_[j]) == choices.end()) {
          choices.push_back(codes_[j]);
        }
      }
      std::sort(choices.begin(), choices.end());
    } else {
      for (std::size_t g = 0; g < made.capacity.size(); ++g) {
        for (std::size_t r = 0; r < made.capacity[g]; ++r)
          choices.push_back(2 * g * made.ranks + r);
        if (g + 1 < made.capacity.size() && made.constantStorable[g]) {
          choices.push_back((2 * g + 1) * made.ranks);
        }
      }
    }
    const std::size_t left = remainingInClass(i);
    for (const std::size_t code : choices) {
      SearchEnd end = SearchEnd::DONE;
      if (!spend(budget_, end)) return end;
      if (std::any_of(cell.distinctFrom.begin(), cell.distinctFrom.end(),
                      [&](std::size_t j) { return codes_[j] == code; })) {
        continue;
      }
      codes_[i] = code;
      if (outOfOrder(i) || skippedRanks(cell.valueClass, i + 1) > left) continue;
      end = fillFrom(i + 1);
      if (end != SearchEnd::DONE) return end;
    }
    return SearchEnd::DONE;
  }

  // Makes the database every cell's code gives and visits it where it keeps
  // the constraints.
  SearchEnd visitFilled() {
    SearchEnd end = SearchEnd::DONE;
    if (!spend(budget_, end)) return end;
    TableRegistry registry;
    // Each table's cells, row after row, from its first: one list for all.
    std::vector<std::size_t> first(space_.tables.size() + 1, 0);
    for (std::size_t t = 0; t < space_.tables.size(); ++t) {
      first[t + 1] = first[t] + counts_[t] * space_.tables[t].schema.size();
    }
    std::vector<const Value*> at(first.back(), nullptr);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      const Cell& cell = cells_[i];
      const std::size_t width = space_.tables[cell.table].schema.size();
      at[first[cell.table] + cell.row * width + cell.column] =
          &values_[cell.valueClass].values[codes_[i]];
    }
    std::vector<Value> fixed;
    std::vector<ValueView> row;
    for (std::size_t t = 0; t < space_.tables.size(); ++t) {
      Table table = space_.tables[t].withoutRows();
      const std::size_t width = table.schema.size();
      fixed.clear();
      for (std::size_t c = 0; c < width; ++c) fixed.push_back(fixedValue(t, c));
      for (std::size_t r = 0; r < counts_[t]; ++r) {
        row.clear();
        for (std::size_t c = 0; c < width; ++c) {
          const Value* value = at[first[t] + r * width + c];
          row.push_back(viewOf(value != nullptr ? *value : fixed[c]));
        }
        table.addRow(row.data(), row.size());
      }
      registry.registerTable(std::move(table));
    }
    if (!space_.constraints.empty()) {
      std::size_t line = 0;
      if (!brokenConstraint(registry, space_.constraints, line).empty()) return SearchEnd::DONE;
    }
    return visit_(registry) ? SearchEnd::STOPPED : SearchEnd::DONE;
  }

  // The one value of a column no query reads.
  Value fixedValue(std::size_t t, std::size_t c) const {
    if (t < space_.preferred.size() && c < space_.preferred[t].size() &&
        !space_.preferred[t][c].empty() && storable(space_.preferred[t][c].front())) {
      return space_.preferred[t][c].front();
    }
    return space_.tables[t].schema[c].isChar() ? Value(std::string_view("a")) : Value(1);
  }

  const SearchSpace& space_;
  const std::vector<std::size_t>& counts_;
  const std::function<bool(const TableRegistry&)>& visit_;
  SearchBudget& budget_;
  std::vector<Cell> cells_;
  std::vector<ClassValues> values_;
  // By cell: the code of the value it takes.
  std::vector<std::size_t> codes_;
  // By table, row and column: the index of its cell (relevant columns only).
  std::vector<std::vector<std::vector<std::size_t>>> at_;
  std::vector<std::vector<std::size_t>> keyColumns_;
  // skippedRanks' marks, kept from call to call.
  mutable std::vector<bool> usedRanks_;
};

// The fewest and the most rows the tables from t on can take together.
struct RowRange {
  std::vector<std::size_t> least;
  std::vector<std::size_t> most;  // max() where a table takes any number
};

RowRange rowRangeOf(const SearchSpace& space) {
  const std::size_t n = space.tables.size();
  RowRange range{std::vector<std::size_t>(n + 1, 0), std::vector<std::size_t>(n + 1, 0)};
  constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
  for (std::size_t t = n; t-- > 0;) {
    range.least[t] = range.least[t + 1] + space.leastRows[t];
    range.most[t] = space.anyRows[t] || range.most[t + 1] == kAny
                        ? kAny
                        : range.most[t + 1] + space.leastRows[t];
  }
  return range;
}

// Invariant: with the counts of tables before t fixed, visits each database
// in which the tables from t on hold `left` rows together exactly once: each
// count table t can take, ascending, the tables after it given the rest. A
// count that leaves the tables after it too few or too many rows to take is
// not tried.
SearchEnd forEachRowCount(const SearchSpace& space, const RowRange& range,
                          std::vector<std::size_t>& counts, std::size_t t, std::size_t left,
                          const std::function<bool(const TableRegistry&)>& visit,
                          SearchBudget& budget) {
  if (t == space.tables.size()) {
    DatabasesOfCounts databases(space, counts, visit, budget);
    return databases.run();
  }
  const std::size_t least = space.leastRows[t];
  const std::size_t most = space.anyRows[t] ? left : std::min(left, least);
  for (std::size_t n = least; n <= most; ++n) {
    const std::size_t rest = left - n;
    if (rest < range.least[t + 1]) break;
    if (rest > range.most[t + 1]) continue;
    SearchEnd end = SearchEnd::DONE;
    if (!spend(budget, end)) return end;
    counts[t] = n;
    end = forEachRowCount(space, range, counts, t + 1, rest, visit, budget);
    if (end != SearchEnd::DONE) return end;
  }
  counts[t] = 0;
  return SearchEnd::DONE;
}

}  // namespace

bool storable(const Value& value) {
  if (!value.isString()) return value.number() >= 0;
  return value.text().find_first_of("'\n") == std::string_view::npos;
}

SearchEnd forEachDatabase(const SearchSpace& space, std::size_t rows,
                          const std::function<bool(const TableRegistry&)>& visit,
                          SearchBudget& budget) {
  std::vector<std::size_t> counts(space.tables.size(), 0);
  const RowRange range = rowRangeOf(space);
  if (rows < range.least[0] || rows > range.most[0]) return SearchEnd::DONE;
  return forEachRowCount(space, range, counts, 0, rows, visit, budget);
}

std::size_t tableIndex(const std::vector<Table>& tables, const std::string& name) {
  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (tables[t].name == name) return t;
  }
  return tables.size();
}
