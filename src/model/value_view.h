// A cell as it is read, wherever it is kept: a general Value or a packed
// row's bytes. Views are what printing, conditions and sort keys look at, so
// that the same code reads both kinds of row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/value.h"

// An integer or a string; a string's text lies where it was read and must
// outlive the view. number is 0 for a string.
struct ValueView {
  std::string_view text;
  std::int32_t number = 0;
  bool isString = false;

  static ValueView ofNumber(std::int32_t n) { return {{}, n, false}; }
  static ValueView ofText(std::string_view t) { return {t, 0, true}; }
};

// The characters the value takes printed: an integer's digits and its sign,
// a string's text and its two quotes.
inline std::size_t printedLength(const ValueView& value) {
  if (value.isString) return value.text.size() + 2;
  std::size_t length = value.number < 0 ? 2 : 1;
  for (std::int64_t m = value.number < 0 ? -static_cast<std::int64_t>(value.number) : value.number;
       m >= 10; m /= 10) {
    ++length;
  }
  return length;
}

inline ValueView viewOf(const Value& value) {
  return value.isString() ? ValueView::ofText(value.text()) : ValueView::ofNumber(value.number());
}

inline Value valueOf(const ValueView& view) {
  return view.isString ? Value(view.text) : Value(view.number);
}

// valueEquals and valueLess on views, with the same meaning.
inline bool viewEquals(const ValueView& a, const ValueView& b) {
  if (a.isString != b.isString) return false;
  return a.isString ? a.text == b.text : a.number == b.number;
}

inline bool viewLess(const ValueView& a, const ValueView& b) {
  if (a.isString != b.isString) return false;
  // string_view orders bytes as unsigned char.
  return a.isString ? a.text < b.text : a.number < b.number;
}

// rowEquals and rowLess on rows given as views, with the same meaning.
inline bool viewRowEquals(const std::vector<ValueView>& a, const std::vector<ValueView>& b) {
  return rowEqualsBy(a, b, viewEquals);
}
inline bool viewRowLess(const std::vector<ValueView>& a, const std::vector<ValueView>& b) {
  return rowLessBy(a, b, viewEquals, viewLess);
}
