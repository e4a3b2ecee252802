// Hints for a wrong answer, in levels that the sheet gives one by one:
// where to change the query (1), what kind of mistake it is (2), and the
// repaired query (3), which the decision calls right. A hint is only made
// of a repair the decision accepts, and of what the instances and the
// decision's database showed; it reveals no hidden row.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "check/compare/verdict.h"
#include "check/decide/decide.h"
#include "check/sheet/sheet.h"
#include "query/query_tree.h"

struct AnswerResult;

// Level 1: the smallest part of the query line to change, its columns
// (from 1, as an error's place) and its text.
struct HintPlace {
  TextSpan span;
  std::string text;
};

// Level 3: the answer repaired, and how the decision calls it right.
struct HintRepair {
  std::string query;
  RightKind right = RightKind::PROVED;  // PROVED or UP_TO
  std::size_t rows = 0;                 // UP_TO: the rows tried
};

// The hint of one wrong answer: levels is how many the exercise gives (1
// to kHintLevels); a level past it stays empty, and so does one that
// nothing fills (where and repair where no repair was found).
struct Hint {
  int levels = 0;
  std::optional<HintPlace> where;
  std::optional<std::string> kind;
  std::optional<HintRepair> repair;
};

// The hint of answer (checked as exercise's answer, its verdict final),
// where exercise gives hints and its verdict is wrong-result or
// wrong-schema; nothing otherwise. The repair is searched on the
// databases the sheet allows against the exercise's first reference,
// with decide's options for each candidate; where none is found, the kind
// says what the instances and the decision's database show instead. The
// same on every machine. Raises nothing but std::bad_alloc.
std::optional<Hint> hintOf(const Sheet& sheet, const Exercise& exercise, const AnswerResult& answer,
                           const DecideOptions& decide);

// The text of query at span (columns from 1, after a byte-order mark);
// empty where span has no place or lies past the query.
std::string spanText(std::string_view query, TextSpan span);
