// A student's raeval input file is read by the checker as raeval reads it:
// the query the checker grades is raeval's line 1, byte for byte, on any
// bytes (line ends of LF, CRLF and CR alone, quotes, byte-order marks
// anywhere).
#include "check/answers/answers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "io/driver.h"
#include "io/output.h"

namespace {

// The query raeval reads from input: its echo of line 1, the output's
// first line.
std::string raevalsQueryLine(std::string_view input) {
  StringOutput out;
  evaluateInput(input, out);
  const std::string& text = out.text();
  return text.substr(0, text.find('\n'));
}

TEST(AnswersTest, AnInputFilesQueryIsRaevalsLineOne) {
  const std::array<std::string_view, 7> cases = {
      "T\r\rT(a int)\r1\r",                          // CR alone: one line
      "SELECT(T, EQ(s, 'a\rb'))\n\nT(s char(4))\n",  // a CR inside a string stays
      "T\r\n\r\nT(a int)\r\n1\r\n",                  // CRLF: the CR before LF goes
      "\xEF\xBB\xBFT\n\nT(a int)\n",                 // a byte-order mark that opens it goes
      "T\xEF\xBB\xBF\n",                             // one anywhere else stays
      "T\r\r\n",                                     // only the last CR before LF goes
      "",                                            // no line at all
  };
  for (const std::string_view input : cases) {
    EXPECT_EQ(queryOfInputFile(input), raevalsQueryLine(input)) << input;
  }
  EXPECT_EQ(queryOfInputFile("T\r\rT(a int)\r1\r"), "T\r\rT(a int)\r1");
  EXPECT_EQ(queryOfInputFile("SELECT(T, EQ(s, 'a\rb'))\n"), "SELECT(T, EQ(s, 'a\rb'))");
}

TEST(AnswersTest, RandomBytesReadTheSameByBoth) {
  // Pieces that line ends, strings and byte-order marks are made of, and
  // some of a query and a table, so that raeval also loads and evaluates.
  const std::array<std::string_view, 16> pieces = {
      "\r",         "\n",       "\r\n", "'", "\xEF\xBB\xBF", "\xEF\xBB", "T", "(", ")",
      "SELECT(T, ", "EQ(a, 1)", " ",    ",", "T(a int)",     "1",        "\t"};
  std::mt19937_64 random(43);
  for (int round = 0; round < 5000; ++round) {
    std::string input;
    const std::size_t count = random() % 24;
    for (std::size_t i = 0; i < count; ++i) input += pieces[random() % pieces.size()];
    ASSERT_EQ(queryOfInputFile(input), raevalsQueryLine(input)) << input;
  }
}

}  // namespace
