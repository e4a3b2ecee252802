/*
 * Unit tests for the value model: integers and strings, rows of them, removal of duplicates that
 * keeps order, and attribute compatibility and lookup. Values of different kinds are never equal
 * and are never ordered either way. Strings compare by unsigned bytes, and embedded zero bytes
 * count. Rows compare element by element. distinctInOrder is checked against a quadratic reference
 * on random lists built from a fixed seed.
 */
#include "model/value.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Short builders for string and integer values, so the case tables stay compact.
Value s(const char* text) { return Value(std::string(text)); }
Value n(int number) { return Value(number); }

// Mixed kinds are unordered in both directions, so valueLess is not a total order across kinds.
TEST(ValueTest, IntegersAndStringsNeverMeet) {
  EXPECT_FALSE(valueEquals(n(5), s("5")));
  EXPECT_FALSE(valueLess(n(5), s("5")));
  EXPECT_FALSE(valueLess(s("5"), n(5)));
}

TEST(ValueTest, StringsOrderByUnsignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // "B" < "a" because 0x42 < 0x61, so the order is case-sensitive. "z" < "\x80" holds only if
  // bytes compare unsigned (0x7a < 0x80); with signed chars, 0x80 would come first.
  const Case cases[] = {
      {"abc", "abd", true}, {"abc", "abcd", true},   {"abcd", "abc", false}, {"B", "a", true},
      {"a", "B", false},    {"", "a", true},         {"a", "a", false},      {"", "", false},
      {"z", "\x80", true},  {"\xff", "\x80", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valueLess(s(c.a), s(c.b)), c.less) << '"' << c.a << "\" < \"" << c.b << '"';
  }
  EXPECT_TRUE(valueEquals(s("x y"), s("x y")));
  EXPECT_FALSE(valueEquals(s("a"), s("A")));
}

TEST(ValueTest, IntegersOrderAsSigned) {
  EXPECT_TRUE(valueLess(n(-1), n(0)));
  // The minimum int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // an int.
  EXPECT_TRUE(valueLess(n(-2147483647 - 1), n(2147483647)));
  EXPECT_FALSE(valueLess(n(3), n(3)));
  EXPECT_TRUE(valueEquals(n(7), n(7)));
}

// The texts sit on both sides of the inline limit, at 12 and 13 bytes, and include embedded zeros
// and high bytes.
TEST(ValueTest, TextsOfEveryLengthSurviveCopiesAndMoves) {
  // 12 bytes are held in the value itself, 13 and more in a block of their
  // own; 0 bytes are ordinary bytes either way.
  for (const std::string& text :
       {std::string(), std::string("abcdefghijkl"), std::string("abcdefghijklm"),
        std::string("a\0b", 3), std::string(12, '\0'), std::string(300, '\xff')}) {
    const Value original(text);
    ASSERT_TRUE(original.isString());
    EXPECT_EQ(original.text(), text) << text.size();
    Value copy(original);
    Value assigned(1);
    assigned = original;
    EXPECT_EQ(copy.text(), text) << text.size();
    EXPECT_EQ(assigned.text(), text) << text.size();
    // A non-empty copy must point at its own bytes, not the original's; an empty text has no bytes
    // to compare.
    if (!text.empty()) {
      EXPECT_NE(copy.text().data(), original.text().data()) << text.size();
    }
    Value moved(std::move(copy));
    EXPECT_EQ(moved.text(), text) << text.size();
    // Assigning an integer over a string must drop the text, after which text() reads as empty.
    assigned = Value(7);
    EXPECT_FALSE(assigned.isString());
    EXPECT_EQ(assigned.number(), 7);
    EXPECT_EQ(assigned.text(), "");
    EXPECT_EQ(original.text(), text) << text.size();
  }
  // Pins the value's size, so the inline capacity described above keeps its room.
  EXPECT_EQ(sizeof(Value), 16u);
}

TEST(ValueTest, LongTextsCompareByBytesToo) {
  const std::string shared(20, 'x');
  EXPECT_TRUE(valueLess(s((shared + "a").c_str()), s((shared + "b").c_str())));
  EXPECT_TRUE(valueLess(s("abcdefghijkl"), s("abcdefghijklm")));
  // "ab\0" is three bytes, one longer than "ab", so it is greater and not equal; a comparison
  // stopping at the zero would call them equal.
  EXPECT_FALSE(valueEquals(Value(std::string("ab\0", 3)), s("ab")));
  EXPECT_TRUE(valueLess(s("ab"), Value(std::string("ab\0", 3))));
}

TEST(RowTest, GrowsAndCopiesDeeply) {
  Row row;
  EXPECT_TRUE(row.empty());
  // Even indices hold the integer i and odd ones hold i copies of 'q', so the index alone gives
  // the expected value (index 3 is "qqq").
  for (int i = 0; i < 100; ++i) {
    if (i % 2 == 0) {
      row.emplace_back(i);
    } else {
      row.push_back(Value(std::string(static_cast<std::size_t>(i), 'q')));
    }
  }
  Row copy = row;
  Row joined{n(-1)};
  joined.append(row);
  // Changing the source after copying checks that copy and joined do not share elements with it.
  row[0] = s("changed");
  ASSERT_EQ(copy.size(), 100u);
  ASSERT_EQ(joined.size(), 101u);
  for (std::size_t i = 0; i < 100; ++i) {
    const Value& v = copy[i];
    EXPECT_EQ(v.isString(), i % 2 == 1) << i;
    if (v.isString()) {
      EXPECT_EQ(v.text(), std::string(i, 'q')) << i;
    } else {
      EXPECT_EQ(v.number(), static_cast<int>(i)) << i;
    }
    // joined is offset by one because it starts with -1.
    EXPECT_TRUE(valueEquals(joined[i + 1], v)) << i;
  }
  EXPECT_EQ(joined[0].number(), -1);
  Row assigned{s("x")};
  assigned = copy;
  EXPECT_TRUE(rowEquals(assigned, copy));
  Row taken = std::move(assigned);
  EXPECT_TRUE(rowEquals(taken, copy));
}

TEST(RowTest, EqualityNeedsTheSameLength) {
  EXPECT_TRUE(rowEquals(Row{}, Row{}));
  EXPECT_FALSE(rowLess(Row{}, Row{}));
  EXPECT_FALSE(rowEquals(Row{n(1), n(2)}, Row{n(1), n(2), n(3)}));
  EXPECT_TRUE(rowEquals(Row{n(1), s("x")}, Row{n(1), s("x")}));
}

TEST(RowTest, OrderIsDecidedAtTheFirstDifference) {
  struct Case {
    Row a;
    Row b;
    bool aLess;
    bool bLess;
  };
  // In the second case the integers compare numerically (2 < 10), not as text. In the last case, 1
  // < 2 decides the order, so 9 against 0 is never reached.
  const Case cases[] = {
      {{n(1), s("x")}, {n(1), s("y")}, true, false},
      {{n(2), s("a")}, {n(10), s("a")}, true, false},
      // a proper prefix is not less, nor is the longer row
      {{n(1), n(2)}, {n(1), n(2), n(3)}, false, false},
      // values of different kinds at the first difference: unordered
      {{n(1), s("x")}, {n(1), n(7)}, false, false},
      {{n(1), n(9)}, {n(2), n(0)}, true, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(rowLess(cases[i].a, cases[i].b), cases[i].aLess) << "case " << i;
    EXPECT_EQ(rowLess(cases[i].b, cases[i].a), cases[i].bLess) << "case " << i;
    EXPECT_FALSE(rowEquals(cases[i].a, cases[i].b)) << "case " << i;
  }
}

// distinctInOrder against the plain way: each value kept where no equal one
// came before it. Random lists drawn from values that reach the edges:
// both kinds, the integer limits, the empty string, strings that read as
// numbers, punctuation and bytes above 127, prefixes of each other.
TEST(ValueTest, DistinctInOrderKeepsEachValueWhereItFirstAppears) {
  const std::vector<Value> pool = {
      n(0),   n(-1),  n(1),   n(2147483647), n(-2147483647 - 1), n(5),      s(""),
      s("5"), s("0"), s("a"), s("ab"),       s("a\x01"),         s("\xff"), s("\xe8"),
      s(" "), s("'"), s(",")};
  // A fixed seed makes every failing round repeat from run to run.
  std::mt19937 random(20261214);
  for (int round = 0; round < 500; ++round) {
    std::vector<Value> values;
    // Lengths run from 0 to 39, so empty lists are covered too.
    const std::size_t length = random() % 40;
    for (std::size_t i = 0; i < length; ++i) values.push_back(pool[random() % pool.size()]);
    std::vector<Value> plain;
    for (const Value& value : values) {
      bool seen = false;
      for (const Value& kept : plain) seen = seen || valueEquals(kept, value);
      if (!seen) plain.push_back(value);
    }
    const std::vector<Value> distinct = distinctInOrder(values);
    ASSERT_EQ(distinct.size(), plain.size()) << "round " << round;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // Matching kinds are also required, since valueEquals alone would accept a value of the
      // wrong kind only if kinds could ever be equal.
      EXPECT_TRUE(valueEquals(distinct[i], plain[i]) &&
                  distinct[i].isString() == plain[i].isString())
          << "round " << round << ", value " << i;
    }
  }
}

TEST(AttributeTest, CompatibilityIsTypeAndLength) {
  // Names do not matter for compatibility; only type and length do.
  EXPECT_TRUE(attributesCompatible(Attribute("a"), Attribute("b")));
  EXPECT_FALSE(attributesCompatible(Attribute("a"), Attribute("a", 10)));
  EXPECT_FALSE(attributesCompatible(Attribute("a", 10), Attribute("a", 20)));
  EXPECT_TRUE(attributesCompatible(Attribute("a", 10), Attribute("b", 10)));
}

TEST(AttributeTest, LookupTakesTheFirstMatchExactly) {
  // "a" appears twice, and lookup must return the first, index 0. Matching is case-sensitive, and
  // -1 means absent.
  const Schema schema = {Attribute("a"), Attribute("b", 3), Attribute("a", 5)};
  EXPECT_EQ(findAttribute(schema, "a"), 0);
  EXPECT_EQ(findAttribute(schema, "b"), 1);
  EXPECT_EQ(findAttribute(schema, "A"), -1);
  EXPECT_EQ(findAttribute(schema, ""), -1);
}

}  // namespace
