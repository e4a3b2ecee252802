/*
 * Checks the query-tree reader against a two-table registry. Each test reads a query with
 * readQueryTree, then does one of four things: prints it back with printQuery, inspects the nodes'
 * kinds, spans, names and schemas, edits the tree and reprints it, or compares trees with
 * sameQuery. The read helper builds a fresh registry for every call. It turns a failed read into a
 * failed expectation plus an empty node, so the later checks still run. Spans are 1-based and
 * inclusive, and textAt turns them back into the text they cover.
 */
#include "query/query_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/table.h"
#include "ops/read_tree.h"

namespace {

// Sailors(sid int, sname char(10), rating int, age int) with one row, and
// an empty Boats(bid int, color char(8)).
TableRegistry tables() {
  TableRegistry registry;
  Table sailors("Sailors");
  sailors.addAttribute(Attribute("sid"));
  sailors.addAttribute(Attribute("sname", 10));
  sailors.addAttribute(Attribute("rating"));
  sailors.addAttribute(Attribute("age"));
  sailors.addRow(Row{Value(22), Value("Dustin"), Value(7), Value(45)});
  registry.registerTable(std::move(sailors));
  Table boats("Boats");
  boats.addAttribute(Attribute("bid"));
  boats.addAttribute(Attribute("color", 8));
  registry.registerTable(std::move(boats));
  return registry;
}

QueryNode read(std::string_view query) {
  // A new registry is built on each call, so no test depends on another's tables; readQueryTree
  // gives no value when reading raises an error.
  const std::optional<QueryNode> tree = readQueryTree(query, tables());
  EXPECT_TRUE(tree.has_value()) << query;
  // An empty QueryNode lets the caller continue after the failed expectation, where value() would
  // throw instead.
  return tree.value_or(QueryNode{});
}

std::string textAt(std::string_view query, TextSpan span) {
  // Spans count from 1 and include both ends: first 1 and last 7 over kQuery give substr(0, 7),
  // the word PROJECT.
  return std::string(query.substr(span.first - 1, span.last - span.first + 1));
}

// Each query as the reader takes it, and the tree printed back.
TEST(QueryTreeTest, PrintsWhatWasRead) {
  struct Case {
    std::string_view query;
    std::string_view printed;
  };
  // Keywords are case-folded, blanks are dropped from names, and 039 prints as 39. Text after the
  // outermost closing parenthesis is ignored. The RENAME argument keeps its written shape even in
  // the (,) and a,b)(x, y) cases.
  const std::vector<Case> cases = {
      {"Sailors", "Sailors"},
      {" Sai lors ", "Sailors"},
      {"project(Sailors,sname ,  age)", "PROJECT(Sailors, sname, age)"},
      {"SELECT(Sailors, and(lt(age, 039), NOT(Eq(sname, 'A b'))))",
       "SELECT(Sailors, AND(LT(age, 39), NOT(EQ(sname, 'A b'))))"},
      {"SELECT(Sailors, EQ(age, 2147483647))", "SELECT(Sailors, EQ(age, 2147483647))"},
      {"SELECT(Sailors, EQ(sname, ''))", "SELECT(Sailors, EQ(sname, ''))"},
      {"RENAME(Boats,B2(a,b))", "RENAME(Boats, B2(a, b))"},
      {"RENAME(Boats, (,))", "RENAME(Boats, (, ))"},
      {"RENAME(Boats, a,b)(x, y))", "RENAME(Boats, a,b)(x, y))"},
      {"PROJECT(RENAME(Boats, E(,)), )", "PROJECT(RENAME(Boats, E(, )), )"},
      {"MINUS(PROJECT(Sailors, sid), PROJECT(Boats, bid)) never read",
       "MINUS(PROJECT(Sailors, sid), PROJECT(Boats, bid))"},
      {"UNION(Boats,Boats)", "UNION(Boats, Boats)"},
      {"PRODUCT(Sailors, PRODUCT(Boats, Boats))", "PRODUCT(Sailors, PRODUCT(Boats, Boats))"},
  };
  for (const Case& c : cases) {
    const QueryNode tree = read(c.query);
    EXPECT_EQ(printQuery(tree), c.printed) << c.query;
    // Reading the printed text again must give an equal tree, so printQuery's output is itself a
    // readable query.
    const QueryNode again = read(printQuery(tree));
    EXPECT_TRUE(sameQuery(again, tree)) << c.query;
  }
}

TEST(QueryTreeTest, EachNodeHoldsItsPlaceAndSchema) {
  // The blanks in GTE( rating ,8) show that spans cover the written text, blanks included, while
  // the attribute's own span covers only rating.
  constexpr std::string_view kQuery =
      "PROJECT(SELECT(Sailors, AND(LT(age, 39), GTE( rating ,8))), sname, age)";
  const QueryNode tree = read(kQuery);
  ASSERT_EQ(tree.form, OperatorKind::PROJECT);
  EXPECT_EQ(textAt(kQuery, tree.span), kQuery);
  EXPECT_EQ(textAt(kQuery, tree.keyword), "PROJECT");
  // names holds each projected attribute's text and place; schema holds the attributes the
  // projection yields.
  ASSERT_EQ(tree.names.size(), 2U);
  EXPECT_EQ(tree.names[0].text, "sname");
  EXPECT_EQ(textAt(kQuery, tree.names[1].span), "age");
  ASSERT_EQ(tree.schema.size(), 2U);
  EXPECT_EQ(tree.schema[0].name(), "sname");

  ASSERT_EQ(tree.operands.size(), 1U);
  const QueryNode& select = tree.operands[0];
  EXPECT_EQ(select.form, OperatorKind::SELECT);
  EXPECT_EQ(textAt(kQuery, select.span), "SELECT(Sailors, AND(LT(age, 39), GTE( rating ,8)))");
  ASSERT_EQ(select.operands.size(), 1U);
  // A leaf that names a table has no form and carries that table's full schema, four attributes
  // for Sailors.
  EXPECT_FALSE(select.operands[0].form.has_value());
  EXPECT_EQ(select.operands[0].table, "Sailors");
  EXPECT_EQ(select.operands[0].schema.size(), 4U);

  ASSERT_TRUE(select.condition.has_value());
  const ConditionNode& both = *select.condition;
  EXPECT_EQ(both.kind, ConditionKind::AND);
  EXPECT_EQ(textAt(kQuery, both.span), "AND(LT(age, 39), GTE( rating ,8))");
  ASSERT_EQ(both.operands.size(), 2U);
  const ConditionNode& lt = both.operands[0];
  EXPECT_EQ(lt.kind, ConditionKind::LT);
  EXPECT_EQ(textAt(kQuery, lt.span), "LT(age, 39)");
  EXPECT_EQ(textAt(kQuery, lt.keyword), "LT");
  ASSERT_EQ(lt.operands.size(), 2U);
  EXPECT_EQ(lt.operands[0].kind, ConditionKind::ATTRIBUTE);
  EXPECT_EQ(lt.operands[0].attribute, "age");
  EXPECT_EQ(lt.operands[1].kind, ConditionKind::LITERAL);
  ASSERT_TRUE(lt.operands[1].literal.has_value());
  // The literal is held as a number value, so number() gives 39.
  EXPECT_EQ(lt.operands[1].literal->number(), 39);
  EXPECT_EQ(textAt(kQuery, lt.operands[1].span), "39");
  EXPECT_EQ(textAt(kQuery, both.operands[1].span), "GTE( rating ,8)");
  EXPECT_EQ(textAt(kQuery, both.operands[1].operands[0].span), "rating");
}

// An edited tree prints as the edited query, which reads as that tree.
TEST(QueryTreeTest, AnEditedTreePrintsAsTheEditedQuery) {
  // The tree is changed in place: MINUS's operands are swapped, its form becomes UNION, LT becomes
  // LTE with 40, and a name with an empty span is added.
  QueryNode tree = read("PROJECT(MINUS(Sailors, SELECT(Sailors, LT(age, 39))), sname)");
  QueryNode& minus = tree.operands[0];
  std::swap(minus.operands[0], minus.operands[1]);
  minus.form = OperatorKind::UNION;
  // After the swap the SELECT sits at operands[0], so its condition is reached through that index.
  ConditionNode& lt = *minus.operands[0].condition;
  lt.kind = ConditionKind::LTE;
  lt.operands[1].literal.emplace(40);
  tree.names.push_back(NameNode{"age", {}});
  const std::string printed = printQuery(tree);
  EXPECT_EQ(printed, "PROJECT(UNION(SELECT(Sailors, LTE(age, 40)), Sailors), sname, age)");
  // sameQuery accepts the fresh read of the printed text even though its spans differ from the
  // edited tree's. It rejects a tree whose last projected name is rating.
  EXPECT_TRUE(sameQuery(read(printed), tree));
  EXPECT_FALSE(sameQuery(read(printed), read("PROJECT(UNION(SELECT(Sailors, LTE(age, 40)), "
                                             "Sailors), sname, rating)")));
}

// sameQuery tells apart every part of a query, and nothing else.
TEST(QueryTreeTest, SameQueryComparesEveryPartButPlaces) {
  // The first comparison differs only in blanks and letter case. Each query in the loop changes a
  // single part: a literal, an attribute, a comparison, an added NOT, the rename's name, or one
  // renamed attribute.
  const QueryNode base = read("SELECT(RENAME(Sailors, S(a, b, c, d)), EQ(b, 'x'))");
  EXPECT_TRUE(sameQuery(base, read("select ( RENAME(Sailors,S(a,b,c,d)) ,EQ( b,'x'))")));
  for (const std::string_view other : {
           "SELECT(RENAME(Sailors, S(a, b, c, d)), EQ(b, 'y'))",
           "SELECT(RENAME(Sailors, S(a, b, c, d)), EQ(a, 'x'))",
           "SELECT(RENAME(Sailors, S(a, b, c, d)), NEQ(b, 'x'))",
           "SELECT(RENAME(Sailors, S(a, b, c, d)), EQ(b, b))",
           "SELECT(RENAME(Sailors, S(a, b, c, d)), NOT(EQ(b, 'x')))",
           "SELECT(RENAME(Sailors, T(a, b, c, d)), EQ(b, 'x'))",
           "SELECT(RENAME(Sailors, S(e, b, c, d)), EQ(b, 'x'))",
       }) {
    EXPECT_FALSE(sameQuery(base, read(other))) << other;
  }
  // A number and a string of the same digits are different literals.
  EXPECT_FALSE(
      sameQuery(read("SELECT(Sailors, EQ(sname, 1))"), read("SELECT(Sailors, EQ(sname, '1'))")));
}

// A query that raises an error while it is read has no tree; one that only
// rows could make fail has one.
TEST(QueryTreeTest, NoTreeWhereReadingRaises) {
  // These fail while being read: an unknown table, an unknown attribute, a missing closing
  // parenthesis, a union of tables with different schemas, an unknown condition keyword, and empty
  // text.
  for (const std::string_view query : {
           "Ships",
           "PROJECT(Sailors, colour)",
           "SELECT(Sailors, EQ(sname, 1)",
           "UNION(Sailors, Boats)",
           "SELECT(Sailors, LIKE(age, 1))",
           "",
       }) {
    EXPECT_FALSE(readQueryTree(query, tables()).has_value()) << query;
  }
}

}  // namespace
