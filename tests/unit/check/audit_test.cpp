// The audit: the mutants made of a query, and which of them a sheet's
// instances catch.
#include "check/audit/audit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/edits/edit_kind.h"
#include "check/sheet/sheet.h"

namespace {

// Each mutant's kind and change, as the audit's report names them, and its
// query: "kind change: query".
std::vector<std::string> mutantLines(std::string_view query, const TableRegistry& tables,
                                     std::span<const Table> sheetTables = {}) {
  // Lines are collected in the order mutantsOf returns them, and each expected vector below is
  // compared in that order, so a change in the order the mutants are made fails these tests even
  // when the set of mutants is the same.
  std::vector<std::string> made;
  for (const Mutant& mutant : mutantsOf(query, tables, sheetTables)) {
    made.push_back(std::string(editKindName(mutant.kind)) + " " + mutant.change + ": " +
                   mutant.query);
    // Every mutant must carry a range whose first is at least 1 and not past its last; checking it
    // here tests that rule on each mutant of every case below.
    EXPECT_GE(mutant.first, 1U) << mutant.query;
    EXPECT_LE(mutant.first, mutant.last) << mutant.query;
  }
  return made;
}

TEST(AuditTest, MakesTheUsualMistakesAtThePlacesTheEngineRead) {
  // One visible instance holds T, A and B, and only its registry is used; no schema tables are
  // passed, and none of the expected lines below is a table-swapped mutant.
  const Sheet tables = readSheet(
      "=== instance i visible\nT(x int, y int)\n1, 1\n2, 3\n\nA(a int)\n1\n2\n\nB(b int)\n2\n"
      "=== exercise e\n--- reference T\n",
      "tables");
  struct Case {
    const char* query;
    std::vector<std::string> mutants;  // "kind change: query"
  };
  // The expected mutants follow from T's two columns: PROJECT(SELECT(...), x) gets only "with y
  // too", while PROJECT(T, y, x), which already lists both, gets each column removed and the pair
  // swapped instead. For union(A, A), dropping either operand gives A, and only one
  // operand-dropped line is expected, with no swap.
  const std::vector<Case> cases = {
      {"PROJECT(SELECT(T, GT(x, 1)), x)",
       {"project-dropped PROJECT left out: SELECT(T, GT(x, 1))",
        "project-list PROJECT with y too: PROJECT(SELECT(T, GT(x, 1)), x, y)",
        "boundary GT -> GTE: PROJECT(SELECT(T, GTE(x, 1)), x)",
        "not-added NOT added: PROJECT(SELECT(T, NOT(GT(x, 1))), x)",
        "attribute x -> y: PROJECT(SELECT(T, GT(y, 1)), x)",
        "quotes-added 1 quoted: PROJECT(SELECT(T, GT(x, '1')), x)"}},
      {"PROJECT(T, y, x)",
       {"project-dropped PROJECT left out: T", "project-list PROJECT without y: PROJECT(T, x)",
        "project-list PROJECT without x: PROJECT(T, y)",
        "columns-swapped PROJECT's y and x swapped: PROJECT(T, x, y)"}},
      {"MINUS(A, RENAME(B, B(a)))",
       {"minus-swapped MINUS operands swapped: MINUS(RENAME(B, B(a)), A)",
        "union-minus MINUS -> UNION: UNION(A, RENAME(B, B(a)))",
        "operand-dropped MINUS's second operand dropped: A",
        "operand-dropped MINUS's first operand dropped: RENAME(B, B(a))"}},
      {"union(A, A)",
       {"union-minus UNION -> MINUS: MINUS(A, A)",
        "operand-dropped UNION's second operand dropped: A"}},
      {"SELECT(PRODUCT(A, B), EQ(a, b))",
       {"comparison EQ -> NEQ: SELECT(PRODUCT(A, B), NEQ(a, b))",
        "link-dropped join condition dropped: PRODUCT(A, B)",
        "not-added NOT added: SELECT(PRODUCT(A, B), NOT(EQ(a, b)))"}},
      {"SELECT(PRODUCT(A, B), AND(EQ(a, b), not(lt(a, 2))))",
       {"and-or AND -> OR: SELECT(PRODUCT(A, B), OR(EQ(a, b), not(lt(a, 2))))",
        "link-dropped join condition dropped: SELECT(PRODUCT(A, B), not(lt(a, 2)))",
        "condition-dropped AND operand dropped: SELECT(PRODUCT(A, B), EQ(a, b))",
        "not-added NOT added: SELECT(PRODUCT(A, B), NOT(AND(EQ(a, b), not(lt(a, 2)))))",
        "comparison EQ -> NEQ: SELECT(PRODUCT(A, B), AND(NEQ(a, b), not(lt(a, 2))))",
        "not-added NOT added: SELECT(PRODUCT(A, B), AND(NOT(EQ(a, b)), not(lt(a, 2))))",
        "not-removed NOT removed: SELECT(PRODUCT(A, B), AND(EQ(a, b), lt(a, 2)))",
        "boundary LT -> LTE: SELECT(PRODUCT(A, B), AND(EQ(a, b), not(LTE(a, 2))))",
        "not-added NOT added: SELECT(PRODUCT(A, B), AND(EQ(a, b), not(NOT(lt(a, 2)))))",
        "quotes-added 2 quoted: SELECT(PRODUCT(A, B), AND(EQ(a, b), not(lt(a, '2'))))"}},
      // A query that does not run has no mutants.
      {"SELECT(T, GT(z, 1))", {}},
  };
  // The query text is the message on failure, so a mismatch names the case it came from.
  for (const Case& c : cases) {
    EXPECT_EQ(mutantLines(c.query, tables.instances[0].registry), c.mutants) << c.query;
  }
}

// Flights, and charters with the same columns: the mistakes students make
// in a UNION, a join and a selection, each made where it fits.
const char* const kFlights = R"(=== schema
Airport(code char(3), city char(20))
Flight(fno int, orig char(3), dest char(3), dist int)
Charter(fno int, orig char(3), dest char(3), dist int)
Booking(fno int, name char(20))
=== instance seen visible
Airport(code char(3), city char(20))
'JFK', 'New York'
'LAX', 'Los Angeles'
'SFO', 'San Francisco'

Flight(fno int, orig char(3), dest char(3), dist int)
1, 'JFK', 'LAX', 2475
2, 'LAX', 'SFO', 337

Charter(fno int, orig char(3), dest char(3), dist int)
7, 'JFK', 'SFO', 2586
8, 'LAX', 'SFO', 337

Booking(fno int, name char(20))
1, 'Ann'
2, 'Bob'
=== exercise served
--- reference UNION(PROJECT(Flight, orig), PROJECT(Flight, dest))
=== exercise long
--- reference PROJECT(SELECT(Flight, GT(dist, 1000)), orig, dest)
=== exercise passengers
--- reference PROJECT(SELECT(PRODUCT(Flight, RENAME(Booking, B(bfno, name))), AND(EQ(fno, bfno), EQ(dest, 'SFO'))), name)
)";

// Passing sheet.schema as the sheet tables lets Flight be swapped for Charter, which has the same
// columns; project-list adds each Flight column not yet listed, in schema order (for orig: fno,
// dest, dist).
TEST(AuditTest, MakesTheMistakesStudentsMake) {
  const Sheet sheet = readSheet(kFlights, "flights");
  const TableRegistry& tables = sheet.instances[0].registry;
  const std::span<const Table> sheetTables = sheet.schema;
  EXPECT_EQ(mutantLines(sheet.exercises[0].references[0].query, tables, sheetTables),
            (std::vector<std::string>{
                "union-minus UNION -> MINUS: MINUS(PROJECT(Flight, orig), PROJECT(Flight, dest))",
                "operand-dropped UNION's second operand dropped: PROJECT(Flight, orig)",
                "operand-dropped UNION's first operand dropped: PROJECT(Flight, dest)",
                "project-dropped PROJECT left out: UNION(Flight, PROJECT(Flight, dest))",
                "project-list PROJECT with fno too: UNION(PROJECT(Flight, orig, fno), "
                "PROJECT(Flight, dest))",
                "project-list PROJECT with dest too: UNION(PROJECT(Flight, orig, dest), "
                "PROJECT(Flight, dest))",
                "project-list PROJECT with dist too: UNION(PROJECT(Flight, orig, dist), "
                "PROJECT(Flight, dest))",
                "table-swapped table Flight -> Charter: UNION(PROJECT(Charter, orig), "
                "PROJECT(Flight, dest))",
                "project-dropped PROJECT left out: UNION(PROJECT(Flight, orig), Flight)",
                "project-list PROJECT with fno too: UNION(PROJECT(Flight, orig), "
                "PROJECT(Flight, dest, fno))",
                "project-list PROJECT with orig too: UNION(PROJECT(Flight, orig), "
                "PROJECT(Flight, dest, orig))",
                "project-list PROJECT with dist too: UNION(PROJECT(Flight, orig), "
                "PROJECT(Flight, dest, dist))",
                "table-swapped table Flight -> Charter: UNION(PROJECT(Flight, orig), "
                "PROJECT(Charter, dest))",
            }));
  // Flight's other int column is fno, and the one attribute mutant here replaces dist with fno;
  // the char columns orig and dest are not offered as replacements.
  EXPECT_EQ(mutantLines(sheet.exercises[1].references[0].query, tables, sheetTables),
            (std::vector<std::string>{
                "project-dropped PROJECT left out: SELECT(Flight, GT(dist, 1000))",
                "project-list PROJECT without orig: PROJECT(SELECT(Flight, GT(dist, 1000)), dest)",
                "project-list PROJECT without dest: PROJECT(SELECT(Flight, GT(dist, 1000)), orig)",
                "project-list PROJECT with fno too: PROJECT(SELECT(Flight, GT(dist, 1000)), orig, "
                "dest, fno)",
                "project-list PROJECT with dist too: PROJECT(SELECT(Flight, GT(dist, 1000)), orig, "
                "dest, dist)",
                "columns-swapped PROJECT's orig and dest swapped: PROJECT(SELECT(Flight, GT(dist, "
                "1000)), dest, orig)",
                "boundary GT -> GTE: PROJECT(SELECT(Flight, GTE(dist, 1000)), orig, dest)",
                "not-added NOT added: PROJECT(SELECT(Flight, NOT(GT(dist, 1000))), orig, dest)",
                "attribute dist -> fno: PROJECT(SELECT(Flight, GT(fno, 1000)), orig, dest)",
                "quotes-added 1000 quoted: PROJECT(SELECT(Flight, GT(dist, '1000')), orig, dest)",
                "table-swapped table Flight -> Charter: PROJECT(SELECT(Charter, GT(dist, 1000)), "
                "orig, dest)",
            }));
  // The join's link on another column of Flight's, its constant's other
  // column (orig, of Flight's too), but no column of Booking's.
  const std::vector<std::string> join =
      mutantLines(sheet.exercises[2].references[0].query, tables, sheetTables);
  // Only presence is checked for the join query, not the full ordered list, so other mutants of it
  // may come and go without failing this test.
  for (const char* line :
       {"link-attribute join condition fno -> dist: PROJECT(SELECT(PRODUCT(Flight, "
        "RENAME(Booking, B(bfno, name))), AND(EQ(dist, bfno), EQ(dest, 'SFO'))), name)",
        "attribute dest -> orig: PROJECT(SELECT(PRODUCT(Flight, RENAME(Booking, B(bfno, "
        "name))), AND(EQ(fno, bfno), EQ(orig, 'SFO'))), name)",
        "link-dropped join condition dropped: PROJECT(SELECT(PRODUCT(Flight, RENAME(Booking, "
        "B(bfno, name))), EQ(dest, 'SFO')), name)"}) {
    EXPECT_NE(std::find(join.begin(), join.end(), line), join.end()) << line;
  }
  // No mutant may replace a column that comes from Booking's side of the product (bfno or name).
  for (const std::string& line : join) {
    EXPECT_EQ(line.find("bfno ->"), std::string::npos) << line;
    EXPECT_EQ(line.find("name ->"), std::string::npos) << line;
  }
}

// The audit of a UNION: its operands dropped are caught where an instance
// holds a row that only the other gives; a number quoted, which never
// equals a column of numbers, is caught by any row the reference keeps.
TEST(AuditTest, CatchesAUnionsOperandDroppedAndANumberQuoted) {
  const Sheet sheet = readSheet(kFlights, "flights");
  const std::vector<ReferenceAudit> audits = auditSheet(sheet);
  // auditSheet gives one ReferenceAudit per reference; each of the three exercises has a single
  // reference.
  ASSERT_EQ(audits.size(), 3U);
  // Returns a copy of the first mutant whose change text matches. On a miss it records a failure
  // and returns an empty MutantAudit, whose empty caughtBy then fails the checks that follow
  // instead of crashing.
  const auto find = [&](const ReferenceAudit& audit, std::string_view change) {
    for (const MutantAudit& m : audit.mutants) {
      if (m.mutant.change == change) return m;
    }
    ADD_FAILURE() << "no mutant " << change;
    return MutantAudit{};
  };
  // JFK is only an origin, SFO only a destination.
  for (const char* change : {"UNION's second operand dropped", "UNION's first operand dropped"}) {
    const MutantAudit dropped = find(audits[0], change);
    EXPECT_EQ(dropped.mutant.kind, EditKind::OPERAND_DROPPED);
    EXPECT_FALSE(dropped.caughtBy.empty()) << change;
  }
  // The reference keeps flight 1 (2475 > 1000), and its orig JFK differs from its dest LAX, so
  // both the quoted constant and the swapped columns change a row the instance shows.
  EXPECT_FALSE(find(audits[1], "1000 quoted").caughtBy.empty());
  EXPECT_FALSE(find(audits[1], "PROJECT's orig and dest swapped").caughtBy.empty());
  // Charters leave from where flights do and go where one does: the
  // instance does not tell the tables apart, a flight of one row does.
  const MutantAudit charter = find(audits[0], "table Flight -> Charter");
  EXPECT_EQ(charter.mutant.kind, EditKind::TABLE_SWAPPED);
  EXPECT_EQ(charter.decided, DecisionKind::WRONG);
  // rows is the size of the deciding database: one charter row is enough to tell Charter from
  // Flight.
  EXPECT_EQ(charter.rows, 1U);
}

TEST(AuditTest, ReportsWhatTheInstancesCatchAndDecidesTheRest) {
  const Sheet sheet = readSheet(
      "=== instance i visible\nT(x int)\n0\n2\n"
      "=== exercise above\n--- reference SELECT(T, GT(x, 1))\n"
      "=== exercise all\n--- reference PROJECT(T, x)\n",
      "audit");
  const std::vector<ReferenceAudit> audits = auditSheet(sheet);
  ASSERT_EQ(audits.size(), 2U);

  // The mutants come in the order boundary, not-added, quotes-added, as in the first test.
  const ReferenceAudit& above = audits[0];
  EXPECT_EQ(above.exercise, "above");
  ASSERT_EQ(above.mutants.size(), 3U);
  // x >= 1 keeps 2 and drops 0, as x > 1 does: only a row of 1 tells them apart.
  EXPECT_EQ(above.mutants[0].mutant.query, "SELECT(T, GTE(x, 1))");
  EXPECT_TRUE(above.mutants[0].caughtBy.empty());
  EXPECT_EQ(above.mutants[0].decided, DecisionKind::WRONG);
  // catchingInput is a whole raeval input file: the mutant's query, a comment line, then the table
  // with the one row x = 1, where GT keeps nothing and GTE keeps the row.
  EXPECT_EQ(above.mutants[0].catchingInput,
            "SELECT(T, GTE(x, 1))\n# the fewest rows on which this mutant and the reference "
            "differ\nT(x int)\n1\n");
  EXPECT_EQ(above.mutants[0].rows, 1U);
  EXPECT_EQ(above.mutants[1].mutant.query, "SELECT(T, NOT(GT(x, 1)))");
  // A mutant the instance already catches has no decision here; only mutants no instance catches,
  // like mutants[0], carry one.
  EXPECT_FALSE(above.mutants[1].decided.has_value());
  EXPECT_EQ(above.mutants[1].caughtBy, (std::vector<std::string>{"i"}));
  EXPECT_EQ(above.mutants[2].mutant.query, "SELECT(T, GT(x, '1'))");
  // GT(x, '1') keeps no row, while the reference keeps the row 2, so instance i catches it.
  EXPECT_EQ(above.mutants[2].caughtBy, (std::vector<std::string>{"i"}));

  // As sets, a table of one column is its own projection: no data tells them apart.
  const ReferenceAudit& all = audits[1];
  // With one column there is nothing to add, remove or swap in PROJECT's list, so dropping the
  // PROJECT is the only mutant.
  ASSERT_EQ(all.mutants.size(), 1U);
  EXPECT_EQ(all.mutants[0].mutant.query, "T");
  EXPECT_EQ(all.mutants[0].decided, DecisionKind::PROVED);
  // A proved mutant has no database that tells it apart from the reference, so no catching input
  // is written for it.
  EXPECT_TRUE(all.mutants[0].catchingInput.empty());
}

// Two references that every instance takes alike but a database of the
// sheet does not: the sheet is refused at the second, with that database.
TEST(AuditTest, RefusesReferencesThatDifferOnAnAllowedDatabase) {
  // On the instance's rows 0 and 2, both references keep only 2; the one-row database x = 1 is
  // kept by GT(x, 0) but not by GT(x, 1).
  const Sheet sheet = readSheet(
      "=== instance i visible\nT(x int)\n0\n2\n"
      "=== exercise above\n--- reference SELECT(T, GT(x, 1))\n"
      "--- reference SELECT(T, GT(x, 0))\n",
      "audit");
  try {
    auditSheet(sheet);
    FAIL() << "the references were not refused";
  } catch (const SheetError& error) {
    EXPECT_EQ(error.line(), 7U);
    EXPECT_EQ(error.message(),
              "references 1 and 2 of exercise \"above\" differ on a database the sheet allows, "
              "of 1 row:\nT(x int)\n1\n");
  }
}

}  // namespace
