#include "io/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string text;
  std::string json;
};

TEST(JsonWriter, QuotesEveryByteAsValidJsonThatKeepsTheBytes) {
  const Case cases[] = {
      {"", "\"\""},
      {"PROJECT(T, a)", "\"PROJECT(T, a)\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
      // Well-formed UTF-8 passes: two, three and four bytes.
      {"\xc3\xa9t\xc3\xa9 \xe2\x86\x94 \xf0\x9f\x98\x80",
       "\"\xc3\xa9t\xc3\xa9 \xe2\x86\x94 \xf0\x9f\x98\x80\""},
      // Any other byte stands for itself as U+F700 plus the byte: a lone
      // continuation byte, a lead byte without its continuation, an
      // overlong form, a surrogate, a sequence cut short.
      {"\x80", "\"\\uf780\""},
      {"\xc3(", "\"\\uf7c3(\""},
      {"\xc0\xaf", "\"\\uf7c0\\uf7af\""},
      {"\xed\xa0\x80", "\"\\uf7ed\\uf7a0\\uf780\""},
      {"\xe2\x86", "\"\\uf7e2\\uf786\""},
      // And so do the bytes of a character U+F700 to U+F7FF, which would
      // otherwise read back as that byte; its neighbours pass.
      {"\xef\x9c\x80", "\"\\uf7ef\\uf79c\\uf780\""},
      {"\xef\x9f\xbf", "\"\\uf7ef\\uf79f\\uf7bf\""},
      {"\xef\x9b\xbf\xef\xa0\x80", "\"\xef\x9b\xbf\xef\xa0\x80\""},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

}  // namespace
