#include "io/json_writer.h"

#include <gtest/gtest.h>

#include <functional>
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

// The writer places the commas: between members and elements at every
// depth, never after a key, before an opening bracket or at an end.
TEST(JsonWriter, PlacesTheCommasBetweenMembersAndElementsAtEveryDepth) {
  struct Written {
    std::function<void(JsonWriter&)> write;
    std::string json;
  };
  const Written cases[] = {
      {[](JsonWriter& w) { w.beginObject().endObject(); }, "{}"},
      {[](JsonWriter& w) { w.beginArray().endArray(); }, "[]"},
      {[](JsonWriter& w) { w.beginArray().number(-1).number(0U).string("").endArray(); },
       "[-1,0,\"\"]"},
      {[](JsonWriter& w) {
         w.beginObject().key("a").number(9223372036854775807LL).key("b").boolean(false);
         w.key("c").null().key("d").beginArray().endArray().key("e").beginObject().endObject();
         w.endObject();
       },
       "{\"a\":9223372036854775807,\"b\":false,\"c\":null,\"d\":[],\"e\":{}}"},
      {[](JsonWriter& w) {
         w.beginArray().beginObject().key("x").beginArray().beginArray().endArray();
         w.beginObject().endObject().endArray().endObject().beginObject().endObject().endArray();
       },
       "[{\"x\":[[],{}]},{}]"},
      {[](JsonWriter& w) {
         w.beginObject().key("k\"").stringOrNull(true, "v\n").key("n").stringOrNull(false, "v");
         w.key("m").numberOrNull(true, 18446744073709551615ULL).key("o").numberOrNull(false, 1);
         w.endObject();
       },
       "{\"k\\\"\":\"v\\n\",\"n\":null,\"m\":18446744073709551615,\"o\":null}"},
      {[](JsonWriter& w) { w.beginArray().raw("[1,2]").raw("{}").endArray(); }, "[[1,2],{}]"},
      // A line break goes after the comma, before the element it opens.
      {[](JsonWriter& w) {
         w.beginArray().lineBreak().number(1).lineBreak().beginObject().endObject().endArray();
       },
       "[\n1,\n{}]"},
  };
  for (const Written& c : cases) {
    JsonWriter writer;
    c.write(writer);
    EXPECT_EQ(writer.text(), c.json);
  }
}

}  // namespace
