// The counterexample property, on random queries, random tables and the
// audit's one-place mutants of the queries: wherever a mutant and its query
// differ, the shrunk tables still tell them apart, and taking away any one
// of their rows makes them agree.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/compare/shrink.h"
#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "random_queries.h"

namespace {

TEST(CounterexampleProperty, ShrunkTablesTellTheQueriesApartAndNoRowCanGo) {
  RandomQueries random(17);
  const std::vector<std::string> names = {"A", "B"};
  const Limits limits;
  int shrunk = 0;
  for (int round = 0; round < 300; ++round) {
    const std::string query = random.pairQuery();
    const TableRegistry tables = random.pairTables();
    const std::vector<Mutant> mutants = mutantsOf(query, tables);
    ASSERT_FALSE(mutants.empty()) << query;
    const RowPolicy rows = static_cast<RowPolicy>(random.below(3));
    const ColumnPolicy columns = static_cast<ColumnPolicy>(random.below(2));
    const std::optional<TreeQuery> reference = readTreeQuery(query, tables);
    ASSERT_TRUE(reference) << query;
    for (const Mutant& mutant : mutants) {
      if (!textsDiffer(mutant.query, query, tables, rows, columns)) continue;
      const std::optional<TreeQuery> tree = readTreeQuery(mutant.query, tables);
      ASSERT_TRUE(tree) << mutant.query;
      const std::vector<Table> whole = tablesNamed(tables, names);
      const RowSelection selection =
          shrinkDifference(whole, *tree, *reference, rows, columns, Constraints{}, limits, 100000);
      ASSERT_TRUE(textsDiffer(mutant.query, query, selectRows(whole, selection), rows, columns))
          << mutant.query << " against " << query;
      for (std::size_t t = 0; t < selection.size(); ++t) {
        for (std::size_t i = 0; i < selection[t].size(); ++i) {
          RowSelection smaller = selection;
          smaller[t].erase(smaller[t].begin() + static_cast<std::ptrdiff_t>(i));
          EXPECT_FALSE(textsDiffer(mutant.query, query, selectRows(whole, smaller), rows, columns))
              << "a row of " << names[t] << " could go: " << mutant.query << " against " << query;
        }
      }
      ++shrunk;
    }
  }
  // The random rounds are worth something only if many mutants were told apart.
  EXPECT_GT(shrunk, 100);
}

}  // namespace
