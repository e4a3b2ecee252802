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

// T and U share the schema (x int, y int), A and B each hold one int column, and S holds char(4)
// strings such as '12'; the expected changes below, such as "table T -> U", "table A -> B" and
// "'12' unquoted", are drawn from these tables.
Sheet fixture() {
  return readSheet(
      "=== instance i visible\nT(x int, y int)\n1, 1\n2, 3\n\nU(x int, y int)\n4, 5\n\n"
      "A(a int)\n1\n2\n\nB(b int)\n2\n\nS(s char(4), t char(4))\n'12', 'ab'\n"
      "=== exercise e\n--- reference T\n",
      "tables");
}

// The sheet's tables, without rows.
std::vector<Table> tablesOf(const Sheet& sheet) {
  // Each table is copied without its rows, so editsOf is handed only the instance's schemas.
  std::vector<Table> tables;
  for (const std::string& name : sheet.instances[0].tableNames) {
    tables.push_back(sheet.instances[0].registry.findTable(name)->withoutRows());
  }
  return tables;
}

// Every edit's text reads as the edit's tree (or, a mistake the engine
// refuses, with the tree's printed text); the text differs from the query
// only at the edit's place; each kind of edit the audit makes is made.
TEST(TreeEditsTest, EachEditsTreeIsWhatItsTextReads) {
  const Sheet tables = fixture();
  const TableRegistry& registry = tables.instances[0].registry;
  const std::vector<Table> sheetTables = tablesOf(tables);
  // The odd spacing, lowercase keywords, empty names, leading zeros and trailing text "after the
  // query" check that each edit's place still matches the text exactly as it was typed.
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
      "UNION(PROJECT(T, x, y), PROJECT(RENAME(A, C(x)), x, x))",
      "RENAME(S, R( t2 , s2))",
      "SELECT(S, AND(EQ(s, '12'), LT(s,t)))",
      "SELECT(PRODUCT(T, RENAME(U, V(x2, y2))), AND(EQ(x, y2), GT(y, 007)))",
  };
  std::vector<std::string> changes;
  std::vector<EditKind> kinds;
  for (const std::string_view query : queries) {
    // Every query must read on the fixture's schemas; the test stops at the first one that does
    // not.
    const std::optional<QueryNode> tree = readQueryTree(query, registry);
    ASSERT_TRUE(tree.has_value()) << query;
    for (const TreeEdit& edit : editsOf(*tree, query, sheetTables)) {
      const std::string what = std::string(query) + " -> " + edit.change + ": " + edit.query;
      changes.push_back(edit.change);
      kinds.push_back(edit.kind);
      // Where the edited text reads, it must give the edit's tree. Where it does not, the edit's
      // text and the printed tree must both fail with the same error line.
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
      // The place is 1-based and inclusive. For "union(A, A)" (11 characters) with the place {1,
      // 5} covering "union", the prefix is empty, after = 11 - 5 = 6, and the kept suffix is
      // query.substr(5) = "(A, A)".
      ASSERT_GE(edit.place.first, 1U) << what;
      ASSERT_LE(edit.place.first, edit.place.last) << what;
      ASSERT_LE(edit.place.last, query.size()) << what;
      const std::size_t after = query.size() - edit.place.last;
      EXPECT_EQ(edit.query.substr(0, edit.place.first - 1), query.substr(0, edit.place.first - 1))
          << what;
      // This assertion keeps the substr below from being called with a start past the end of the
      // edited text.
      ASSERT_GE(edit.query.size(), after) << what;
      EXPECT_EQ(edit.query.substr(edit.query.size() - after), query.substr(edit.place.last))
          << what;
    }
  }
  // Each listed change text must come from at least one edit of at least one query; one query may
  // supply several of them.
  for (const std::string_view kind : {"GT -> GTE",
                                      "GTE -> GT",
                                      "LT -> LTE",
                                      "LTE -> LT",
                                      "EQ -> NEQ",
                                      "NEQ -> EQ",
                                      "AND -> OR",
                                      "OR -> AND",
                                      "AND operand dropped",
                                      "join condition dropped",
                                      "NOT added",
                                      "NOT removed",
                                      "PROJECT left out",
                                      "PROJECT without x",
                                      "PROJECT with y too",
                                      "MINUS operands swapped",
                                      "MINUS -> UNION",
                                      "UNION -> MINUS",
                                      "UNION's first operand dropped",
                                      "UNION's second operand dropped",
                                      "table T -> U",
                                      "table A -> B",
                                      "PROJECT's x and y swapped",
                                      "RENAME's t2 and s2 swapped",
                                      "s and t swapped",
                                      "x -> y",
                                      "join condition x -> y",
                                      "'12' unquoted",
                                      "007 quoted"}) {
    EXPECT_NE(std::find(changes.begin(), changes.end(), kind), changes.end()) << kind;
  }
  // The kinds only a repair makes: those that take the reference or the
  // data, and the swaps of UNION's operands, a set's same rows.
  for (const EditKindEntry& entry : kEditKinds) {
    // A repair-only kind must never appear among these edits, and every other kind in kEditKinds
    // must appear at least once.
    const bool repairOnly =
        entry.kind == EditKind::CONSTANT || entry.kind == EditKind::LINK_SELF ||
        entry.kind == EditKind::UNION_SWAPPED || entry.kind == EditKind::UNSORTED_MERGE ||
        entry.kind == EditKind::PROJECT_MISSING || entry.kind == EditKind::LINK_MISSING ||
        entry.kind == EditKind::CONDITION_ADDED || entry.kind == EditKind::MERGE_MISSING ||
        entry.kind == EditKind::RENAME_MISSING;
    EXPECT_EQ(std::find(kinds.begin(), kinds.end(), entry.kind) != kinds.end(), !repairOnly)
        << entry.name;
  }
}

// The nodes an edit keeps keep their places; the nodes it makes have none.
TEST(TreeEditsTest, KeptNodesKeepTheirPlaces) {
  // The span checks below are 1-based offsets into kQuery: A sits at 7, PROJECT at 10 and LT at
  // 28.
  const Sheet tables = fixture();
  constexpr std::string_view kQuery = "MINUS(A, PROJECT(SELECT(T, LT(x, 2)), x))";
  const std::optional<QueryNode> tree = readQueryTree(kQuery, tables.instances[0].registry);
  ASSERT_TRUE(tree.has_value());
  // This editsOf call passes no tables, unlike the one in the previous test.
  const std::vector<TreeEdit> edits = editsOf(*tree, kQuery);
  // When no edit has the change, a failure is recorded and the first edit is returned so the
  // remaining checks can still run; this needs edits to be non-empty.
  const auto find = [&](std::string_view change) -> const TreeEdit& {
    for (const TreeEdit& edit : edits) {
      if (edit.change == change) return edit;
    }
    ADD_FAILURE() << "no edit " << change;
    return edits.front();
  };
  const TreeEdit& swapped = find("MINUS operands swapped");
  // After the swap, each operand keeps the span where it was read, so the spans now appear out of
  // order (10, then 7).
  EXPECT_EQ(swapped.tree.operands[0].span.first, 10U);  // the PROJECT, where it was read
  EXPECT_EQ(swapped.tree.operands[1].span.first, 7U);   // A
  const TreeEdit& negated = find("NOT added");
  // The path leads MINUS to its second operand, the PROJECT, then to the SELECT, and then to the
  // SELECT's condition, which is the NOT the edit made.
  const ConditionNode& negation = *negated.tree.operands[1].operands[0].condition;
  EXPECT_EQ(negation.kind, ConditionKind::NOT);
  // The NOT was made by the edit and has no text of its own, so its span is empty, while the LT it
  // wraps keeps its original span.
  EXPECT_TRUE(negation.span.empty());
  EXPECT_EQ(negation.operands[0].span.first, 28U);  // LT(x, 2)
  const TreeEdit& more = find("PROJECT with y too");
  // The name x was read from the query and keeps its span; the added y was made by the edit and
  // has none.
  ASSERT_EQ(more.tree.operands[1].names.size(), 2U);
  EXPECT_FALSE(more.tree.operands[1].names[0].span.empty());
  EXPECT_TRUE(more.tree.operands[1].names[1].span.empty());
}

}  // namespace
