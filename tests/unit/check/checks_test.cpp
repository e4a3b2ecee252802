// Conditions a table's rows obey ("--- check TABLE CONDITION"): read as a
// SELECT reads its condition, refused where they do not read, kept by every
// instance, and by every database the decision makes, which an oracle of
// its own (raeval itself, running the check as a SELECT on each table)
// holds it to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/decide/decide.h"
#include "check/run/run.h"
#include "check/sheet/constraints.h"
#include "check/sheet/sheet.h"
#include "check/sheet/sheet_schema.h"
#include "check/validate/sheet_validation.h"
#include "io/driver.h"
#include "io/output.h"
#include "model/value_view.h"
#include "random_queries.h"

namespace {

std::vector<Table> flightTables() {
  Table airport("Airport");
  airport.addAttribute(Attribute("code", 3));
  airport.addAttribute(Attribute("city", 20));
  Table flight("Flight");
  flight.addAttribute(Attribute("fno"));
  flight.addAttribute(Attribute("orig", 3));
  flight.addAttribute(Attribute("dest", 3));
  flight.addAttribute(Attribute("dist"));
  std::vector<Table> tables;
  tables.push_back(std::move(airport));
  tables.push_back(std::move(flight));
  return tables;
}

// The table as an input file holds it, written here: its header and each
// row, a string in quotes.
std::string writtenTable(const Table& table) {
  std::string text = table.name + "(";
  for (std::size_t c = 0; c < table.schema.size(); ++c) {
    const Attribute& column = table.schema[c];
    if (c > 0) text += ", ";
    text += column.name();
    text += column.isChar() ? " char(" + std::to_string(column.length()) + ")" : " int";
  }
  text += ")\n";
  std::vector<ValueView> views;
  table.rows().forEachDecoded(views, [&](const unsigned char*, const std::vector<ValueView>& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) text += ", ";
      if (row[c].isString) {
        text += '\'';
        text += row[c].text;
        text += '\'';
      } else {
        text += std::to_string(row[c].number);
      }
    }
    text += "\n";
  });
  return text;
}

// Whether raeval, given the table in an input file and the check's
// condition in a SELECT of it, keeps every row. Fails the test where raeval
// writes an error.
bool raevalKeepsEveryRow(const Table& table, const std::string& condition) {
  StringOutput out;
  evaluateInput("SELECT(" + table.name + ", " + condition + ")\n\n" + writtenTable(table), out);
  std::vector<std::string> lines;
  const std::string& text = out.text();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // The echo (the query, an empty line, the header, the rows), an empty
  // line, then the result: its header, its rows and an empty line.
  const std::size_t rows = table.rowCount();
  EXPECT_TRUE(!lines.empty() && !lines.back().starts_with("ERROR: ")) << text;
  return lines.size() == 2 * rows + 6;
}

// Every check of constraints that raeval finds broken on database.
std::vector<std::string> checksBroken(const TableRegistry& database,
                                      const Constraints& constraints) {
  std::vector<std::string> broken;
  for (const RowCheck& check : constraints.checks) {
    const Table* table = database.findTable(check.table);
    if (table != nullptr && !raevalKeepsEveryRow(*table, check.condition)) {
      broken.push_back(printedCheck(check) + " on\n" + writtenTable(*table));
    }
  }
  return broken;
}

TEST(ChecksTest, ReadAsASelectReadsItsCondition) {
  const std::vector<Table> tables = flightTables();
  const RowCheck check = readCheck("  Flight  NEQ(orig, dest) ", tables);
  EXPECT_EQ(check.table, "Flight");
  EXPECT_EQ(check.condition, "NEQ(orig, dest)");
  EXPECT_EQ(printedCheck(check), "Flight NEQ(orig, dest)");
  ASSERT_NE(check.read, nullptr);
  EXPECT_TRUE(check.read->evaluate(Row{Value(1), Value("LHR"), Value("CDG"), Value(214)}));
  EXPECT_FALSE(check.read->evaluate(Row{Value(1), Value("LHR"), Value("LHR"), Value(214)}));
  EXPECT_EQ(check.tree.kind, ConditionKind::NEQ);

  struct Refused {
    const char* text;
    const char* message;
  };
  const std::vector<Refused> refused = {
      {"Flight", "expected TABLE CONDITION, found \"Flight\""},
      {"Gate EQ(a, 1)", "no table Gate in the schema"},
      {"Flight NEQ(orig, dst)", "the condition does not read: Construct error: scheme mismatch"},
      {"Flight XOR(orig, dest)", "the condition does not read: Construct error: invalid token"},
      {"Flight NEQ(orig, dest) GT(dist, 0)", "text after the condition: \"GT(dist, 0)\""},
      {"Airport NEQ(code, ')')",
       "the parentheses of \"NEQ(code, ')')\" do not balance (quotes do not keep them apart, as "
       "in a SELECT)"},
      {"Flight NEQ(orig, dest",
       "the parentheses of \"NEQ(orig, dest\" do not balance (quotes do "
       "not keep them apart, as in a SELECT)"},
      {"Flight GT(dist, '0')",
       "GT(dist, '0') compares an int with a string, which holds for no row"},
      {"Flight AND(NEQ(orig, 1), GT(dist, 0))",
       "NEQ(orig, 1) compares an int with a string, which holds for every row"},
  };
  for (const Refused& c : refused) {
    try {
      readCheck(c.text, tables);
      ADD_FAILURE() << c.text << " was read";
    } catch (const SchemaError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.text;
    }
  }
}

// A table whose rows break a check is named with the row that breaks it,
// and where the row stands; rows taken from a table that keeps it keep it.
TEST(ChecksTest, ARowThatBreaksACheckIsNamed) {
  const std::vector<Table> tables = flightTables();
  Constraints constraints;
  constraints.checks = {readCheck("Flight NEQ(orig, dest)", tables),
                        readCheck("Flight GT(dist, 0)", tables)};
  constraints.checks[0].line = 7;
  constraints.checks[1].line = 8;
  Table flight = tables[1].withoutRows();
  flight.addRow(Row{Value(1), Value("LHR"), Value("CDG"), Value(214)});
  flight.addRow(Row{Value(2), Value("CDG"), Value("LHR"), Value(0)});
  flight.addRow(Row{Value(3), Value("CDG"), Value("CDG"), Value(5)});
  TableRegistry registry;
  registry.registerTable(Table(flight));
  std::size_t line = 0;
  std::optional<BrokenRow> where;
  EXPECT_EQ(brokenConstraint(registry, constraints, line, &where),
            "check Flight NEQ(orig, dest): the row 3,'CDG','CDG',5 does not obey it");
  EXPECT_EQ(line, 7U);
  ASSERT_TRUE(where);
  EXPECT_EQ(where->table, "Flight");
  EXPECT_EQ(where->row, 2U);
  // raeval's own reading of the check, the other tests' oracle, agrees.
  EXPECT_FALSE(raevalKeepsEveryRow(flight, "NEQ(orig, dest)"));
  EXPECT_TRUE(raevalKeepsEveryRow(flight, "OR(LT(fno, 3), GT(dist, 4))"));
  constraints.checks.erase(constraints.checks.begin());
  EXPECT_EQ(brokenConstraint(registry, constraints, line, &where),
            "check Flight GT(dist, 0): the row 2,'CDG','LHR',0 does not obey it");
  EXPECT_EQ(where->row, 1U);
}

// A sensible extra condition that the sheet's checks make true on every
// database costs nothing: right, proved; and without the check, a flight
// from an airport to itself shows it wrong.
TEST(ChecksTest, AConditionTheChecksMakeTrueIsRight) {
  AllowedDatabases allowed;
  allowed.tables = flightTables();
  const char* const answer = "PROJECT(SELECT(Flight, NEQ(orig, dest)), fno)";
  const char* const reference = "PROJECT(Flight, fno)";
  const Decision unchecked =
      decide(allowed, answer, reference, RowPolicy::SET, ColumnPolicy::POSITION);
  EXPECT_EQ(unchecked.kind, DecisionKind::WRONG);
  allowed.constraints.checks = {readCheck("Flight NEQ(orig, dest)", allowed.tables)};
  const Decision checked =
      decide(allowed, answer, reference, RowPolicy::SET, ColumnPolicy::POSITION);
  EXPECT_EQ(checked.kind, DecisionKind::PROVED);
}

// A check's constants join the values a search tries: with a = 4 ruled
// out, a = 5 still shows a row between 3 and 10 (none, with the check's
// constant left out: the one value the gap would take is 4).
TEST(ChecksTest, TheConstantsOfAChecksJoinTheValuesTried) {
  AllowedDatabases allowed;
  Table t("T");
  t.addAttribute(Attribute("a"));
  allowed.tables.push_back(std::move(t));
  allowed.constraints.checks = {readCheck("T NEQ(a, 4)", allowed.tables)};
  const Decision decision =
      decide(allowed, "SELECT(T, AND(GT(a, 3), LT(a, 10)))", "SELECT(T, AND(GT(a, 3), LT(a, 3)))",
             RowPolicy::SET, ColumnPolicy::POSITION);
  ASSERT_EQ(decision.kind, DecisionKind::WRONG);
  EXPECT_EQ(decision.rows, 1U);
  EXPECT_TRUE(decision.certified);
  EXPECT_EQ(writtenTable(*decision.database.findTable("T")), "T(a int)\n5\n");
}

// Every database the decision tries keeps every check, as raeval itself
// runs each: on the bundled flights sheet, its references and the audit's
// mutants of them against each; and on random checks of random sheets.
TEST(ChecksTest, NoDatabaseTheDecisionMakesBreaksACheck) {
  std::size_t visited = 0;
  const auto decideWatched = [&](const AllowedDatabases& allowed, const std::string& answer,
                                 const std::string& reference, RowPolicy rows) {
    DecideOptions options;
    options.rows = 4;
    options.work = 50'000;
    options.visited = [&](const TableRegistry& database) {
      ++visited;
      const std::vector<std::string> broken = checksBroken(database, allowed.constraints);
      EXPECT_TRUE(broken.empty()) << answer << " against " << reference << ": "
                                  << (broken.empty() ? "" : broken.front());
    };
    return decide(allowed, answer, reference, rows, ColumnPolicy::POSITION, options);
  };

  const std::string path = std::string(RAEVAL_SHEETS_DIR) + "/flights.sheet";
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const Sheet sheet = readSheet(text, path);
  validateSheet(sheet);
  ASSERT_EQ(sheet.constraints.checks.size(), 3U);
  for (const Exercise& exercise : sheet.exercises) {
    const AllowedDatabases allowed = allowedDatabases(sheet, exercise);
    const std::string& reference = exercise.references.front().query;
    const Instance& first = sheet.instances[exercise.instances.front()];
    std::vector<Mutant> mutants = mutantsOf(reference, first.registry);
    mutants.resize(std::min<std::size_t>(mutants.size(), 8));
    decideWatched(allowed, reference, reference, exercise.rows);
    for (const Mutant& mutant : mutants)
      decideWatched(allowed, mutant.query, reference, exercise.rows);
  }
  const std::size_t onFlights = visited;
  EXPECT_GT(onFlights, 100U);

  RandomQueries random(46);
  const TableRegistry sample = random.pairTables();
  AllowedDatabases pairs;
  for (const char* name : {"A", "B"}) pairs.tables.push_back(sample.findTable(name)->withoutRows());
  const std::vector<std::string> constants = {"0", "1", "2", "3", "4"};
  for (int round = 0; round < 150; ++round) {
    AllowedDatabases allowed = pairs;
    allowed.constraints.checks = {
        readCheck("A " + random.condition({"a", "b"}, constants, 2), allowed.tables),
        readCheck("B " + random.condition({"b", "c"}, constants, 1), allowed.tables)};
    if (random.below(2) == 0) allowed.constraints.keys.push_back({{"A", {"a"}}, 1});
    if (random.below(2) == 0) allowed.constraints.nonEmpty.push_back({"B", 2});
    decideWatched(allowed, random.pairQuery(), random.pairQuery(),
                  static_cast<RowPolicy>(random.below(3)));
  }
  EXPECT_GT(visited - onFlights, 3000U);
  std::printf("databases tried: %zu on flights, %zu on random checks\n", onFlights,
              visited - onFlights);
}

}  // namespace
