// The decision against brute force: random queries over two tiny tables and
// the audit's mutants of them, each pair decided and also run by the engine
// on every database of up to three rows over a small domain, rows in every
// order. Whatever the brute force tells apart the decision must tell apart
// with as few rows or fewer; every database the decision shows must tell
// the queries apart, keep the constraints, and lose that with any row taken
// away; and what the decision calls right the brute force must not refute.
#include "check/decide/decide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/audit/audit.h"
#include "check/compare/shrink.h"
#include "check/grade/checker.h"
#include "check/run/run.h"
#include "check/sheet/constraints.h"
#include "check/sheet/sheet_schema.h"
#include "io/driver.h"
#include "io/output.h"
#include "model/relation.h"
#include "model/rows.h"
#include "random_queries.h"

namespace {

Table tableOf(const std::string& name, const std::vector<std::string>& columns,
              const std::vector<std::vector<std::int32_t>>& rows = {}) {
  Table table(name);
  for (const std::string& column : columns) table.addAttribute(Attribute(column));
  for (const std::vector<std::int32_t>& values : rows) {
    Row row;
    for (const std::int32_t value : values) row.push_back(Value(value));
    table.addRow(row);
  }
  return table;
}

std::size_t rowCount(const TableRegistry& registry, const std::vector<std::string>& names) {
  std::size_t rows = 0;
  for (const std::string& name : names) rows += registry.findTable(name)->rowCount();
  return rows;
}

// Every database of exactly rows rows over A(a) and B(b), values 0 to 4,
// rows in every order; visit returns true to stop. Returns whether stopped.
bool everyDatabase(std::size_t rows, const std::function<bool(const TableRegistry&)>& visit) {
  for (std::size_t inA = 0; inA <= rows; ++inA) {
    std::vector<std::int32_t> values(rows, 0);
    for (;;) {
      std::vector<std::vector<std::int32_t>> a;
      std::vector<std::vector<std::int32_t>> b;
      for (std::size_t i = 0; i < rows; ++i) (i < inA ? a : b).push_back({values[i]});
      TableRegistry registry;
      registry.registerTable(tableOf("A", {"a"}, a));
      registry.registerTable(tableOf("B", {"b"}, b));
      if (visit(registry)) return true;
      std::size_t at = 0;
      while (at < rows && ++values[at] == 5) values[at++] = 0;
      if (at == rows) break;
    }
  }
  return false;
}

// The fewest rows of a database (up to most) on which the queries differ
// and the constraints hold, by brute force; none if there is none.
std::optional<std::size_t> bruteForce(const std::string& a, const std::string& b,
                                      const Constraints& constraints, RowPolicy rows,
                                      std::size_t most) {
  for (std::size_t size = 0; size <= most; ++size) {
    const bool found = everyDatabase(size, [&](const TableRegistry& registry) {
      std::size_t line = 0;
      if (!brokenConstraint(registry, constraints, line).empty()) return false;
      return textsDiffer(a, b, registry, rows, ColumnPolicy::POSITION);
    });
    if (found) return size;
  }
  return std::nullopt;
}

TEST(DecideTest, AgreesWithTheEngineOnEveryDatabaseUpToTheBound) {
  RandomQueries random(5);
  AllowedDatabases plain;
  plain.tables = {tableOf("A", {"a"}), tableOf("B", {"b"})};
  AllowedDatabases constrained = plain;
  constrained.constraints.keys.push_back({{"A", {"a"}}, 1});
  constrained.constraints.foreignKeys.push_back({{"B", {"b"}}, {"A", {"a"}}, 2});
  constrained.constraints.nonEmpty.push_back({"A", 3});
  // Checks that rule out values of the queries' gaps and the least one.
  AllowedDatabases checked = plain;
  checked.constraints.checks = {readCheck("A NEQ(a, 2)", plain.tables),
                                readCheck("B OR(LT(b, 1), GT(b, 3))", plain.tables)};
  TableRegistry sample;
  sample.registerTable(tableOf("A", {"a"}, {{1}, {3}, {2}}));
  sample.registerTable(tableOf("B", {"b"}, {{3}, {1}}));
  const std::vector<std::string> names = {"A", "B"};
  DecideOptions options;
  options.rows = 3;
  int differ = 0;
  int right = 0;
  int proved = 0;
  for (int round = 0; round < 60; ++round) {
    const std::string query = random.columnQuery().first;
    std::vector<Mutant> mutants = mutantsOf(query, sample);
    // Only mutants that run: an error is no result to compare.
    std::erase_if(mutants, [&](const Mutant& mutant) {
      return runQuery(mutant.query, sample, Limits{}).kind != OutcomeKind::RESULT;
    });
    while (mutants.size() > 3)
      mutants.erase(mutants.begin() + static_cast<std::ptrdiff_t>(random.below(mutants.size())));
    for (const Mutant& mutant : mutants) {
      const std::uint64_t which = random.below(3);
      const AllowedDatabases& allowed = which == 0 ? plain : which == 1 ? constrained : checked;
      const RowPolicy rows = static_cast<RowPolicy>(random.below(3));
      const std::string what = mutant.query + " against " + query;
      const Decision decision =
          decide(allowed, mutant.query, query, rows, ColumnPolicy::POSITION, options);
      const std::optional<std::size_t> brute =
          bruteForce(mutant.query, query, allowed.constraints, rows, 3);
      // The shown database is a smallest one: the brute force finds none
      // with fewer rows.
      if (brute) {
        ASSERT_EQ(decision.kind, DecisionKind::WRONG) << what;
        EXPECT_LE(decision.rows, *brute) << what;
      }
      if (decision.kind != DecisionKind::WRONG) {
        ASSERT_TRUE(decision.kind == DecisionKind::PROVED || decision.rows >= 3) << what;
        ++right;
        if (decision.kind == DecisionKind::PROVED) {
          ++proved;
          // A proof holds beyond the bound the brute force tried.
          EXPECT_FALSE(bruteForce(mutant.query, query, allowed.constraints, rows, 4)) << what;
        }
        continue;
      }
      ++differ;
      // The database shown tells them apart, keeps the constraints and has
      // no row to spare.
      const TableRegistry& shown = decision.database;
      EXPECT_EQ(rowCount(shown, names), decision.rows) << what;
      EXPECT_TRUE(decision.certified) << what;
      EXPECT_TRUE(textsDiffer(mutant.query, query, shown, rows, ColumnPolicy::POSITION)) << what;
      std::size_t line = 0;
      EXPECT_EQ(brokenConstraint(shown, allowed.constraints, line), "") << what;
      const std::vector<Table> whole = tablesNamed(shown, names);
      for (std::size_t t = 0; t < whole.size(); ++t) {
        for (std::size_t r = 0; r < whole[t].rowCount(); ++r) {
          RowSelection fewer(whole.size());
          for (std::size_t u = 0; u < whole.size(); ++u) {
            for (std::size_t k = 0; k < whole[u].rowCount(); ++k) {
              if (u != t || k != r) fewer[u].push_back(k);
            }
          }
          const TableRegistry smaller = selectRows(whole, fewer);
          const bool allowedStill = brokenConstraint(smaller, allowed.constraints, line).empty();
          EXPECT_FALSE(allowedStill &&
                       textsDiffer(mutant.query, query, smaller, rows, ColumnPolicy::POSITION))
              << "a row could go: " << what;
        }
      }
    }
  }
  // The rounds are worth something only with both outcomes well represented.
  EXPECT_GT(differ, 30);
  EXPECT_GT(right, 10);
  EXPECT_GT(proved, 3);
}

Table schemaOf(const std::string& name,
               const std::vector<std::pair<std::string, std::int32_t>>& columns) {
  Table table(name);
  for (const auto& [column, length] : columns) {
    table.addAttribute(length == 0 ? Attribute(column) : Attribute(column, length));
  }
  return table;
}

AllowedDatabases sailors(bool boatsNeverEmpty) {
  AllowedDatabases allowed;
  allowed.tables = {schemaOf("Sailors", {{"sid", 0}, {"sname", 20}, {"rating", 0}, {"age", 0}}),
                    schemaOf("Boats", {{"bid", 0}, {"bname", 20}, {"color", 10}}),
                    schemaOf("Reserves", {{"sid", 0}, {"bid", 0}, {"day", 10}})};
  allowed.constraints.keys = {{{"Sailors", {"sid"}}, 1}, {{"Boats", {"bid"}}, 2}};
  allowed.constraints.foreignKeys = {{{"Reserves", {"sid"}}, {"Sailors", {"sid"}}, 3},
                                     {{"Reserves", {"bid"}}, {"Boats", {"bid"}}, 4}};
  if (boatsNeverEmpty) allowed.constraints.nonEmpty = {{"Boats", 5}};
  return allowed;
}

const char* const kEveryBoatOfAll =
    "MINUS(PROJECT(Sailors, sid), PROJECT(MINUS(PRODUCT(PROJECT(Sailors, sid), PROJECT(Boats, "
    "bid)), PROJECT(Reserves, sid, bid)), sid))";
const char* const kEveryBoatOfReservers =
    "MINUS(PROJECT(Reserves, sid), PROJECT(MINUS(PRODUCT(PROJECT(Reserves, sid), PROJECT(Boats, "
    "bid)), PROJECT(Reserves, sid, bid)), sid))";

// The two classic forms of "every boat" differ only where there are no
// boats: a sailor alone shows it, unless the sheet says Boats is never empty.
TEST(DecideTest, EveryBoatBothWays) {
  const Decision anyBoats = decide(sailors(false), kEveryBoatOfAll, kEveryBoatOfReservers,
                                   RowPolicy::SET, ColumnPolicy::POSITION);
  ASSERT_EQ(anyBoats.kind, DecisionKind::WRONG);
  EXPECT_EQ(anyBoats.rows, 1U);
  EXPECT_TRUE(anyBoats.certified);
  EXPECT_EQ(anyBoats.database.findTable("Sailors")->rowCount(), 1U);

  DecideOptions options;
  const Decision someBoat = decide(sailors(true), kEveryBoatOfAll, kEveryBoatOfReservers,
                                   RowPolicy::SET, ColumnPolicy::POSITION, options);
  EXPECT_EQ(someBoat.kind, DecisionKind::UP_TO);
  EXPECT_EQ(someBoat.rows, options.rows);
}

TEST(DecideTest, ProvesWithoutMinusAndBoundsWithIt) {
  DecideOptions options;
  const Decision proved = decide(
      sailors(false),
      "PROJECT(SELECT(PRODUCT(Reserves, RENAME(Boats, B(b, bname, color))), AND(EQ(bid, b), "
      "OR(EQ(color, 'red'), EQ(color, 'green')))), sid)",
      "UNION(PROJECT(SELECT(PRODUCT(Reserves, RENAME(Boats, B(b, bname, color))), AND(EQ(bid, "
      "b), EQ(color, 'red'))), sid), PROJECT(SELECT(PRODUCT(Reserves, RENAME(Boats, B(b, bname, "
      "color))), AND(EQ(b, bid), EQ(color, 'green'))), sid))",
      RowPolicy::SET, ColumnPolicy::POSITION, options);
  EXPECT_EQ(proved.kind, DecisionKind::PROVED);
  // Unsorted operands of UNION keep their order in its result: under the
  // list policy no proof applies.
  AllowedDatabases one;
  one.tables = {schemaOf("A", {{"a", 0}})};
  const Decision listed =
      decide(one, "UNION(A, A)", "A", RowPolicy::LIST, ColumnPolicy::POSITION, options);
  EXPECT_EQ(listed.kind, DecisionKind::UP_TO);
  const Decision asSets =
      decide(one, "UNION(A, A)", "PROJECT(A, a)", RowPolicy::SET, ColumnPolicy::POSITION, options);
  EXPECT_EQ(asSets.kind, DecisionKind::PROVED);
  // Two reservations, each of the boat it names, of one sailor: a row of
  // each table read and the one sailor both refer to, 5 rows, not 8.
  const char* const redAndGreen =
      "PROJECT(SELECT(PRODUCT(PRODUCT(Reserves, RENAME(Boats, B(b, bname, color))), "
      "PRODUCT(RENAME(Reserves, R2(sid2, bid2, day2)), RENAME(Boats, B2(b2, bname2, color2)))), "
      "AND(AND(AND(EQ(bid, b), EQ(color, 'red')), AND(EQ(bid2, b2), EQ(color2, 'green'))), "
      "EQ(sid, sid2))), sid)";
  const Decision joined = decide(sailors(true), redAndGreen, redAndGreen, RowPolicy::SET,
                                 ColumnPolicy::POSITION, options);
  EXPECT_EQ(joined.kind, DecisionKind::PROVED);
  EXPECT_EQ(joined.rows, 5U);
}

// Compared as bags, a query of SELECT, RENAME and PRODUCT alone gives a
// row as often as the rows it is made of are held: the search goes one row
// further than as sets, for a row held twice, and proves.
TEST(DecideTest, ProvesBagsOfRowsThatNameTheirRows) {
  const char* const bookings =
      "RENAME(SELECT(Reserves, GT(bid, 102)), Bookings(sailor, boat, day))";
  const Decision reserved =
      decide(sailors(true), "SELECT(RENAME(Reserves, Bookings(sailor, boat, day)), LT(102, boat))",
             bookings, RowPolicy::BAG, ColumnPolicy::NAMES);
  EXPECT_EQ(reserved.kind, DecisionKind::PROVED);
  EXPECT_EQ(reserved.rows, 4U);
  // A PROJECT keeps each row once: no proof, and a booking made twice
  // shows it.
  const Decision projected =
      decide(sailors(true), "PROJECT(" + std::string(bookings) + ", sailor, boat, day)", bookings,
             RowPolicy::BAG, ColumnPolicy::NAMES);
  ASSERT_EQ(projected.kind, DecisionKind::WRONG);
  EXPECT_EQ(projected.database.findTable("Reserves")->rowCount(), 2U);

  // A row of A, whose values B holds, read twice against once: the same
  // set of rows, and bags that differ where A holds a row twice.
  AllowedDatabases linked;
  linked.tables = {schemaOf("A", {{"a", 0}}), schemaOf("B", {{"b", 0}})};
  linked.constraints.keys = {{{"B", {"b"}}, 1}};
  linked.constraints.foreignKeys = {{{"A", {"a"}}, {"B", {"b"}}, 2}};
  const char* const twice = "SELECT(PRODUCT(A, RENAME(A, C(b))), EQ(a, b))";
  const char* const linkedOnce = "SELECT(PRODUCT(A, B), EQ(a, b))";
  EXPECT_EQ(decide(linked, twice, linkedOnce, RowPolicy::SET, ColumnPolicy::POSITION).kind,
            DecisionKind::PROVED);
  const Decision bags = decide(linked, twice, linkedOnce, RowPolicy::BAG, ColumnPolicy::POSITION);
  ASSERT_EQ(bags.kind, DecisionKind::WRONG);
  EXPECT_EQ(bags.rows, 3U);
  EXPECT_TRUE(bags.certified);
  EXPECT_EQ(bags.database.findTable("A")->rowCount(), 2U);
}

// MINUS of a table whose rows are out of order is no set difference: two
// rows in the wrong order keep a row that is under 30.
TEST(DecideTest, FindsTheSmallestDatabaseOfAnUnsortedMinus) {
  AllowedDatabases emp;
  emp.tables = {schemaOf("Emp", {{"id", 0}, {"name", 10}, {"age", 0}, {"dept", 10}})};
  emp.constraints.keys = {{{"Emp", {"id"}}, 1}};
  const Decision decision = decide(
      emp, "PROJECT(MINUS(Emp, SELECT(Emp, LTE(age, 30))), name, dept)",
      "PROJECT(SELECT(Emp, GT(age, 30)), name, dept)", RowPolicy::SET, ColumnPolicy::POSITION);
  ASSERT_EQ(decision.kind, DecisionKind::WRONG);
  EXPECT_EQ(decision.rows, 2U);
  EXPECT_TRUE(decision.certified);
}

// Fresh strings are found between constants that leave little room.
TEST(DecideTest, TakesStringsBetweenCloseConstants) {
  AllowedDatabases one;
  one.tables = {schemaOf("T", {{"s", 5}})};
  const Decision decision = decide(one, "SELECT(T, GT(s, 'm'))", "SELECT(T, GTE(s, 'ma'))",
                                   RowPolicy::SET, ColumnPolicy::POSITION);
  ASSERT_EQ(decision.kind, DecisionKind::WRONG);
  EXPECT_EQ(decision.rows, 1U);
}

// Cases that once gave a false "right": each pair differs on a database the
// sheet allows, of the rows given, and none of fewer rows.
TEST(DecideTest, NeverAFalseRight) {
  const auto chained = [](std::size_t tables) {
    // T0(k, f) -> T1(k), ..., each with a key and never empty.
    AllowedDatabases allowed;
    const auto nameOf = [](std::size_t t) {
      std::string name = "T";
      name += std::to_string(t);
      return name;
    };
    for (std::size_t t = 0; t < tables; ++t) {
      const std::string name = nameOf(t);
      allowed.tables.push_back(schemaOf(name, {{"k", 0}, {"f", 0}}));
      allowed.constraints.keys.push_back({{name, {"k"}}, t});
      allowed.constraints.nonEmpty.push_back({name, t});
      if (t + 1 < tables) {
        allowed.constraints.foreignKeys.push_back({{name, {"f"}}, {nameOf(t + 1), {"k"}}, t});
      }
    }
    return allowed;
  };
  AllowedDatabases pairs;
  pairs.tables = {schemaOf("R", {{"a", 0}, {"b", 0}})};
  AllowedDatabases strings;
  strings.tables = {schemaOf("T", {{"s", 5}})};
  AllowedDatabases reserved = sailors(false);
  reserved.constraints.nonEmpty = {{"Reserves", 5}};
  AllowedDatabases cycle;
  cycle.tables = {schemaOf("A", {{"x", 0}, {"y", 0}}), schemaOf("B", {{"z", 0}, {"w", 0}})};
  cycle.constraints.foreignKeys = {{{"A", {"y"}}, {"B", {"z"}}, 1},
                                   {{"B", {"w"}}, {"A", {"x"}}, 2}};
  AllowedDatabases five;
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    five.tables.push_back(schemaOf(name, {{"x", 0}}));
    five.constraints.nonEmpty.push_back({name, 1});
  }
  struct Case {
    const char* what;
    AllowedDatabases allowed;
    const char* answer;
    const char* reference;
    std::size_t rows;
  };
  const std::vector<Case> cases = {
      {"one column printed for another", pairs, "PROJECT(R, b)", "PROJECT(R, a)", 1},
      {"the least string, below every constant", strings, "T", "SELECT(T, GTE(s, '0'))", 1},
      {"a string between two constants", strings, "SELECT(T, LT(s, ' '))", "SELECT(T, EQ(s, ''))",
       1},
      {"a never-empty table that refers to tables no query reads", reserved,
       "PROJECT(SELECT(Sailors, GT(rating, 5)), sid)", "PROJECT(Sailors, sid)", 3},
      {"a cycle of foreign keys", cycle, "SELECT(A, GT(x, 5))", "A", 2},
      {"no database of fewer rows than the tables never empty", five,
       "MINUS(A, SELECT(A, GT(x, 1)))", "A", 5},
      {"a long chain of tables never empty", chained(30), "SELECT(T0, GT(k, 1))", "T0", 30},
  };
  for (const Case& c : cases) {
    const Decision decision =
        decide(c.allowed, c.answer, c.reference, RowPolicy::SET, ColumnPolicy::POSITION);
    ASSERT_EQ(decision.kind, DecisionKind::WRONG) << c.what;
    EXPECT_EQ(decision.rows, c.rows) << c.what;
    EXPECT_TRUE(decision.certified) << c.what;
    EXPECT_TRUE(textsDiffer(c.answer, c.reference, decision.database, RowPolicy::SET,
                            ColumnPolicy::POSITION))
        << c.what;
    std::size_t line = 0;
    EXPECT_EQ(brokenConstraint(decision.database, c.allowed.constraints, line), "") << c.what;
  }
}

// The budget counts work: a search cut short is right up to the size it
// finished, the same on every machine; the time is a safety net that
// decides nothing.
TEST(DecideTest, ABudgetCutShortSaysTheSizeItFinished) {
  DecideOptions options;
  options.work = 0;
  EXPECT_EQ(decide(sailors(false), kEveryBoatOfAll, kEveryBoatOfReservers, RowPolicy::SET,
                   ColumnPolicy::POSITION, options)
                .kind,
            DecisionKind::UNDECIDED);
  options.work = DecideOptions{}.work;
  options.milliseconds = 0;
  EXPECT_EQ(decide(sailors(false), kEveryBoatOfAll, kEveryBoatOfReservers, RowPolicy::SET,
                   ColumnPolicy::POSITION, options)
                .kind,
            DecisionKind::UNDECIDED);
  // Boats never empty: the two forms agree; half the work the whole search
  // takes finishes some sizes and not the rest.
  options.milliseconds = DecideOptions{}.milliseconds;
  const Decision whole = decide(sailors(true), kEveryBoatOfAll, kEveryBoatOfReservers,
                                RowPolicy::SET, ColumnPolicy::POSITION, options);
  ASSERT_EQ(whole.kind, DecisionKind::UP_TO);
  EXPECT_FALSE(whole.cutShort);
  options.work = whole.steps / 2;
  const Decision cut = decide(sailors(true), kEveryBoatOfAll, kEveryBoatOfReservers, RowPolicy::SET,
                              ColumnPolicy::POSITION, options);
  ASSERT_EQ(cut.kind, DecisionKind::UP_TO);
  EXPECT_TRUE(cut.cutShort);
  EXPECT_LT(cut.rows, options.rows);
  EXPECT_GT(cut.triedBySize[cut.rows], 0U);
  const Decision again = decide(sailors(true), kEveryBoatOfAll, kEveryBoatOfReservers,
                                RowPolicy::SET, ColumnPolicy::POSITION, options);
  EXPECT_EQ(again.rows, cut.rows);
  EXPECT_EQ(again.tried, cut.tried);
  // An evaluation's time limit does not bound the decision's evaluations:
  // values do, on its small databases.
  DecideOptions noTime;
  noTime.limits.milliseconds = 0;
  const Decision decided = decide(sailors(false), kEveryBoatOfAll, kEveryBoatOfReservers,
                                  RowPolicy::SET, ColumnPolicy::POSITION, noTime);
  EXPECT_EQ(decided.kind, DecisionKind::WRONG);
  EXPECT_EQ(decided.rows, 1U);
}

TEST(ConstraintsTest, NamesTheFirstConstraintBroken) {
  const Constraints constraints = sailors(true).constraints;
  struct Case {
    const char* what;
    std::vector<std::vector<std::int32_t>> sailors;
    std::vector<std::vector<std::int32_t>> boats;
    std::vector<std::vector<std::int32_t>> reserves;
    std::string broken;
    std::size_t line;
  };
  const std::vector<Case> cases = {
      {"all kept", {{1}}, {{7}}, {{1, 7}}, "", 0},
      {"no boat", {{1}}, {}, {}, "table Boats is never empty, and has no rows", 5},
      {"a key twice", {{1}, {1}}, {{7}}, {}, "key Sailors(sid): two rows have 1", 1},
      {"a sailor unknown",
       {{1}},
       {{7}},
       {{2, 7}},
       "foreign key Reserves(sid) -> Sailors(sid): 2 is not in Sailors",
       3},
  };
  for (const Case& c : cases) {
    TableRegistry registry;
    registry.registerTable(tableOf("Sailors", {"sid"}, c.sailors));
    registry.registerTable(tableOf("Boats", {"bid"}, c.boats));
    registry.registerTable(tableOf("Reserves", {"sid", "bid"}, c.reserves));
    std::size_t line = 0;
    EXPECT_EQ(brokenConstraint(registry, constraints, line), c.broken) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
  }
}

// Every database the decision shows is a runnable input file: raeval run on
// it gives the answer's result, and with the reference's query the
// reference's, and the two differ.
TEST(DecideTest, CounterexamplesRunInRaeval) {
  const Sheet sheet = readSheet(
      "=== schema\n"
      "Emp(id int, name char(20), age int, dept char(8))\n"
      "Dept(code char(8), floor int)\n"
      "--- key Emp(id)\n"
      "--- foreign-key Emp(dept) -> Dept(code)\n"
      "=== instance seen visible\n"
      "Emp(id int, name char(20), age int, dept char(8))\n"
      "1, 'Ann', 34, 'Sales'\n"
      "2, 'Bob', 28, 'IT'\n\n"
      "Dept(code char(8), floor int)\n"
      "'IT', 3\n"
      "'Sales', 1\n"
      "=== exercise e\n"
      "--- reference PROJECT(SELECT(PRODUCT(Emp, Dept), AND(EQ(dept, code), GT(age, 30))), "
      "name, floor)\n",
      "emp");
  const std::vector<std::string> answers = {
      "PROJECT(SELECT(PRODUCT(Emp, Dept), AND(EQ(dept, code), AND(GT(age, 30), LT(age, 60)))), "
      "name, floor)",
      "PROJECT(SELECT(PRODUCT(Emp, Dept), AND(EQ(dept, code), GT(age, 29))), name, floor)",
      "PROJECT(SELECT(PRODUCT(Emp, Dept), AND(EQ(dept, code), NEQ(name, 'Bob'))), name, floor)",
      "PROJECT(SELECT(PRODUCT(Emp, Dept), AND(EQ(dept, code), GT(dept, 'IT'))), name, floor)",
  };
  const std::string& reference = sheet.exercises[0].references[0].query;
  for (const std::string& answer : answers) {
    const AnswerResult result = checkAnswer(sheet, sheet.exercises[0], answer);
    ASSERT_TRUE(result.decision && result.decision->kind == DecisionKind::WRONG) << answer;
    ASSERT_TRUE(result.decision->counterexample) << answer;
    const Counterexample& example = *result.decision->counterexample;
    EXPECT_TRUE(example.certified) << answer;
    const std::string answerResult = printedResult(Relation(example.answerResult));
    const std::string referenceResult = printedResult(Relation(example.referenceResult));
    EXPECT_NE(answerResult, referenceResult) << answer;
    const std::string tables = tablesText(example.tables);
    for (const auto& [query, expected] :
         {std::pair{answer, answerResult}, std::pair{reference, referenceResult}}) {
      StringOutput out;
      evaluateInput(query + "\n# its tables\n" + tables, out);
      EXPECT_TRUE(out.text().ends_with("\n\n" + expected)) << query << "\n" << out.text();
    }
  }
}

}  // namespace

// A sheet whose instances store T sorted: a UNION of two SELECTs of T (no
// PROJECT to sort them) gives the reference's rows as T is stored, and a
// row twice where T's rows come the other way round. The decision, asked
// for one row, is too small to show it with a database of its own.
std::string unsortedUnionSheet(const std::string& instances) {
  return "=== schema\nT(a int)\n--- key T(a)\n" + instances +
         "=== exercise e\n"
         "--- reference UNION(PROJECT(SELECT(T, GT(a, 1)), a), PROJECT(SELECT(T, LT(a, 4)), a))\n"
         "--- rows bag\n";
}
const char* const kSortedT = "T(a int)\n1\n2\n3\n4\n\n";
const char* const kUnsortedUnion = "UNION(SELECT(T, GT(a, 1)), SELECT(T, LT(a, 4)))";

CheckOptions oneRow() {
  CheckOptions options;
  options.decideOptions.rows = 1;
  return options;
}

// The instance with its rows in another order is a database the sheet
// allows: the answer is wrong on it, shown on the fewest of its rows, in
// that order, and no fewer rows tell it apart. Where the instance is hidden
// and its counterexamples are not shown, the decision says wrong and shows
// none of its rows.
TEST(DecideTest, AnInstanceInAnotherOrderShowsAnUnsortedMergeWrong) {
  const Sheet sheet =
      readSheet(unsortedUnionSheet(std::string("=== instance seen visible\n") + kSortedT), "t");
  const Exercise& exercise = sheet.exercises[0];
  const AnswerResult wrong = checkAnswer(sheet, exercise, kUnsortedUnion, oneRow());
  ASSERT_EQ(wrong.instances[0].verdict, Verdict::RIGHT);
  EXPECT_EQ(wrong.verdict, Verdict::WRONG_RESULT);
  ASSERT_TRUE(wrong.decision && wrong.decision->kind == DecisionKind::WRONG);
  ASSERT_TRUE(wrong.decision->counterexample);
  const Counterexample& example = *wrong.decision->counterexample;
  EXPECT_EQ(example.instance, "seen");
  EXPECT_TRUE(example.reordered);
  EXPECT_EQ(example.instanceRows, 4U);
  EXPECT_EQ(example.rows, 2U);
  EXPECT_TRUE(example.certified);
  // Two of T's rows, the greater first, as T's stored the other way round
  // are: raeval run on them gives a row twice.
  const Table& t = example.tables.at(0);
  ASSERT_EQ(t.rowCount(), 2U);
  const Rows rows = generalRows(Relation(t));
  EXPECT_TRUE(rowLess(rows[1], rows[0]));
  EXPECT_EQ(example.answerResult.rowCount(), 3U);
  StringOutput out;
  evaluateInput(std::string(kUnsortedUnion) + "\n\n" + tablesText(example.tables), out);
  EXPECT_TRUE(out.text().ends_with("\n\n" + printedResult(Relation(example.answerResult))))
      << out.text();

  // The same instance hidden, its rows never shown; a visible one of one
  // row, which no order tells.
  const Sheet hidden =
      readSheet(unsortedUnionSheet(std::string("=== instance seen visible\n") + "T(a int)\n2\n\n" +
                                   "=== instance kept hidden\n" + kSortedT),
                "t");
  const AnswerResult unseen = checkAnswer(hidden, hidden.exercises[0], kUnsortedUnion, oneRow());
  ASSERT_EQ(unseen.instances[1].verdict, Verdict::RIGHT);
  ASSERT_TRUE(unseen.decision && unseen.decision->kind == DecisionKind::WRONG);
  EXPECT_FALSE(unseen.decision->counterexample);
  EXPECT_TRUE(unseen.decision->rowsHidden);
  EXPECT_EQ(unseen.verdict, Verdict::WRONG_RESULT);
}

// What the instances in other orders leave as it was: an answer whose
// merges read sorted rows stays right, proved; one whose every operand is
// sorted is not run on them at all (the same work with the instances as
// without); one whose merges read unsorted rows and agrees in every order
// tried spends the work of those runs, and stays right.
TEST(DecideTest, InstancesInOtherOrdersCostOnlyWhereTheOrderCounts) {
  const Sheet sheet =
      readSheet(unsortedUnionSheet(std::string("=== instance seen visible\n") + kSortedT), "t");
  const Exercise& exercise = sheet.exercises[0];
  const AnswerResult sorted = checkAnswer(
      sheet, exercise, "UNION(PROJECT(SELECT(T, LT(a, 4)), a), PROJECT(SELECT(T, GT(a, 1)), a))",
      oneRow());
  EXPECT_EQ(sorted.verdict, Verdict::RIGHT);
  ASSERT_TRUE(sorted.decision);
  EXPECT_EQ(sorted.decision->kind, DecisionKind::PROVED);

  AllowedDatabases withInstances = allowedDatabases(sheet, exercise);
  ASSERT_EQ(withInstances.instances.size(), 1U);
  AllowedDatabases without = withInstances;
  without.instances.clear();
  DecideOptions options;
  options.rows = 1;
  const auto steps = [&](const AllowedDatabases& allowed, const std::string& query,
                         const std::string& reference, DecisionKind kind) {
    const Decision decision =
        decide(allowed, query, reference, RowPolicy::BAG, ColumnPolicy::POSITION, options);
    EXPECT_EQ(decision.kind, kind) << query;
    return decision.steps;
  };
  // MINUS leaves nothing proved; its operands are sorted.
  const std::string sortedMinus = "MINUS(PROJECT(T, a), PROJECT(SELECT(T, GT(a, 3)), a))";
  const std::string reference = "PROJECT(SELECT(T, LTE(a, 3)), a)";
  EXPECT_EQ(steps(withInstances, sortedMinus, reference, DecisionKind::UP_TO),
            steps(without, sortedMinus, reference, DecisionKind::UP_TO));
  EXPECT_GT(steps(withInstances, kUnsortedUnion, kUnsortedUnion, DecisionKind::UP_TO),
            steps(without, kUnsortedUnion, kUnsortedUnion, DecisionKind::UP_TO));
}
