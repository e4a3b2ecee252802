// The decision and the grade held against an oracle that shares no code with
// the checker: every database of a tiny schema, up to a few rows, over the
// values 0 to 2, rows in every order, built here; its keys, foreign keys and
// tables never empty checked here; both queries run by raeval's own reading
// of an input file; their printed rows compared here, as sets, bags or lists.
// What the brute force tells apart at n rows and not below, the decision must
// call wrong at n rows, certified; what it never tells apart, the decision
// must not call wrong; a proof must hold one row past where it was made.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/compare/shrink.h"
#include "check/decide/decide.h"
#include "check/grade/checker.h"
#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "check/sheet/sheet_schema.h"
#include "io/driver.h"
#include "io/output.h"
#include "model/relation.h"
#include "model/rows.h"
#include "random_queries.h"

namespace {

// A table of int columns; the first column may be a key.
struct TinyTable {
  std::string name;
  std::vector<std::string> columns;
  bool keyed = false;     // its first column is a key
  bool nonEmpty = false;  // it is never empty
};

// A foreign key of one column to the first column of another table.
struct TinyLink {
  std::size_t from = 0;
  std::size_t column = 0;
  std::size_t to = 0;
};

struct TinySchema {
  std::vector<TinyTable> tables;
  std::vector<TinyLink> links;
};

using TinyRows = std::vector<std::vector<std::int32_t>>;  // by table: its rows, flat

constexpr std::int32_t kValues = 3;

std::string headerOf(const TinyTable& table) {
  std::string text = table.name + "(";
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    text += (c > 0 ? ", " : "") + table.columns[c] + " int";
  }
  return text + ")";
}

std::string tablesOf(const TinySchema& schema, const TinyRows& rows) {
  std::string text;
  for (std::size_t t = 0; t < schema.tables.size(); ++t) {
    const std::size_t width = schema.tables[t].columns.size();
    text += headerOf(schema.tables[t]) + "\n";
    for (std::size_t at = 0; at < rows[t].size(); at += width) {
      for (std::size_t c = 0; c < width; ++c) {
        text += (c > 0 ? ", " : "") + std::to_string(rows[t][at + c]);
      }
      text += "\n";
    }
    text += "\n";
  }
  return text;
}

bool keeps(const TinySchema& schema, const TinyRows& rows) {
  const auto column = [&](std::size_t t, std::size_t c) {
    std::vector<std::int32_t> values;
    const std::size_t width = schema.tables[t].columns.size();
    for (std::size_t at = c; at < rows[t].size(); at += width) values.push_back(rows[t][at]);
    return values;
  };
  for (std::size_t t = 0; t < schema.tables.size(); ++t) {
    if (schema.tables[t].nonEmpty && rows[t].empty()) return false;
    if (!schema.tables[t].keyed) continue;
    const std::vector<std::int32_t> keys = column(t, 0);
    if (std::set<std::int32_t>(keys.begin(), keys.end()).size() != keys.size()) return false;
  }
  for (const TinyLink& link : schema.links) {
    const std::vector<std::int32_t> referred = column(link.to, 0);
    for (const std::int32_t value : column(link.from, link.column)) {
      if (std::find(referred.begin(), referred.end(), value) == referred.end()) return false;
    }
  }
  return true;
}

// The column types raeval prints for query on the tables (the columns are
// compared by position, names aside), then its rows in order; none where it
// prints no result.
std::optional<std::vector<std::string>> printedRows(const std::string& query,
                                                    const std::string& tables) {
  const std::string input = query + "\n\n" + tables;
  StringOutput out;
  evaluateInput(input, out);
  const std::string& text = out.text();
  if (!text.starts_with(input)) return std::nullopt;
  std::istringstream lines(text.substr(input.size()));
  std::vector<std::string> rows;
  std::string line;
  bool header = false;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (!header) {
      header = true;
      std::string types;
      std::istringstream columns(line.substr(line.find('(') + 1));
      std::string column;
      while (std::getline(columns, column, ',')) types += column.substr(column.rfind(' ')) + ";";
      rows.push_back(types);
      continue;
    }
    rows.push_back(line);
  }
  if (!header) return std::nullopt;
  return rows;
}

enum class Compared { SETS, BAGS, LISTS };

bool differ(const std::string& a, const std::string& b, const std::string& tables, Compared how) {
  std::optional<std::vector<std::string>> x = printedRows(a, tables);
  std::optional<std::vector<std::string>> y = printedRows(b, tables);
  EXPECT_TRUE(x && y) << a << " or " << b << " gives no result on\n" << tables;
  if (!x || !y) return false;
  if (x->front() != y->front()) return true;
  if (how != Compared::LISTS) {
    std::sort(x->begin(), x->end());
    std::sort(y->begin(), y->end());
  }
  if (how == Compared::SETS) {
    x->erase(std::unique(x->begin(), x->end()), x->end());
    y->erase(std::unique(y->begin(), y->end()), y->end());
  }
  return *x != *y;
}

// Every database of exactly n rows the schema allows, rows in every order:
// visit returns true to stop; returns whether it stopped.
bool everyDatabase(const TinySchema& schema, std::size_t n,
                   const std::function<bool(const TinyRows&)>& visit) {
  const std::size_t tables = schema.tables.size();
  // counts[t]: the rows of table t; then every value of every cell.
  std::vector<std::size_t> counts(tables, 0);
  const std::function<bool(std::size_t, std::size_t)> countFrom = [&](std::size_t t,
                                                                      std::size_t left) {
    if (t + 1 == tables) {
      counts[t] = left;
      std::size_t cells = 0;
      for (std::size_t u = 0; u < tables; ++u) cells += counts[u] * schema.tables[u].columns.size();
      std::vector<std::int32_t> values(cells, 0);
      for (;;) {
        TinyRows rows(tables);
        std::size_t at = 0;
        for (std::size_t u = 0; u < tables; ++u) {
          for (std::size_t k = 0; k < counts[u] * schema.tables[u].columns.size(); ++k) {
            rows[u].push_back(values[at++]);
          }
        }
        if (keeps(schema, rows) && visit(rows)) return true;
        std::size_t i = 0;
        while (i < cells && ++values[i] == kValues) values[i++] = 0;
        if (i == cells) return false;
      }
    }
    for (std::size_t k = 0; k <= left; ++k) {
      counts[t] = k;
      if (countFrom(t + 1, left - k)) return true;
    }
    return false;
  };
  return countFrom(0, n);
}

// The fewest rows, up to most, of a database on which a and b differ.
std::optional<std::size_t> fewestDiffering(const TinySchema& schema, const std::string& a,
                                           const std::string& b, Compared how, std::size_t most) {
  for (std::size_t n = 0; n <= most; ++n) {
    if (everyDatabase(schema, n, [&](const TinyRows& rows) {
          return differ(a, b, tablesOf(schema, rows), how);
        })) {
      return n;
    }
  }
  return std::nullopt;
}

// The schema as the checker's allowed databases.
AllowedDatabases allowedOf(const TinySchema& schema) {
  AllowedDatabases allowed;
  for (const TinyTable& tiny : schema.tables) {
    Table table(tiny.name);
    for (const std::string& column : tiny.columns) table.addAttribute(Attribute(column));
    allowed.tables.push_back(table);
    if (tiny.keyed) allowed.constraints.keys.push_back({{tiny.name, {tiny.columns[0]}}, 1});
    if (tiny.nonEmpty) allowed.constraints.nonEmpty.push_back({tiny.name, 2});
  }
  for (const TinyLink& link : schema.links) {
    const TinyTable& from = schema.tables[link.from];
    const TinyTable& to = schema.tables[link.to];
    allowed.constraints.foreignKeys.push_back(
        {{from.name, {from.columns[link.column]}}, {to.name, {to.columns[0]}}, 3});
  }
  return allowed;
}

RowPolicy policyOf(Compared how) {
  switch (how) {
    case Compared::SETS:
      return RowPolicy::SET;
    case Compared::BAGS:
      return RowPolicy::BAG;
    case Compared::LISTS:
      return RowPolicy::LIST;
  }
  return RowPolicy::SET;
}

const TinySchema kOne = {{{"A", {"a"}}}, {}};
const TinySchema kTwo = {{{"A", {"a"}}, {"B", {"b"}}}, {}};
// A's rows name a row of B by its key.
const TinySchema kLinked = {{{"A", {"a"}}, {"B", {"b"}, true}}, {{0, 0, 1}}};
// B is never empty; A's rows name one of B's.
const TinySchema kLinkedNonEmpty = {{{"A", {"a"}}, {"B", {"b"}, true, true}}, {{0, 0, 1}}};

// Reads A twice against A joined to B once: the same set of rows, and bags
// that differ where A holds a row twice (with the row of B it names).
const char* const kTwice = "SELECT(PRODUCT(A, RENAME(A, C(c))), EQ(a, c))";
const char* const kLinkedOnce = "SELECT(PRODUCT(A, B), EQ(a, b))";

struct OracleCase {
  const char* what;
  const TinySchema* schema;
  const char* answer;
  const char* reference;
  Compared how;
};

// For each of rounds random queries of one column over A and B, up to
// three of the audit's mutants of it, chosen at random: visit(query,
// mutant), which may draw from random too.
void forRandomMutants(RandomQueries& random, int rounds,
                      const std::function<void(const std::string&, const Mutant&)>& visit) {
  TableRegistry sample;
  sample.registerTable(allowedOf(kTwo).tables[0]);
  sample.registerTable(allowedOf(kTwo).tables[1]);
  for (int round = 0; round < rounds; ++round) {
    const std::string query = random.columnQuery().first;
    std::vector<Mutant> mutants = mutantsOf(query, sample);
    while (mutants.size() > 3) {
      mutants.erase(mutants.begin() + static_cast<std::ptrdiff_t>(random.below(mutants.size())));
    }
    for (const Mutant& mutant : mutants) visit(query, mutant);
  }
}

// Each pair decided, and held against the brute force up to 4 rows: a
// difference the brute force finds first at n rows is wrong at n rows,
// certified, on a database that the brute force's own run tells apart; no
// difference up to 4 rows is right, and a proof made at n rows holds one
// row further.
TEST(DecideOracleTest, TheDecisionAgreesWithABruteForceThatSharesNoCode) {
  const std::vector<OracleCase> cases = {
      {"a PROJECT drops a row held twice", &kOne, "PROJECT(A, a)", "A", Compared::BAGS},
      {"the same as sets", &kOne, "PROJECT(A, a)", "A", Compared::SETS},
      {"sorted against unsorted, as lists", &kOne, "PROJECT(A, a)", "A", Compared::LISTS},
      {"a row of A twice with the row of B it names", &kLinked, kTwice, kLinkedOnce,
       Compared::BAGS},
      {"the same as sets, proved", &kLinked, kTwice, kLinkedOnce, Compared::SETS},
      {"two rows of A that name two rows of B", &kLinked,
       "PROJECT(SELECT(PRODUCT(A, RENAME(A, C(c))), LT(a, c)), a)",
       "PROJECT(SELECT(A, LT(a, 0)), a)", Compared::SETS},
      {"a never-empty B", &kLinkedNonEmpty, "PROJECT(PRODUCT(B, A), b)", "PROJECT(B, b)",
       Compared::SETS},
      {"a condition off by one", &kTwo, "SELECT(A, GT(a, 1))", "SELECT(A, GTE(a, 1))",
       Compared::SETS},
      {"a product against its operand", &kTwo, "PROJECT(PRODUCT(A, B), a)", "PROJECT(A, a)",
       Compared::SETS},
      {"a union in either order, as lists", &kTwo, "UNION(A, B)", "UNION(B, A)", Compared::LISTS},
  };
  constexpr std::size_t kMost = 4;
  int wrong = 0;
  int proved = 0;
  for (const OracleCase& c : cases) {
    const AllowedDatabases allowed = allowedOf(*c.schema);
    DecideOptions options;
    options.rows = kMost;
    const Decision decision =
        decide(allowed, c.answer, c.reference, policyOf(c.how), ColumnPolicy::POSITION, options);
    const std::optional<std::size_t> fewest =
        fewestDiffering(*c.schema, c.answer, c.reference, c.how, kMost);
    if (fewest) {
      ++wrong;
      ASSERT_EQ(decision.kind, DecisionKind::WRONG) << c.what;
      EXPECT_EQ(decision.rows, *fewest) << c.what;
      EXPECT_TRUE(decision.certified) << c.what;
      // The database shown, as raeval reads it, tells them apart.
      EXPECT_TRUE(differ(c.answer, c.reference,
                         tablesText(tablesNamed(decision.database, decision.tableNames)), c.how))
          << c.what;
      continue;
    }
    ASSERT_NE(decision.kind, DecisionKind::WRONG) << c.what;
    ASSERT_NE(decision.kind, DecisionKind::UNDECIDED) << c.what;
    if (decision.kind == DecisionKind::UP_TO) {
      EXPECT_EQ(decision.rows, kMost) << c.what;
      continue;
    }
    ++proved;
    EXPECT_FALSE(fewestDiffering(*c.schema, c.answer, c.reference, c.how, decision.rows + 1))
        << c.what;
  }
  EXPECT_GE(wrong, 5);
  EXPECT_GE(proved, 2);
}

// Random queries of one column over A and B and the audit's mutants of
// them, under each policy and the three schemas: whatever the brute force
// tells apart first at n rows (up to 3) the decision calls wrong at n rows,
// certified, its database told apart by raeval's runs; what it calls right
// the brute force never tells apart. The decision may find a smaller
// database than the brute force where it needs a value above 2.
TEST(DecideOracleTest, RandomQueriesAndTheirMutantsAgreeWithTheBruteForce) {
  RandomQueries random(23);
  const std::vector<const TinySchema*> schemas = {&kTwo, &kLinked, &kLinkedNonEmpty};
  constexpr std::size_t kMost = 3;
  int wrong = 0;
  int right = 0;
  forRandomMutants(random, 60, [&](const std::string& query, const Mutant& mutant) {
    const TinySchema& schema = *schemas[random.below(schemas.size())];
    const Compared how = static_cast<Compared>(random.below(3));
    const std::string what = mutant.query + " against " + query;
    DecideOptions options;
    options.rows = kMost;
    const Decision decision = decide(allowedOf(schema), mutant.query, query, policyOf(how),
                                     ColumnPolicy::POSITION, options);
    if (decision.kind == DecisionKind::UNDECIDED) return;  // a mutant that does not run
    const std::optional<std::size_t> fewest =
        fewestDiffering(schema, mutant.query, query, how, kMost);
    if (decision.kind != DecisionKind::WRONG) {
      ++right;
      EXPECT_FALSE(fewest) << what;
      return;
    }
    ++wrong;
    EXPECT_TRUE(decision.certified) << what;
    if (fewest) {
      EXPECT_EQ(decision.rows, *fewest) << what;
    }
    EXPECT_TRUE(differ(mutant.query, query,
                       tablesText(tablesNamed(decision.database, decision.tableNames)), how))
        << what;
  });
  EXPECT_GT(wrong, 40);
  EXPECT_GT(right, 20);
}

// What the decision must not claim, each case checked by hand: a query
// against itself never differs, even where it runs past its limits; under
// the bag policy a PROJECT leaves nothing proved; where the constraints
// allow no database of the size a proof needs, nothing is proved.
TEST(DecideOracleTest, ClaimsNothingItHasNotSeen) {
  const AllowedDatabases one = allowedOf(kOne);
  DecideOptions tight;
  tight.limits.values = 3;  // the product of two rows of A builds 4 values
  const char* const squared = "PRODUCT(A, RENAME(A, C(c)))";
  const Decision limited =
      decide(one, squared, squared, RowPolicy::SET, ColumnPolicy::POSITION, tight);
  EXPECT_EQ(limited.kind, DecisionKind::UNDECIDED);

  // (A's rows in their order, each with the one value of a PROJECT: no
  // sorted result either.)
  const char* const paired = "SELECT(PRODUCT(A, RENAME(PROJECT(A, a), C(c))), EQ(a, c))";
  const Decision projected = decide(one, paired, paired, RowPolicy::BAG, ColumnPolicy::POSITION);
  EXPECT_EQ(projected.kind, DecisionKind::UP_TO);
  EXPECT_EQ(projected.rows, DecideOptions{}.rows);

  // A key that the check lets take one value: no database of two rows, the
  // size a proof of two reads of T needs.
  AllowedDatabases single = one;
  single.constraints.keys.push_back({{"A", {"a"}}, 1});
  single.constraints.checks = {readCheck("A EQ(a, 1)", single.tables)};
  const Decision unprovable =
      decide(single, kTwice, "SELECT(PRODUCT(A, RENAME(A, C(c))), EQ(c, a))", RowPolicy::SET,
             ColumnPolicy::POSITION);
  EXPECT_EQ(unprovable.kind, DecisionKind::UP_TO);
  EXPECT_EQ(unprovable.rows, 1U);
}

// A sheet of the linked tables whose visible instance shows kTwice wrong
// as bags: its smallest tables hold 3 rows, and the brute force finds no
// database of fewer that tells the two apart. Under each small budget the
// counterexample is certified exactly where the same budget finishes every
// size below 3, and the budgets hold both kinds.
TEST(DecideOracleTest, ACounterexampleIsCertifiedOnlyWhereEverySmallerSizeWasFinished) {
  const TinyRows instance = {{1, 1, 2}, {1, 2}};
  std::string text = "=== schema\nA(a int)\nB(b int)\n--- key B(b)\n--- foreign-key A(a) -> B(b)\n";
  text += "=== instance seen visible\n" + tablesOf(kLinked, instance);
  text += "=== exercise e\n--- reference " + std::string(kLinkedOnce) + "\n--- rows bag\n";
  const Sheet sheet = readSheet(text, "linked");
  const Exercise& exercise = sheet.exercises[0];
  ASSERT_EQ(fewestDiffering(kLinked, kTwice, kLinkedOnce, Compared::BAGS, 3),
            std::optional<std::size_t>(3));
  const AllowedDatabases allowed = allowedDatabases(sheet, exercise);
  int certified = 0;
  int uncertified = 0;
  for (std::uint64_t work = 0; work <= 400; ++work) {
    CheckOptions options;
    options.decideOptions.work = work;
    const AnswerResult answer = checkAnswer(sheet, exercise, kTwice, options);
    ASSERT_EQ(answer.verdict, Verdict::WRONG_RESULT) << work;
    ASSERT_TRUE(answer.instances[0].counterexample) << work;
    const Counterexample& example = *answer.instances[0].counterexample;
    ASSERT_EQ(example.rows, 3U) << work;
    DecideOptions below = options.decideOptions;
    below.rows = 2;
    const Decision finished =
        decide(allowed, kTwice, kLinkedOnce, RowPolicy::BAG, ColumnPolicy::POSITION, below);
    // The search asked for 2 rows goes on to what a proof needs: it finished
    // every size below 3 where it says so.
    const bool everySmallerSize = finished.finished && *finished.finished >= 2;
    EXPECT_EQ(example.certified, everySmallerSize) << "work " << work;
    certified += example.certified;
    uncertified += !example.certified;
  }
  EXPECT_GT(certified, 0);
  EXPECT_GT(uncertified, 0);
}

// The brute force's own other orders of every table's rows: reversed,
// rotated by one, ascending, descending.
std::vector<TinyRows> otherOrders(const TinySchema& schema, const TinyRows& rows) {
  std::vector<TinyRows> orders;
  for (int order = 0; order < 4; ++order) {
    TinyRows moved(rows.size());
    for (std::size_t t = 0; t < rows.size(); ++t) {
      const std::size_t width = schema.tables[t].columns.size();
      std::vector<std::vector<std::int32_t>> each;
      for (std::size_t at = 0; at < rows[t].size(); at += width) {
        each.emplace_back(rows[t].begin() + static_cast<std::ptrdiff_t>(at),
                          rows[t].begin() + static_cast<std::ptrdiff_t>(at + width));
      }
      if (order == 0) std::reverse(each.begin(), each.end());
      if (order == 1 && !each.empty()) std::rotate(each.begin(), each.begin() + 1, each.end());
      if (order >= 2) std::sort(each.begin(), each.end());
      if (order == 3) std::reverse(each.begin(), each.end());
      for (const std::vector<std::int32_t>& row : each) {
        moved[t].insert(moved[t].end(), row.begin(), row.end());
      }
    }
    orders.push_back(moved);
  }
  return orders;
}

// Sheets of A and B whose one instance stores each table's rows ascending,
// random queries and their mutants decided against them asked for one row:
// where the brute force's own reordering of the instance tells the two
// apart and its stored order does not, the decision calls the mutant
// wrong; where the decision calls it right, none of those orders tells
// them apart; a database it shows from the instance holds rows of it,
// keeps the constraints and is told apart by raeval's runs.
TEST(DecideOracleTest, AnInstanceInAnotherOrderIsTriedAsTheBruteForceTriesIt) {
  RandomQueries random(41);
  const std::vector<const TinySchema*> schemas = {&kTwo, &kLinked};
  const std::array<const char*, 3> policies = {"set", "bag", "list"};
  int fromInstance = 0;
  int shownByOrder = 0;
  int right = 0;
  forRandomMutants(random, 400, [&](const std::string& query, const Mutant& mutant) {
    const TinySchema& schema = *schemas[random.below(schemas.size())];
    const auto how = static_cast<Compared>(random.below(3));
    // B: distinct values, ascending; A: values of B, ascending.
    TinyRows instance(2);
    for (std::int32_t v = 0; v < 4; ++v) {
      if (random.below(4) != 0) instance[1].push_back(v);
    }
    if (instance[1].empty()) instance[1].push_back(1);
    for (int k = 0; k < 4; ++k) {
      instance[0].push_back(instance[1][random.below(instance[1].size())]);
    }
    std::sort(instance[0].begin(), instance[0].end());
    std::string text = "=== schema\nA(a int)\nB(b int)\n";
    if (&schema == &kLinked) text += "--- key B(b)\n--- foreign-key A(a) -> B(b)\n";
    text += "=== instance seen visible\n" + tablesOf(schema, instance);
    text += "=== exercise e\n--- reference " + query + "\n--- rows " +
            policies.at(static_cast<std::size_t>(how)) + "\n";
    const std::string what = mutant.query + " against " + query + " on\n" + text;
    const Sheet sheet = readSheet(text, "orders");
    DecideOptions options;
    options.rows = 1;
    const Decision decision = decide(allowedDatabases(sheet, sheet.exercises[0]), mutant.query,
                                     query, policyOf(how), ColumnPolicy::POSITION, options);
    if (decision.kind == DecisionKind::UNDECIDED) return;  // a mutant that does not run
    if (differ(mutant.query, query, tablesOf(schema, instance), how)) return;
    bool byOrder = false;
    for (const TinyRows& moved : otherOrders(schema, instance)) {
      byOrder = byOrder || differ(mutant.query, query, tablesOf(schema, moved), how);
    }
    shownByOrder += byOrder;
    if (decision.kind != DecisionKind::WRONG) {
      ++right;
      EXPECT_FALSE(byOrder) << what;
      return;
    }
    const std::string shown = tablesText(tablesNamed(decision.database, decision.tableNames));
    EXPECT_TRUE(differ(mutant.query, query, shown, how)) << what << shown;
    if (decision.instance == nullptr) return;
    ++fromInstance;
    EXPECT_GE(decision.rows, 2U) << what;
    // Each table's rows are some of the instance's, in some order.
    for (std::size_t t = 0; t < schema.tables.size(); ++t) {
      std::vector<std::int32_t> kept;
      for (const Row& row :
           generalRows(Relation(*decision.database.findTable(schema.tables[t].name)))) {
        kept.push_back(row[0].number());
      }
      std::vector<std::int32_t> all = instance[t];
      std::sort(kept.begin(), kept.end());
      EXPECT_TRUE(std::includes(all.begin(), all.end(), kept.begin(), kept.end())) << what << shown;
    }
  });
  EXPECT_GT(fromInstance, 15);
  EXPECT_GT(shownByOrder, 20);
  EXPECT_GT(right, 20);
}

}  // namespace
