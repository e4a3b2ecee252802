/*
 * Turns a 1-based column span of the query line into its text, or into words.
 */
#include "check/hints/query_place.h"

#include "text/byte_order_mark.h"

std::string spanText(std::string_view query, TextSpan span) {
  const std::string_view line = withoutByteOrderMark(query);
  if (span.empty() || span.last < span.first || span.first > line.size()) return {};
  // Columns count from 1, so span 3 to 5 starts at offset 2 and takes three bytes; substr clips a
  // span running past the end.
  return std::string(line.substr(span.first - 1, span.last - span.first + 1));
}

std::string columnsText(TextSpan span) {
  if (span.first == span.last) return "column " + std::to_string(span.first);
  return "columns " + std::to_string(span.first) + "-" + std::to_string(span.last);
}
