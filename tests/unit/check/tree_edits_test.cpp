// The one-edit mutants of a query tree: each edit's tree against its text,
// read again by the reader.
#include "check/edits/tree_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "ops/read_tree.h"

namespace {

Sheet fixture() {
  return readSheet(
      "=== instance i visible\nT(x int, y int)\n1, 1\n2, 3\n\nA(a int)\n1\n2\n\nB(b int)\n2\n"
      "=== exercise e\n--- reference T\n",
      "tables");
}

// Every edit's text reads as the edit's tree (or, a mistake the engine
// refuses, with the tree's printed text); the text differs from the query
// only at the edit's place; each kind of edit is made.
TEST(TreeEditsTest, EachEditsTreeIsWhatItsTextReads) {
  const Sheet tables = fixture();
  const TableRegistry& registry = tables.instances[0].registry;
  const std::vector<std::string_view> queries = {
      "PROJECT(SELECT(T, GT(x, 1)), x)",
      "PROJECT( T ,y,x )",
      "MINUS(A, RENAME(B, B(a)))",
      "MINUS( PROJECT(T, x) ,A)",
      "union(A, A)",
      "SELECT(PRODUCT(A, B), EQ(a, b))",
      "SELECT(PRODUCT(A, B), AND(EQ(a, b), not(lt(a, 2))))",
      "SELECT(T, OR(GTE(x, 1), AND(NEQ(y, 'z'), LTE(x, y))))",
      "PROJECT(SELECT(PRODUCT(T, PRODUCT(A, B)), AND(EQ(x, a), EQ(a, b))), y, b)",
      "PROJECT(RENAME(T, U(, x)), , x)",
      "PROJECT(RENAME(T, U(, x)), x, )",
      "UNION(MINUS(A, A), PROJECT(SELECT(T, NOT(EQ(x, 2))), x)) after the query",
  };
  std::vector<std::string> changes;
  for (const std::string_view query : queries) {
    const std::optional<QueryNode> tree = readQueryTree(query, registry);
    ASSERT_TRUE(tree.has_value()) << query;
    for (const TreeEdit& edit : editsOf(*tree, query)) {
      const std::string what = std::string(query) + " -> " + edit.change + ": " + edit.query;
      changes.push_back(edit.change);
      const std::optional<QueryNode> read = readQueryTree(edit.query, registry);
      if (read) {
        EXPECT_TRUE(sameQuery(*read, edit.tree)) << what << " is not " << printQuery(edit.tree);
      } else {
        // A mistake the engine refuses: the tree printed is refused alike.
        const Outcome text = runQuery(edit.query, registry, Limits{});
        const Outcome printed = runQuery(printQuery(edit.tree), registry, Limits{});
        EXPECT_EQ(text.kind, OutcomeKind::ERROR) << what;
        EXPECT_EQ(printed.errorLine, text.errorLine) << what;
      }
      ASSERT_GE(edit.place.first, 1U) << what;
      ASSERT_LE(edit.place.first, edit.place.last) << what;
      ASSERT_LE(edit.place.last, query.size()) << what;
      const std::size_t after = query.size() - edit.place.last;
      EXPECT_EQ(edit.query.substr(0, edit.place.first - 1), query.substr(0, edit.place.first - 1))
          << what;
      ASSERT_GE(edit.query.size(), after) << what;
      EXPECT_EQ(edit.query.substr(edit.query.size() - after), query.substr(edit.place.last))
          << what;
    }
  }
  for (const std::string_view kind :
       {"GT -> GTE", "GTE -> GT", "LT -> LTE", "LTE -> LT", "EQ -> NEQ", "NEQ -> EQ", "AND -> OR",
        "OR -> AND", "AND operand dropped", "join condition dropped", "NOT added", "NOT removed",
        "PROJECT left out", "PROJECT without x", "PROJECT with y too", "MINUS operands swapped",
        "MINUS -> UNION", "UNION -> MINUS"}) {
    EXPECT_NE(std::find(changes.begin(), changes.end(), kind), changes.end()) << kind;
  }
}

// The nodes an edit keeps keep their places; the nodes it makes have none.
TEST(TreeEditsTest, KeptNodesKeepTheirPlaces) {
  const Sheet tables = fixture();
  constexpr std::string_view kQuery = "MINUS(A, PROJECT(SELECT(T, LT(x, 2)), x))";
  const std::optional<QueryNode> tree = readQueryTree(kQuery, tables.instances[0].registry);
  ASSERT_TRUE(tree.has_value());
  const std::vector<TreeEdit> edits = editsOf(*tree, kQuery);
  const auto find = [&](std::string_view change) -> const TreeEdit& {
    for (const TreeEdit& edit : edits) {
      if (edit.change == change) return edit;
    }
    ADD_FAILURE() << "no edit " << change;
    return edits.front();
  };
  const TreeEdit& swapped = find("MINUS operands swapped");
  EXPECT_EQ(swapped.tree.operands[0].span.first, 10U);  // the PROJECT, where it was read
  EXPECT_EQ(swapped.tree.operands[1].span.first, 7U);   // A
  const TreeEdit& negated = find("NOT added");
  const ConditionNode& negation = *negated.tree.operands[1].operands[0].condition;
  EXPECT_EQ(negation.kind, ConditionKind::NOT);
  EXPECT_TRUE(negation.span.empty());
  EXPECT_EQ(negation.operands[0].span.first, 28U);  // LT(x, 2)
  const TreeEdit& more = find("PROJECT with y too");
  ASSERT_EQ(more.tree.operands[1].names.size(), 2U);
  EXPECT_FALSE(more.tree.operands[1].names[0].span.empty());
  EXPECT_TRUE(more.tree.operands[1].names[1].span.empty());
}

}  // namespace
