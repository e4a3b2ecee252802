// What Gradescope's report shows of a long text: a line cut after so many
// characters, saying how many were left out, and a query shown around the
// place where reading stopped. A character is one of the text's JSON
// string (io/json_writer.h): a well-formed UTF-8 sequence, or a byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The most characters a shown line holds of its text (a query's echo, a row,
// a line of tables or results).
inline constexpr std::size_t kLineShown = 240;

// The rows missing or in excess that a report lists for an instance, a side;
// the rest are counted.
inline constexpr std::size_t kRowsListed = 20;

// line whole where it has at most kLineShown characters; else its first
// kLineShown and " ... (N more characters)".
std::string shownLine(std::string_view line);

// label and query, then a line with a ^ under the character that holds
// byte column (from 1; past the end, under the place after the last
// character) of query, the label's width of blanks before it. Of query, at
// most kLineShown / 2 characters before that character and kLineShown / 2
// from it on are shown; the cut part is replaced by "... (N characters) "
// before and " ... (N more characters)" after. label is ASCII.
std::vector<std::string> caretLines(std::string_view label, std::string_view query,
                                    std::size_t column);
