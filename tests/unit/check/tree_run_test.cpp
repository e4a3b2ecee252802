// A query's tree run as raeval runs its text: on random queries, their
// audit's mutants (some of which raise errors), random tables with rows
// too short for their headers now and then, and random work and value
// limits, the two give the same result (name, schema, rows in order), the
// same error and the same limit, after the same steps of work.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/run/run.h"
#include "model/relation.h"
#include "model/rows.h"
#include "random_queries.h"

namespace {

// pairTables, with a row of each table cut short now and then.
TableRegistry tablesWithShortRows(RandomQueries& random) {
  const TableRegistry whole = random.pairTables();
  TableRegistry cut;
  for (const char* name : {"A", "B"}) {
    const Table& table = *whole.findTable(name);
    Table copy = table.withoutRows();
    const Rows rows = generalRows(Relation(table));
    for (const Row& row : rows) {
      Row kept = row;
      if (random.below(8) == 0) {
        kept = Row();
        kept.push_back(row[0]);
      }
      copy.addRow(kept);
    }
    cut.registerTable(std::move(copy));
  }
  return cut;
}

void expectSame(const Outcome& text, const Outcome& tree, const std::string& what) {
  ASSERT_EQ(text.kind, tree.kind) << what << ": " << text.errorLine << tree.errorLine;
  EXPECT_EQ(text.steps, tree.steps) << what;
  EXPECT_EQ(text.errorLine, tree.errorLine) << what;
  EXPECT_EQ(text.limit, tree.limit) << what;
  if (text.kind != OutcomeKind::RESULT) return;
  EXPECT_EQ(text.result->name(), tree.result->name()) << what;
  EXPECT_EQ(printedSchema(text.result->name(), text.result->schema()),
            printedSchema(tree.result->name(), tree.result->schema()))
      << what;
  EXPECT_EQ(printedResult(*text.result), printedResult(*tree.result)) << what;
}

TEST(TreeRunTest, GivesWhatRaevalsOwnRunGives) {
  RandomQueries random(23);
  int results = 0;
  int errors = 0;
  int limits = 0;
  for (int round = 0; round < 400; ++round) {
    const std::string query = round % 2 == 0 ? random.pairQuery() : random.columnQuery().first;
    const TableRegistry tables = tablesWithShortRows(random);
    std::vector<std::string> queries{query};
    for (const Mutant& mutant : mutantsOf(query, tables)) queries.push_back(mutant.query);
    for (const std::string& each : queries) {
      Limits limit;
      if (random.below(4) == 0) limit.work = random.below(60);
      if (random.below(4) == 0) limit.values = random.below(60);
      const Outcome text = runQuery(each, tables, limit);
      const std::optional<TreeQuery> tree = readTreeQuery(each, tables);
      if (!tree) {
        // What does not read on the tables' schemas raises an error,
        // where no limit stops it first.
        EXPECT_EQ(runQuery(each, tables, Limits{}).kind, OutcomeKind::ERROR) << each;
        ++errors;
        continue;
      }
      ASSERT_TRUE(tree->fits(tables)) << each;
      const Outcome run = runTree(*tree, tables, limit);
      expectSame(text, run, each);
      results += run.kind == OutcomeKind::RESULT;
      errors += run.kind == OutcomeKind::ERROR;
      limits += run.kind == OutcomeKind::LIMIT;
    }
  }
  // Each kind of outcome is met often enough to be held to it.
  EXPECT_GT(results, 1000);
  EXPECT_GT(errors, 100);
  EXPECT_GT(limits, 100);
}

// A tree made against some schemas refuses tables of others rather than
// read their columns where they are not.
TEST(TreeRunTest, RunsOnlyOnTheSchemasItWasMadeFor) {
  RandomQueries random(3);
  const TableRegistry tables = random.pairTables();
  const std::optional<TreeQuery> tree = readTreeQuery("SELECT(A, EQ(b, 1))", tables);
  ASSERT_TRUE(tree);
  TableRegistry other;
  Table renamed("A");
  renamed.addAttribute(Attribute("b"));
  renamed.addAttribute(Attribute("a"));
  other.registerTable(std::move(renamed));
  EXPECT_FALSE(tree->fits(other));
  const Outcome run = runTree(*tree, other, Limits{});
  EXPECT_EQ(run.kind, OutcomeKind::ERROR);
  EXPECT_EQ(run.errorLine, "ERROR: Table not found");
}

}  // namespace
