// The character tests every reader shares. Only the space is a blank: a
// tab, a carriage return and every other byte are ordinary characters.
#pragma once

inline constexpr char kBlank = ' ';

constexpr bool isBlank(char c) { return c == kBlank; }

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parentheses and the comma, which end names in a query.
constexpr bool isDelimiter(char c) { return c == '(' || c == ',' || c == ')'; }

// The letters a to z in upper case; every other byte unchanged, whatever the
// locale.
constexpr char toUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The letters A to Z in lower case; every other byte unchanged.
constexpr char toLowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
