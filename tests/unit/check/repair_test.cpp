// Repairs of wrong answers: the kind and place of the repair a student's
// usual mistakes get on the bundled sheets, and every repair of a sample of
// the audit's mutants held against the decision asked again and against
// every instance of its exercise.
#include "check/hints/repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/decide/prepared_exercise.h"
#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "random_queries.h"

namespace {

// Flights and their bookings, and gates whose codes are texts of digits.
const char* const kFlights = R"(=== schema
Flight(fno int, orig char(3), dest char(3), dist int)
Booking(fno int, name char(20))
Gate(code char(4), fno int)
=== instance seen visible
Flight(fno int, orig char(3), dest char(3), dist int)
1, 'JFK', 'LAX', 2475
2, 'LAX', 'SFO', 337
3, 'SFO', 'JFK', 2586

Booking(fno int, name char(20))
1, 'Ann'
2, 'Bob'
3, 'Cid'

Gate(code char(4), fno int)
'12', 1
'7', 2
=== exercise long
--- reference PROJECT(SELECT(Flight, GT(dist, 1000)), orig, dest)
=== exercise to-lax
--- reference PROJECT(SELECT(PRODUCT(Flight, RENAME(Booking, B(bfno, name))), AND(EQ(fno, bfno), EQ(dest, 'LAX'))), name)
=== exercise to-lax-renamed
--- reference PROJECT(SELECT(PRODUCT(RENAME(Flight, F(ffno, orig, dest, dist)), Booking), AND(EQ(ffno, fno), EQ(dest, 'LAX'))), name)
=== exercise gate
--- reference PROJECT(SELECT(Gate, EQ(code, '12')), fno)
)";

// A bundled sheet by name, or "flights" above.
const Sheet& bundled(const std::string& name) {
  static std::map<std::string, Sheet> sheets;
  const auto found = sheets.find(name);
  if (found != sheets.end()) return found->second;
  if (name == "flights") return sheets.emplace(name, readSheet(kFlights, name)).first->second;
  const std::string path = std::string(RAEVAL_SHEETS_DIR) + "/" + name + ".sheet";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return sheets.emplace(name, readSheet(text.str(), path)).first->second;
}

const Exercise& exerciseOf(const Sheet& sheet, const std::string& id) {
  return *std::find_if(sheet.exercises.begin(), sheet.exercises.end(),
                       [&](const Exercise& exercise) { return exercise.id == id; });
}

// No clock: a repair depends on the work counted alone, never on how
// loaded the machine that runs the test is (the checker marks an answer
// the clock stops out of time instead).
constexpr std::uint32_t kNoClock = std::numeric_limits<std::uint32_t>::max();

Limits clocklessLimits() {
  Limits limits;
  limits.milliseconds = kNoClock;
  return limits;
}

DecideOptions clocklessDecision() {
  DecideOptions options;
  options.milliseconds = kNoClock;
  options.limits = clocklessLimits();
  return options;
}

// The repair of answer to the exercise's first reference, given the
// instances that show it wrong and its own decision, as the checker gives
// them.
std::optional<Repair> repairFor(const Sheet& sheet, const Exercise& exercise,
                                const std::string& answer, RepairOptions options = {}) {
  options.decide.milliseconds = kNoClock;
  options.decide.limits.milliseconds = kNoClock;
  const PreparedExercise prepared(sheet, exercise, clocklessLimits(), options.decide);
  const std::optional<TreeQuery> tree = readTreeQuery(answer, prepared.headers());
  if (!tree) return std::nullopt;
  const std::string& reference = exercise.references.front().query;
  std::vector<bool> wrong;
  for (const std::size_t index : exercise.instances) {
    const TableRegistry& instance = sheet.instances[index].registry;
    wrong.push_back(textsDiffer(answer, reference, instance, exercise.rows, exercise.columns));
  }
  options.witnesses = repairWitnesses(prepared, 0, wrong);
  const Decision decided = decide(prepared.allowed(), *tree, *prepared.reference(0), exercise.rows,
                                  exercise.columns, options.decide);
  return repairOf(prepared.allowed(), *tree, answer, decided, *prepared.reference(0), exercise.rows,
                  exercise.columns, options);
}

// Whether the repair is right: the decision asked again calls it so, and
// every instance of the exercise gives the reference's result; and it
// changes nothing of the answer outside its place.
void expectRight(const Sheet& sheet, const Exercise& exercise, const std::string& answer,
                 const Repair& repair) {
  const std::string& reference = exercise.references.front().query;
  const Decision again = decide(allowedDatabases(sheet, exercise), repair.query, reference,
                                exercise.rows, exercise.columns, clocklessDecision());
  EXPECT_TRUE(again.kind == DecisionKind::PROVED || again.kind == DecisionKind::UP_TO)
      << answer << " -> " << repair.query;
  for (const std::size_t index : exercise.instances) {
    const TableRegistry& instance = sheet.instances[index].registry;
    EXPECT_EQ(runQuery(repair.query, instance, clocklessLimits()).kind, OutcomeKind::RESULT);
    EXPECT_FALSE(textsDiffer(repair.query, reference, instance, exercise.rows, exercise.columns))
        << answer << " -> " << repair.query << " on " << sheet.instances[index].name;
  }
  ASSERT_FALSE(repair.place.empty());
  ASSERT_LE(repair.place.last, answer.size());
  const std::size_t before = repair.place.first - 1;
  const std::size_t after = answer.size() - repair.place.last;
  ASSERT_GE(repair.query.size(), before + after);
  EXPECT_EQ(repair.query.substr(0, before), answer.substr(0, before));
  EXPECT_EQ(repair.query.substr(repair.query.size() - after), answer.substr(repair.place.last));
}

struct Case {
  const char* sheet;
  const char* exercise;
  const char* answer;
  // The repair's kind, and a text of the answer that holds its place.
  const char* kind;
  const char* within;
};

// A student's usual mistakes: each gets a repair of its kind, placed at the
// mistake.
TEST(RepairTest, UsualMistakesGetTheirKindAndPlace) {
  const std::vector<Case> cases = {
      {"sailors", "young-and-good",
       "PROJECT(SELECT(Sailors, AND(LT(age, 39), GTE(rating, 8))), sname, age)",
       "a comparison's boundary", "LT(age, 39)"},
      // Two edits of one kind: its sentence said once.
      {"sailors", "young-and-good",
       "PROJECT(SELECT(Sailors, AND(LT(age, 39), GT(rating, 8))), sname, age)",
       "a comparison's boundary", "LT(age, 39), GT(rating, 8)"},
      {"sailors", "red-boats",
       "PROJECT(SELECT(PRODUCT(PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day))), Boats), "
       "AND(AND(EQ(sid, sid), EQ(rbid, bid)), EQ(color, 'red'))), sname)",
       "sid is compared with itself, which holds for every row: a link compares an attribute of "
       "one table with one of the other",
       "EQ(sid, sid)"},
      // An attribute compared with itself where both tables have it: the
      // later one renamed, as the reference does or with a name of its own.
      {"flights", "to-lax",
       "PROJECT(SELECT(PRODUCT(Flight, Booking), AND(EQ(fno, fno), EQ(dest, 'LAX'))), name)",
       "fno is compared with itself, which holds for every row: a link compares an attribute of "
       "one table with one of the other",
       "Booking), AND(EQ(fno, fno)"},
      {"flights", "to-lax-renamed",
       "PROJECT(SELECT(PRODUCT(Flight, Booking), AND(EQ(fno, fno), EQ(dest, 'LAX'))), name)",
       "fno is compared with itself, which holds for every row: a link compares an attribute of "
       "one table with one of the other",
       "Booking), AND(EQ(fno, fno)"},
      {"flights", "long", "PROJECT(SELECT(Flight, GT(dist, '1000')), orig, dest)",
       "'1000' is in quotes, so it is a text, not a number", "'1000'"},
      {"flights", "gate", "PROJECT(SELECT(Gate, EQ(code, 12)), fno)",
       "12 has no quotes, so it is a number, not a text", "12"},
      {"flights", "long", "PROJECT(SELECT(Flight, GT(dist, 1000)), dest, orig)",
       "dest and orig are the wrong way round", "dest, orig"},
      {"sailors", "bookings", "RENAME(SELECT(Reserves, GT(bid, 102)), Bookings(boat, sailor, day))",
       "boat and sailor are the wrong way round", "boat, sailor"},
      {"sailors", "red-boats",
       "PROJECT(SELECT(PRODUCT(PRODUCT(Sailors, RENAME(Boats, R(rsid, rbid, day))), Boats), "
       "AND(AND(EQ(sid, rsid), EQ(rbid, bid)), EQ(color, 'red'))), sname)",
       "Boats is not the table to read here", "Boats, R"},
      {"university", "idle", "MINUS(PROJECT(Enrolled, sid), PROJECT(Enrolled, sid))",
       "Enrolled is not the table to read here", "Enrolled, sid), "},
      {"employees", "over-thirty",
       "UNION(PROJECT(SELECT(Emp, GT(age, 30)), name, dept), PROJECT(Emp, name, dept))",
       "a UNION too many",
       "UNION(PROJECT(SELECT(Emp, GT(age, 30)), name, dept), PROJECT(Emp, name, dept))"},
      {"sailors", "never-red", "PROJECT(Sailors, sid)", "a MINUS is missing",
       "PROJECT(Sailors, sid)"},
      // A change inside one that puts the answer inside more: both made.
      {"sailors", "never-red", "PROJECT(Reserves, sid)",
       "a MINUS is missing; Reserves is not the table to read here", "PROJECT(Reserves, sid)"},
      {"university", "databases",
       "PROJECT(SELECT(PRODUCT(PRODUCT(Students, RENAME(Enrolled, E(esid, ecid, grade))), "
       "Courses), AND(EQ(year, esid), EQ(title, 'Databases'))), name)",
       "the link between Enrolled and Courses is missing; a link between two tables that "
       "compares the wrong attributes",
       "AND(EQ(year, esid), EQ(title, 'Databases'))"},
      // A text where a number is asked for: the reference's number.
      {"university", "first-years", "PROJECT(SELECT(Students, EQ(year, '0')), name)",
       "a constant that is not the one asked for", "'0'"},
      {"sailors", "red-boats",
       "PROJECT(SELECT(PRODUCT(PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day))), Boats), "
       "AND(EQ(sid, rsid), EQ(color, 'red'))), sname)",
       "the link between Reserves and Boats is missing", "AND(EQ(sid, rsid), EQ(color, 'red'))"},
      {"sailors", "red-boats",
       "PROJECT(SELECT(PRODUCT(PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day))), Boats), "
       "AND(AND(EQ(sid, rsid), EQ(rbid, bid)), EQ(color, 'Red'))), sname)",
       "a constant that is not the one asked for", "'Red'"},
      {"sailors", "never-red",
       "MINUS(PROJECT(SELECT(PRODUCT(Reserves, RENAME(Boats, B(b, bname, color))), "
       "AND(EQ(bid, b), EQ(color, 'red'))), sid), PROJECT(Sailors, sid))",
       "MINUS takes rows the other way round",
       "PROJECT(SELECT(PRODUCT(Reserves, RENAME(Boats, B(b, bname, color))), "
       "AND(EQ(bid, b), EQ(color, 'red'))), sid), PROJECT(Sailors, sid)"},
      {"sailors", "red-or-green",
       "PROJECT(SELECT(PRODUCT(Reserves, RENAME(Boats, B(b, bname, color))), AND(EQ(bid, b), "
       "AND(EQ(color, 'red'), EQ(color, 'green')))), sid)",
       "AND and OR mixed up", "AND(EQ(color, 'red'), EQ(color, 'green'))"},
      {"employees", "over-thirty", "PROJECT(SELECT(Emp, GT(age, 30)), name)",
       "the attributes a PROJECT keeps are not the ones asked for",
       "PROJECT(SELECT(Emp, GT(age, 30)), name)"},
      {"employees", "floors", "PROJECT(PRODUCT(Emp, Dept), name, floor)",
       "the link between Emp and Dept is missing", "PRODUCT(Emp, Dept)"},
      {"university", "idle", "MINUS(PROJECT(Enrolled, sid), PROJECT(Students, sid))",
       "MINUS takes rows the other way round", "PROJECT(Enrolled, sid), PROJECT(Students, sid)"},
  };
  for (const Case& c : cases) {
    const Sheet& sheet = bundled(c.sheet);
    const Exercise& exercise = exerciseOf(sheet, c.exercise);
    const std::optional<Repair> repair = repairFor(sheet, exercise, c.answer);
    ASSERT_TRUE(repair.has_value()) << c.answer;
    EXPECT_EQ(repair->kind, c.kind) << c.answer << " -> " << repair->query;
    const std::string answer = c.answer;
    const std::size_t at = answer.find(c.within);
    ASSERT_NE(at, std::string::npos) << c.within;
    EXPECT_GE(repair->place.first, at + 1) << c.answer << " -> " << repair->query;
    EXPECT_LE(repair->place.last, at + std::string(c.within).size())
        << c.answer << " -> " << repair->query;
    expectRight(sheet, exercise, answer, *repair);
  }
}

// A MINUS of sorted operands, whose visible instance holds T's rows out of
// order.
const char* const kUnsortedSheet =
    "=== schema\nT(x int)\nU(x int)\n"
    "=== instance seen visible\nT(x int)\n3\n1\n2\n\nU(x int)\n2\n"
    "=== exercise e\n--- reference MINUS(PROJECT(T, x), PROJECT(U, x))\n";

// MINUS on an operand whose rows come unsorted: the repair sorts it with a
// PROJECT, and says why.
TEST(RepairTest, AnUnsortedMergeGetsItsProject) {
  const Sheet sheet = readSheet(kUnsortedSheet, "unsorted");
  const std::string answer = "MINUS(T, PROJECT(U, x))";
  const std::optional<Repair> repair = repairFor(sheet, sheet.exercises.front(), answer);
  ASSERT_TRUE(repair.has_value());
  EXPECT_EQ(repair->kind,
            "MINUS reads rows that are not sorted: it is a set difference only on sorted operands");
  EXPECT_EQ(repair->query, "MINUS(PROJECT(T, x), PROJECT(U, x))");
  EXPECT_EQ(repair->place.first, 7U);
  EXPECT_EQ(repair->place.last, 7U);
  expectRight(sheet, sheet.exercises.front(), answer, *repair);
}

// The search's work is counted: where its runs or its decisions have spent
// theirs, it ends without the repair it would find.
TEST(RepairTest, ASearchEndsWhereItsWorkIsSpent) {
  const Sheet sheet = readSheet(kUnsortedSheet, "unsorted");
  const std::string answer = "MINUS(T, PROJECT(U, x))";
  RepairOptions options;
  ASSERT_TRUE(repairFor(sheet, sheet.exercises.front(), answer, options).has_value());
  RepairOptions fewRuns;
  fewRuns.work = 20;
  EXPECT_FALSE(repairFor(sheet, sheet.exercises.front(), answer, fewRuns).has_value());
  RepairOptions oneDecision;
  oneDecision.decideWork = 1;
  EXPECT_FALSE(repairFor(sheet, sheet.exercises.front(), answer, oneDecision).has_value());
}

// A right answer has nothing to repair.
TEST(RepairTest, ARightAnswerHasNoRepair) {
  const Sheet& sheet = bundled("sailors");
  const Exercise& exercise = exerciseOf(sheet, "young-and-good");
  EXPECT_FALSE(repairFor(sheet, exercise,
                         "PROJECT(SELECT(Sailors, AND(LTE(age, 39), GTE(rating, 8))), sname, age)")
                   .has_value());
}

// Every repair found for a sample of the audit's mutants of each bundled
// reference is right; the same answers asked in the other order get the
// same repairs.
TEST(RepairTest, EveryRepairOfTheMutantsIsRight) {
  struct Asked {
    const Sheet* sheet;
    const Exercise* exercise;
    std::string answer;
  };
  std::vector<Asked> asked;
  for (const char* name : {"employees", "sailors", "university"}) {
    const Sheet& sheet = bundled(name);
    for (const Exercise& exercise : sheet.exercises) {
      const TableRegistry& tables = sheet.instances[exercise.instances.front()].registry;
      const std::vector<Mutant> mutants = mutantsOf(exercise.references.front().query, tables);
      for (std::size_t i = 0; i < mutants.size(); i += 8) {
        asked.push_back({&sheet, &exercise, mutants[i].query});
      }
    }
  }
  std::vector<std::optional<Repair>> forwards;
  for (const Asked& a : asked) {
    forwards.push_back(repairFor(*a.sheet, *a.exercise, a.answer));
    if (forwards.back()) {
      expectRight(*a.sheet, *a.exercise, a.answer, *forwards.back());
    }
  }
  for (std::size_t i = asked.size(); i-- > 0;) {
    const std::optional<Repair> again =
        repairFor(*asked[i].sheet, *asked[i].exercise, asked[i].answer);
    ASSERT_EQ(again.has_value(), forwards[i].has_value()) << asked[i].answer;
    if (again) {
      EXPECT_EQ(again->query, forwards[i]->query);
    }
  }
}

}  // namespace
