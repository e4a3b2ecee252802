#include "check/report/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ShownLine, CutsAfterTheLimitInCharactersSayingHowManyWereLeftOut) {
  struct Case {
    std::string line;
    std::string shown;
  };
  const std::string full(kLineShown, 'a');
  const Case cases[] = {
      {"", ""},
      {full, full},
      {full + "b", full + " ... (1 more characters)"},
      // A well-formed UTF-8 sequence is one character, a stray byte too.
      {repeated("\xc3\xa9", kLineShown) + "\xc3\xa9\xe9",
       repeated("\xc3\xa9", kLineShown) + " ... (2 more characters)"},
      {std::string(kLineShown - 1, 'a') + "\xe9\xe9",
       std::string(kLineShown - 1, 'a') + "\xe9 ... (1 more characters)"},
  };
  for (const Case& c : cases) EXPECT_EQ(shownLine(c.line), c.shown) << c.line.size();
}

TEST(CaretLines, PutTheCaretUnderTheCharacterWhereReadingStopped) {
  struct Case {
    std::string query;
    std::size_t column;
    Lines lines;
  };
  const std::size_t half = kLineShown / 2;
  const std::string head = "... (30 characters) ";
  const Case cases[] = {
      {"PROJECT(V, a)", 9, {"q: PROJECT(V, a)", std::string(11, ' ') + "^"}},
      // Past the end: under the place after the last character.
      {"T(", 3, {"q: T(", "     ^"}},
      {"", 1, {"q: ", "   ^"}},
      // The caret counts characters, not bytes: "é" is two bytes, a stray one.
      {"\xc3\xa9\xe9x", 4, {"q: \xc3\xa9\xe9x", "     ^"}},
      // Cut on both sides: half before the caret's character, half from it.
      {std::string(half + 30, 'a') + std::string(half + 30, 'b'),
       half + 31,
       {"q: " + head + std::string(half, 'a') + std::string(half, 'b') +
            " ... (30 more characters)",
        std::string(3 + head.size() + half, ' ') + "^"}},
  };
  for (const Case& c : cases) EXPECT_EQ(caretLines("q: ", c.query, c.column), c.lines) << c.query;
}

}  // namespace
