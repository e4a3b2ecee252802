// The UTF-8 byte-order mark, which every reader of a text file drops where
// the file begins with one.
#pragma once

#include <string_view>

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// text without a byte-order mark at its beginning.
constexpr std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}
