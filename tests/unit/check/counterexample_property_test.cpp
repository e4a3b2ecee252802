// The counterexample property, on random queries, random tables and the
// audit's one-place mutants of the queries: wherever a mutant and its query
// differ, the shrunk tables still tell them apart, and taking away any one
// of their rows makes them agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/compare/shrink.h"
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
    for (const Mutant& mutant : mutants) {
      if (!resultsDiffer(mutant.query, query, tables, rows, columns, limits)) continue;
      const std::vector<Table> whole = tablesNamed(tables, names);
      const RowSelection selection = shrinkDifference(whole, mutant.query, query, rows, columns,
                                                      Constraints{}, limits, 100000);
      ASSERT_TRUE(
          resultsDiffer(mutant.query, query, selectRows(whole, selection), rows, columns, limits))
          << mutant.query << " against " << query;
      for (std::size_t t = 0; t < selection.size(); ++t) {
        for (std::size_t i = 0; i < selection[t].size(); ++i) {
          RowSelection smaller = selection;
          smaller[t].erase(smaller[t].begin() + static_cast<std::ptrdiff_t>(i));
          EXPECT_FALSE(
              resultsDiffer(mutant.query, query, selectRows(whole, smaller), rows, columns, limits))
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
