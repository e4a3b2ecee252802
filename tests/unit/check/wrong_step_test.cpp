// The step where a wrong answer goes wrong: each kind of step found where
// it should be, with the part of the query, the row and the values it
// names; and what it finds nothing in.
#include "check/whynot/wrong_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/hints/hints.h"
#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "ops/read_tree.h"

namespace {

// One visible instance of four tables; Repairs has no rows, so any PRODUCT with it is empty, which
// the empty-table case needs. The tests read only this instance's tables, and each case brings its
// own reference.
const char* const kSheet = R"(=== sheet Steps
=== instance small visible
Sailors(sid int, sname char(20), rating int, age int)
22, 'Dustin', 7, 45
31, 'Lubber', 8, 55
58, 'Rusty', 10, 35

Boats(bid int, bname char(20), color char(10))
101, 'Interlake', 'blue'
104, 'Marine', 'red'

Reserves(sid int, bid int, day char(10))
22, 104, 'd1'
31, 101, 'd2'

Repairs(bid int)

=== exercise any
--- reference PROJECT(Sailors, sid)
)";

struct Case {
  std::string name;
  std::string reference;
  std::string answer;
  StepKind kind;
  std::string place;   // the answer's text at the step's place
  std::string row;     // as raeval prints it
  std::string values;  // "attribute=value; ..."
};

// Prints a step's values the way Case::values is written: each pair as attribute=value, joined by
// "; ", and an empty string when there are none. Each value goes through printedRow as a one-value
// row, so text keeps its quotes, as in color='red'.
std::string valuesText(const std::vector<AttributeValue>& values) {
  std::string text;
  for (const AttributeValue& value : values) {
    text += (text.empty() ? "" : "; ") + value.attribute + "=" + printedRow(Row{value.value});
  }
  return text;
}

// Built once, on first call. Traced on kSheet: in the second case the reference keeps Dustin,
// whose reservation is of boat 104. The answer asks for 101, so Dustin is missing. The step found
// is the conjunct EQ(rbid, 101), not the whole AND, with rbid=104 from Dustin's row.
const std::vector<Case>& cases() {
  // In the MINUS cases the reference gives {31, 58} or {58}, and 31 is the sid the answer's right
  // side takes away or fails to. In the other-table case no sailor has sid 101, so the reference
  // is empty and Boats' 101 is extra.
  static const std::vector<Case> all = {
      {"a condition false", "PROJECT(SELECT(Boats, EQ(color, 'red')), bname)",
       "PROJECT(SELECT(Boats, EQ(color, 'green')), bname)", StepKind::CONDITION_FALSE,
       "EQ(color, 'green')", "'Marine'", "color='red'"},
      {"the comparison of the closest row",
       "PROJECT(SELECT(PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day))), AND(EQ(sid, rsid), "
       "EQ(rbid, 104))), sname)",
       "PROJECT(SELECT(PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day))), AND(EQ(sid, rsid), "
       "EQ(rbid, 101))), sname)",
       StepKind::CONDITION_FALSE, "EQ(rbid, 101)", "'Dustin'", "rbid=104"},
      {"a link false",
       "PROJECT(SELECT(PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day))), EQ(sid, rsid)), "
       "sname)",
       "PROJECT(SELECT(PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day))), EQ(age, rsid)), "
       "sname)",
       StepKind::LINK_FALSE, "EQ(age, rsid)", "'Dustin'", "age=45; rsid=22"},
      {"a MINUS that takes it away",
       "MINUS(PROJECT(Sailors, sid), PROJECT(SELECT(Reserves, EQ(bid, 104)), sid))",
       "MINUS(PROJECT(Sailors, sid), PROJECT(Reserves, sid))", StepKind::TAKEN_AWAY,
       "PROJECT(Reserves, sid)", "31", ""},
      {"a column no row holds", "PROJECT(Sailors, age)", "PROJECT(Sailors, rating)",
       StepKind::NO_SOURCE, "rating", "35", "rating=35"},
      {"an empty table", "PROJECT(Sailors, sid)", "PROJECT(PRODUCT(Sailors, Repairs), sid)",
       StepKind::EMPTY_TABLE, "Repairs", "22", ""},
      {"either side of a UNION", "PROJECT(SELECT(Boats, EQ(color, 'red')), bname)",
       "UNION(PROJECT(SELECT(Boats, EQ(color, 'green')), bname), PROJECT(SELECT(Boats, "
       "GT(bid, 200)), bname))",
       StepKind::CONDITION_FALSE, "EQ(color, 'green')", "'Marine'", "color='red'"},
      {"a condition that holds", "PROJECT(SELECT(Boats, EQ(color, 'red')), bname)",
       "PROJECT(SELECT(Boats, OR(EQ(color, 'red'), EQ(color, 'blue'))), bname)",
       StepKind::CONDITION_HOLDS, "EQ(color, 'blue')", "'Interlake'", "color='blue'"},
      {"a condition that reads other columns", "PROJECT(SELECT(Boats, EQ(color, 'red')), bname)",
       "PROJECT(SELECT(Boats, GT(bid, 100)), bname)", StepKind::UNCHECKED, "GT(bid, 100)",
       "'Interlake'", "color='blue'"},
      {"a PRODUCT with no link",
       "PROJECT(SELECT(PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day))), EQ(sid, rsid)), "
       "sname, rbid)",
       "PROJECT(PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day))), sname, rbid)",
       StepKind::UNLINKED, "PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day)))", "'Dustin',101",
       "sid=22; rsid=31"},
      {"a MINUS that keeps it", "MINUS(PROJECT(Sailors, sid), PROJECT(Reserves, sid))",
       "MINUS(PROJECT(Sailors, sid), PROJECT(SELECT(Reserves, EQ(bid, 104)), sid))",
       StepKind::NOT_TAKEN_AWAY, "PROJECT(SELECT(Reserves, EQ(bid, 104)), sid)", "31", ""},
      {"a value from another table", "PROJECT(SELECT(Sailors, EQ(sid, 101)), sid)",
       "PROJECT(Boats, bid)", StepKind::OTHER_SOURCE, "bid", "101", "bid=101"},
      {"nothing takes it away", "MINUS(PROJECT(Sailors, sid), PROJECT(Reserves, sid))",
       "PROJECT(Sailors, sid)", StepKind::KEPT, "PROJECT", "22", ""},
  };
  return all;
}

// Each test builds its own fixture, so kSheet is read again for each test. tables() is the
// registry of the sheet's one instance, and every query is read against it.
class WrongStepTest : public ::testing::Test {
 protected:
  const Sheet sheet_ = readSheet(kSheet, "steps.sheet");
  const TableRegistry& tables() const { return sheet_.instances.front().registry; }
};

TEST_F(WrongStepTest, EachKindOfStepIsFoundWhereTheRowsGoWrong) {
  // All cases run in one test, so an ASSERT failure ends it at that case and leaves the later
  // cases unchecked.
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name + ": " + c.answer);
    const std::optional<QueryNode> answer = readQueryTree(c.answer, tables());
    const std::optional<QueryNode> reference = readQueryTree(c.reference, tables());
    ASSERT_TRUE(answer && reference);
    const std::optional<WrongStep> step =
        wrongStepOf(*answer, *reference, tables(), ColumnPolicy::POSITION, Limits{});
    ASSERT_TRUE(step);
    EXPECT_EQ(step->kind, c.kind);
    // spanText cuts the answer's text at the step's place, so the place is compared as text, for
    // example EQ(rbid, 101) inside the longer AND.
    EXPECT_EQ(spanText(c.answer, step->place), c.place);
    EXPECT_EQ(printedRow(step->row), c.row);
    EXPECT_EQ(valuesText(step->values), c.values);
    // In these cases the five kinds listed each name a reference row that the answer lacks, and
    // every other kind names an answer row that the reference lacks.
    EXPECT_EQ(explainsMissingRow(step->kind),
              c.kind == StepKind::CONDITION_FALSE || c.kind == StepKind::LINK_FALSE ||
                  c.kind == StepKind::TAKEN_AWAY || c.kind == StepKind::NO_SOURCE ||
                  c.kind == StepKind::EMPTY_TABLE);
    // The step is a node of the answer's tree, and its place lies within it
    // (or, for a table's column, is the name of the PROJECT that keeps it).
    ASSERT_NE(step->node, nullptr);
    EXPECT_EQ(step->span.first, step->node->span.first);
    const bool within =
        step->place.first >= step->span.first && step->place.last <= step->span.last;
    // NO_SOURCE and OTHER_SOURCE are excused from the containment check; their places are the
    // column names rating and bid.
    EXPECT_TRUE(within || step->kind == StepKind::NO_SOURCE ||
                step->kind == StepKind::OTHER_SOURCE);
    // The place is never the whole query.
    EXPECT_LT(step->place.last - step->place.first + 1, c.answer.size());
  }
}

// Nothing where the results hold the same rows, or where the schemas differ.
TEST_F(WrongStepTest, NothingWhereNoRowDiffers) {
  // Each pair is the reference, then the answer. In the first, every sid is above 0, so the rows
  // match. The second has a char column where the reference has an int one, and the third has two
  // columns to the reference's one.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"PROJECT(Sailors, sid)", "PROJECT(SELECT(Sailors, GT(sid, 0)), sid)"},
      {"PROJECT(Sailors, sid)", "PROJECT(Sailors, sname)"},
      {"PROJECT(Sailors, sid)", "PROJECT(Sailors, sid, age)"},
  };
  for (const auto& [reference, answer] : pairs) {
    const std::optional<QueryNode> a = readQueryTree(answer, tables());
    const std::optional<QueryNode> r = readQueryTree(reference, tables());
    ASSERT_TRUE(a && r);
    // The answer is streamed on failure, so the message names the pair that produced a step.
    EXPECT_FALSE(wrongStepOf(*a, *r, tables(), ColumnPolicy::POSITION, Limits{})) << answer;
  }
}

}  // namespace
