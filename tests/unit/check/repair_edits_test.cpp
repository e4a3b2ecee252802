// The edits a repair tries: the kinds' table, each edit's text against the
// query it changes, two edits made together, and the visible instance's
// values against a sort of the rows the test made itself.
#include "check/edits/repair_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/sheet/sheet.h"
#include "ops/read_tree.h"

namespace {

// Every kind has a name of lowercase words and a sentence of its own that
// reads as words, not code: no brackets or operators, and no mark left once
// its names are filled in.
TEST(RepairEditsTest, EachKindIsSaidOnceInAStudentsWords) {
  std::set<std::string_view> names;
  std::set<std::string_view> sentences;
  for (const EditKindEntry& entry : kEditKinds) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_TRUE(sentences.insert(entry.sentence).second) << entry.sentence;
    EXPECT_EQ(entry.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos)
        << entry.name;
    EXPECT_EQ(editKindName(entry.kind), entry.name);
    const std::string filled = filledSentence(entry.kind, "a", "b");
    EXPECT_EQ(filled.find_first_of("(){}[]<>=_;\""), std::string::npos) << filled;
    EXPECT_FALSE(filled.empty());
  }
}

Sheet flights() {
  return readSheet(
      "=== schema\nFlight(fno int, orig char(3), dest char(3), dist int)\n"
      "Booking(fno int, name char(20))\n"
      "=== instance seen visible\nFlight(fno int, orig char(3), dest char(3), dist int)\n"
      "1, 'JFK', 'LAX', 2475\n\nBooking(fno int, name char(20))\n1, 'Ann'\n"
      "=== exercise e\n--- reference UNION(PROJECT(SELECT(Flight, GT(dist, 1000)), orig), "
      "PROJECT(Flight, dest))\n",
      "flights");
}

// Each edit is the query with its text in place of [begin, end), unlike the
// query and every other edit; a wrap keeps the text it replaces at its
// offset; the place lies in the query.
TEST(RepairEditsTest, EachEditIsItsTextInPlace) {
  const Sheet sheet = flights();
  const TableRegistry& tables = sheet.instances[0].registry;
  const std::optional<QueryNode> reference =
      readQueryTree(sheet.exercises[0].references[0].query, tables);
  ASSERT_TRUE(reference);
  EditSources sources;
  sources.reference = &*reference;
  sources.tables = sheet.schema;
  sources.visible = &tables;
  for (const std::string_view query :
       {"PROJECT(SELECT(Flight, GT(dist, '1000')), dest, orig)",
        "PROJECT(SELECT(PRODUCT(Flight, Booking), EQ(fno, fno)), name)",
        "MINUS(PROJECT(Flight, fno), PROJECT(Booking, fno))",
        "SELECT(Flight, AND(EQ(orig, 12), NOT(LT(fno, dist))))"}) {
    const std::optional<QueryNode> tree = readQueryTree(query, tables);
    ASSERT_TRUE(tree) << query;
    std::set<std::string> seen;
    for (const RepairEdit& edit : repairEditsOf(*tree, query, sources)) {
      ASSERT_LE(edit.begin, edit.end) << query;
      ASSERT_LE(edit.end, query.size()) << query;
      const std::string edited = editedQuery(query, edit);
      const std::string what = std::string(query) + " -> " + edited;
      EXPECT_NE(edited, query) << what;
      EXPECT_TRUE(seen.insert(edited).second) << what;
      if (edit.wraps) {
        EXPECT_EQ(edit.text.substr(*edit.wraps, edit.end - edit.begin),
                  query.substr(edit.begin, edit.end - edit.begin))
            << what;
      }
      EXPECT_GE(edit.place.first, 1U) << what;
      EXPECT_LE(edit.place.first, edit.place.last) << what;
      EXPECT_LE(edit.place.last, query.size()) << what;
      EXPECT_FALSE(edit.sentence.empty()) << what;
    }
  }
}

RepairEdit edit(std::size_t begin, std::size_t end, std::string text,
                std::optional<std::size_t> wraps = std::nullopt) {
  RepairEdit made;
  made.begin = begin;
  made.end = end;
  made.text = std::move(text);
  made.wraps = wraps;
  return made;
}

// Two edits are made together where they lie apart, or where one lies in
// the text the other wraps; not where they touch or overlap otherwise.
TEST(RepairEditsTest, TwoEditsAreMadeTogetherApartOrOneInsideTheOthersWrap) {
  constexpr std::string_view kQuery = "PROJECT(SELECT(T, GT(x, 1)), x)";
  // SELECT(T, GT(x, 1)) is [8, 27); T is [15, 16); GT is [18, 20); 1 is
  // [24, 25); the list's x is [29, 30).
  const RepairEdit gte = edit(18, 20, "GTE");
  const RepairEdit two = edit(24, 25, "2");
  const RepairEdit y = edit(29, 30, "y");
  const RepairEdit u = edit(15, 16, "U");
  const RepairEdit wrapped = edit(8, 27, "MINUS(SELECT(T, GT(x, 1)), T)", 6);
  const RepairEdit negated = edit(18, 26, "NOT(GT(x, 1))", 4);
  const RepairEdit plain = edit(8, 27, "T");
  const RepairEdit projected = edit(8, 27, "PROJECT(SELECT(T, GT(x, 1)), x)", 8);
  const RepairEdit paren = edit(20, 24, "(y, ");
  const RepairEdit three = edit(24, 27, "3))");
  struct Case {
    const RepairEdit& a;
    const RepairEdit& b;
    const char* both;  // "" where they cannot be made together
  };
  const std::vector<Case> cases = {
      {gte, y, "PROJECT(SELECT(T, GTE(x, 1)), y)"},
      {y, gte, "PROJECT(SELECT(T, GTE(x, 1)), y)"},
      {gte, two, "PROJECT(SELECT(T, GTE(x, 2)), x)"},
      {gte, negated, "PROJECT(SELECT(T, NOT(GTE(x, 1))), x)"},
      {two, negated, "PROJECT(SELECT(T, NOT(GT(x, 2))), x)"},
      {u, wrapped, "PROJECT(MINUS(SELECT(U, GT(x, 1)), T), x)"},
      {wrapped, negated, "PROJECT(MINUS(SELECT(T, NOT(GT(x, 1))), T), x)"},
      {projected, wrapped, "PROJECT(MINUS(PROJECT(SELECT(T, GT(x, 1)), x), T), x)"},
      {u, plain, ""},
      {gte, paren, ""},
      {negated, three, ""},
  };
  for (const Case& c : cases) {
    const std::string what = editedQuery(kQuery, c.a) + " + " + editedQuery(kQuery, c.b);
    EXPECT_EQ(combinable(c.a, c.b), *c.both != '\0') << what;
    EXPECT_EQ(combinedQuery(kQuery, c.a, c.b), c.both) << what;
  }
}

// The constants a literal compared with a column is given: the
// reference's of the column's type, then the least values of that column in
// the visible instance's tables the answer reads, each once, as a query
// writes them, twelve at most besides the one written (those one from a
// number written are its boundary's edits); against the rows sorted here.
TEST(RepairEditsTest, ALiteralIsGivenTheLeastValuesOfItsColumn) {
  std::mt19937 random(7);
  std::vector<int> numbers;
  std::vector<std::string> texts;
  std::string rows = "T(n int, s char(8))\n";
  for (int row = 0; row < 3000; ++row) {
    const int n = static_cast<int>(random() % 5000) + 3;
    std::string s = "s";
    s += std::to_string(random() % 4000);
    numbers.push_back(n);
    texts.push_back(s);
    rows += std::to_string(n) + ", '" + s + "'\n";
  }
  // Two small tables of a column n each: the second's values come after the
  // first's, those the first has not given.
  rows += "\nA(n int)\n9\n3\n3\n\nB(n int)\n3\n1\n7\n";
  const Sheet sheet = readSheet("=== instance seen visible\n" + rows +
                                    "=== exercise e\n--- reference SELECT(T, AND(EQ(n, 4000), "
                                    "NEQ(s, 'zz')))\n",
                                "values");
  const TableRegistry& tables = sheet.instances[0].registry;
  const std::optional<QueryNode> reference =
      readQueryTree(sheet.exercises[0].references[0].query, tables);
  ASSERT_TRUE(reference);
  EditSources sources;
  sources.reference = &*reference;
  sources.visible = &tables;
  // The constants each literal of query is given, in order.
  const auto constants = [&](std::string_view query) {
    const std::optional<QueryNode> tree = readQueryTree(query, tables);
    std::vector<std::vector<std::string>> given(2);
    if (!tree) return given;
    const std::size_t second = query.rfind("EQ(");
    for (const RepairEdit& made : repairEditsOf(*tree, query, sources)) {
      if (made.kind == EditKind::CONSTANT) given[made.begin > second ? 1 : 0].push_back(made.text);
    }
    return given;
  };
  const std::vector<std::vector<std::string>> big =
      constants("SELECT(T, AND(EQ(n, 4), EQ(s, 's1')))");
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<std::string> expected = {"4000"};
  for (const int n : numbers) {
    if (n != 4) expected.push_back(std::to_string(n));
  }
  expected.resize(12);
  std::erase_if(expected, [](const std::string& n) { return n == "3" || n == "5"; });
  EXPECT_EQ(big[0], expected);
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  expected = {"'zz'"};
  for (const std::string& s : texts) {
    if (s != "s1") expected.push_back(std::string(1, '\'').append(s).append(1, '\''));
  }
  expected.resize(12);
  EXPECT_EQ(big[1], expected);
  // A's column is n, B's is renamed: both are read, A's values first.
  EXPECT_EQ(constants("SELECT(PRODUCT(A, RENAME(B, C(m))), AND(EQ(n, 4), EQ(m, 3)))")[0],
            (std::vector<std::string>{"4000", "9", "1", "7"}));
}

}  // namespace
