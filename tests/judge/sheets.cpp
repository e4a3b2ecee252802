/*
 * Builds random schemas with their constraints, value pools seeded from the schema's check
 * constants, and random databases that satisfy those constraints, then writes sheets and answer
 * files as text. makeSchema's result feeds checkConstants, then valuePools, then randomDatabase or
 * randomDatabaseOfSize. The text writers render a Sheet that holds such a schema and databases.
 * Every random choice draws from the one Random passed in by reference.
 */
#include "sheets.h"

#include <algorithm>
#include <set>

namespace judge {

namespace {

// items must not be empty; the bounds are inclusive, so any index 0 to size-1 can be drawn.
template <typename T>
const T& oneOf(const std::vector<T>& items, Random& random) {
  return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
}

bool chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }

// Inclusive of n: upTo(random, 3) yields 0 to 3, so 1 + upTo(random, 3) gives 1 to 4 tables, never
// more than the four names.
std::size_t upTo(Random& random, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n)(random);
}

}  // namespace

Schema makeSchema(Random& random) {
  static const std::vector<std::string> tableNames = {"R", "S", "T", "U"};
  static const std::string letters = "abcdefghijklmnop";
  Schema schema;
  const std::size_t count = 1 + upTo(random, 3);
  // Shared across tables so every column name in the schema is distinct; at most 4 tables of 3
  // columns use 12 of the 16 letters.
  std::size_t letter = 0;
  for (std::size_t t = 0; t < count; ++t) {
    TableDef table;
    table.name = tableNames[t];
    const std::size_t width = 1 + upTo(random, 2);
    for (std::size_t c = 0; c < width; ++c) {
      table.columns.push_back(Column{std::string(1, letters[letter++]), chance(random, 0.6)});
    }
    // A key is 1 to width distinct columns in ascending order, e.g. width 3 shuffled to {2,0,1},
    // cut to 2 gives {2,0}, sorted to {0,2}.
    if (chance(random, 0.5)) {
      std::vector<std::size_t> all(width);
      for (std::size_t c = 0; c < width; ++c) all[c] = c;
      std::shuffle(all.begin(), all.end(), random);
      all.resize(1 + upTo(random, width - 1));
      std::sort(all.begin(), all.end());
      table.key = all;
    }
    table.neverEmpty = chance(random, 0.25);
    // Now and then a condition or two its rows obey.
    if (chance(random, 0.3)) {
      const std::size_t checks = 1 + upTo(random, 1);
      for (std::size_t k = 0; k < checks; ++k) table.checks.push_back(makeCheck(table, random));
    }
    schema.tables.push_back(table);
  }
  // A single table gets at most one foreign key, which can only point into itself; more tables get
  // up to three.
  const std::size_t fks = upTo(random, count == 1 ? 1 : 3);
  std::set<std::pair<std::size_t, std::size_t>> linked;
  for (std::size_t f = 0; f < fks; ++f) {
    ForeignKey fk;
    fk.from = upTo(random, count - 1);
    fk.to = upTo(random, count - 1);
    // Now and then the way back too, which makes a cycle.
    if (f > 0 && chance(random, 0.3)) {
      // With no kept key yet, last is fk itself, so the swap just reverses this key's own
      // direction.
      const ForeignKey& last = schema.foreignKeys.empty() ? fk : schema.foreignKeys.back();
      fk.from = last.to;
      fk.to = last.from;
    }
    const TableDef& to = schema.tables[fk.to];
    const TableDef& from = schema.tables[fk.from];
    // Most keys that can reference the target's key do; otherwise a single random column is
    // referenced.
    if (!to.key.empty() && chance(random, 0.8)) {
      fk.toColumns = to.key;
    } else {
      fk.toColumns = {upTo(random, to.columns.size() - 1)};
    }
    std::set<std::size_t> used;
    bool fits = true;
    for (const std::size_t target : fk.toColumns) {
      std::vector<std::size_t> alike;
      for (std::size_t c = 0; c < from.columns.size(); ++c) {
        // In a self-reference a column may not reference itself.
        const bool sameColumn = fk.from == fk.to && c == target;
        // Each target column needs a distinct source column of the same type; if none is left, the
        // whole foreign key is dropped.
        if (from.columns[c].isInt == to.columns[target].isInt && used.count(c) == 0 &&
            !sameColumn) {
          alike.push_back(c);
        }
      }
      if (alike.empty()) {
        fits = false;
        break;
      }
      const std::size_t chosen = oneOf(alike, random);
      used.insert(chosen);
      fk.fromColumns.push_back(chosen);
    }
    // The set keeps at most one foreign key per ordered (from, to) pair; later duplicates are
    // discarded.
    if (fits && linked.insert({fk.from, fk.to}).second) schema.foreignKeys.push_back(fk);
  }
  return schema;
}

namespace {

void addInt(std::set<Value>& into, std::int64_t n) {
  // Only values 0 to 2147483647 enter, so the neighbour -1 of a constant 0 is dropped.
  if (n >= 0 && n <= 2147483647) into.insert(Value::ofInt(n));
}

}  // namespace

std::vector<Value> checkConstants(const Schema& schema) {
  std::vector<Value> constants;
  for (const TableDef& table : schema.tables) {
    for (const Condition& check : table.checks) collectConstants(check, constants);
  }
  return constants;
}

Pools valuePools(const std::vector<Value>& constants, bool wide) {
  std::set<Value> ints;
  std::set<Value> texts;
  addInt(ints, 0);
  addInt(ints, 1);
  texts.insert(Value::ofText(""));
  std::vector<Value> pool;
  for (const std::string& s : textPool()) pool.push_back(Value::ofText(s));
  for (const Value& c : constants) {
    if (c.isInt) {
      // A constant 5 adds 4, 5 and 6.
      for (const std::int64_t d : {-1, 0, 1}) addInt(ints, c.number + d);
      continue;
    }
    texts.insert(c);
    // The nearest strings below and above it that the pool knows, and the
    // constant less its last byte.
    auto above = std::upper_bound(pool.begin(), pool.end(), c);
    if (above != pool.end()) texts.insert(*above);
    auto below = std::lower_bound(pool.begin(), pool.end(), c);
    if (below != pool.begin()) texts.insert(*std::prev(below));
    // A constant "abc" also adds "ab"; a one-byte constant adds nothing, as "" is already present.
    if (c.text.size() > 1) texts.insert(Value::ofText(c.text.substr(0, c.text.size() - 1)));
  }
  if (wide) {
    for (const std::int64_t n : {2, 3, 2147483646, 2147483647}) addInt(ints, n);
    for (const Value& v : pool) texts.insert(v);
  } else {
    // Narrow pools still offer at least a few ints and texts when the checks supply few constants.
    if (ints.size() < 3) addInt(ints, 2);
    if (texts.size() < 3) {
      texts.insert(Value::ofText("a"));
      texts.insert(Value::ofText("b"));
    }
  }
  // The sets have already sorted and removed duplicates.
  return Pools{{ints.begin(), ints.end()}, {texts.begin(), texts.end()}};
}

std::optional<Database> randomDatabase(const Schema& schema, const std::vector<std::size_t>& counts,
                                       const Pools& pools, Random& random) {
  // Each attempt draws every row afresh; after 40 failures the caller gets nullopt.
  for (int attempt = 0; attempt < 40; ++attempt) {
    Database db(schema.tables.size());
    for (std::size_t t = 0; t < schema.tables.size(); ++t) {
      for (std::size_t r = 0; r < counts[t]; ++r) {
        Row row;
        for (const Column& c : schema.tables[t].columns) row.push_back(oneOf(pools.of(c), random));
        db[t].push_back(row);
      }
    }
    // Foreign keys are mended by copying a target row's values; a mend can
    // break another, so a few rounds.
    for (int round = 0; round < 4; ++round) {
      for (const ForeignKey& fk : schema.foreignKeys) {
        // An empty target leaves the referencing rows unmended; brokenConstraint then rejects the
        // attempt unless there are none.
        if (db[fk.to].empty()) continue;
        for (std::size_t r = 0; r < db[fk.from].size(); ++r) {
          // Rebuilt for every row because an earlier mend of a self-reference may have changed the
          // target table.
          std::set<Row> targets;
          for (const Row& row : db[fk.to]) {
            Row part;
            for (const std::size_t c : fk.toColumns) part.push_back(row[c]);
            targets.insert(part);
          }
          Row part;
          for (const std::size_t c : fk.fromColumns) part.push_back(db[fk.from][r][c]);
          if (targets.count(part) != 0) continue;
          // The row's referencing columns are overwritten with the values of a random existing
          // target tuple.
          const Row target = oneOf(std::vector<Row>(targets.begin(), targets.end()), random);
          for (std::size_t i = 0; i < fk.fromColumns.size(); ++i) {
            db[fk.from][r][fk.fromColumns[i]] = target[i];
          }
        }
      }
    }
    // Keys, never-empty tables and checks are validated only here, so any violation costs a whole
    // attempt.
    if (brokenConstraint(schema, db).empty()) return db;
  }
  return std::nullopt;
}

std::optional<Database> randomDatabaseOfSize(const Schema& schema, std::size_t size,
                                             const Pools& pools, Random& random) {
  std::vector<std::size_t> counts(schema.tables.size(), 0);
  std::size_t left = size;
  // Never-empty tables get one row first, e.g. size 3 with R never-empty and S gives {1,0}, then
  // the 2 left are spread at random.
  for (std::size_t t = 0; t < counts.size() && left > 0; ++t) {
    if (schema.tables[t].neverEmpty) {
      counts[t] = 1;
      --left;
    }
  }
  // Too many never-empty tables to fit in size rows means no database exists.
  if (std::count_if(schema.tables.begin(), schema.tables.end(), [](const TableDef& t) {
        return t.neverEmpty;
      }) > static_cast<std::ptrdiff_t>(size)) {
    return std::nullopt;
  }
  while (left > 0) {
    ++counts[upTo(random, counts.size() - 1)];
    --left;
  }
  return randomDatabase(schema, counts, pools, random);
}

namespace {

// Gives e.g. "R(a, b)" for columns {0,1}.
std::string columnList(const TableDef& table, const std::vector<std::size_t>& columns) {
  std::string text = table.name + "(";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += ", ";
    text += table.columns[columns[i]].name;
  }
  return text + ")";
}

}  // namespace

// Sections come in a fixed order: headers, keys, foreign keys, never-empty tables, checks.
std::string schemaText(const Schema& schema) {
  std::string text = "=== schema\n";
  for (const TableDef& table : schema.tables) text += headerLine(table) + "\n";
  for (const TableDef& table : schema.tables) {
    if (!table.key.empty()) text += "--- key " + columnList(table, table.key) + "\n";
  }
  for (const ForeignKey& fk : schema.foreignKeys) {
    text += "--- foreign-key " + columnList(schema.tables[fk.from], fk.fromColumns) + " -> " +
            columnList(schema.tables[fk.to], fk.toColumns) + "\n";
  }
  for (const TableDef& table : schema.tables) {
    if (table.neverEmpty) text += "--- never-empty " + table.name + "\n";
  }
  for (const TableDef& table : schema.tables) {
    for (const Condition& check : table.checks) {
      text += "--- check " + table.name + " " + written(check) + "\n";
    }
  }
  return text;
}

std::string sheetText(const Sheet& sheet, const Exercise* only) {
  std::string text = "=== sheet Judge\n" + std::string(sheet.hints ? "--- hints all\n" : "") +
                     schemaText(sheet.schema) + "\n";
  text += "=== instance shown visible\n" + tablesText(sheet.schema, sheet.visible) + "\n";
  // The hidden instance section is written only when the sheet has one.
  if (sheet.hidden) {
    text += "=== instance kept hidden counterexample shown\n" +
            tablesText(sheet.schema, *sheet.hidden) + "\n";
  }
  for (const Exercise& e : sheet.exercises) {
    // Matches by address, so only must point into sheet.exercises to select anything.
    if (only != nullptr && &e != only) continue;
    text += "=== exercise " + e.id + "\n--- reference " + written(e.reference) + "\n";
    for (const Query& other : e.more) text += "--- reference " + written(other) + "\n";
    text += "--- rows " + e.policies.rows + "\n--- columns " + e.policies.columns + "\n";
    if (e.hints) text += "--- hints 1-2\n";
  }
  return text;
}

// One "=== id" line followed by the written answer for each selected exercise.
std::string answersText(const Sheet& sheet, const Exercise* only) {
  std::string text;
  for (const Exercise& e : sheet.exercises) {
    if (only != nullptr && &e != only) continue;
    text += "=== " + e.id + "\n" + written(e.answer) + "\n";
  }
  return text;
}

}  // namespace judge
