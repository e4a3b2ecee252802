// An edit that puts one word, name or value of the query for another: what
// the query wrote and what the edit puts there, kept as data so that a
// reader who counts mistakes ("wrote LT where LTE was meant") needs no
// parsing of the change's words.
#pragma once

#include <string>

struct Swap {
  std::string from;  // as the query wrote it: "LT", "39", "'red'", "age"
  std::string to;    // what the edit puts there: "LTE", "40", "'green'", "rating"
};

// The change a swap makes, as the reports name it: "LT -> LTE".
inline std::string swapChange(const Swap& swap) { return swap.from + " -> " + swap.to; }
