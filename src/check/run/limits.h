// What one evaluation of a query may spend in the checker: steps of work and
// the values built, both counted, so that an evaluation passes a limit at the
// same point on every machine, and a wall-clock time as a safety net only.
// An evaluation past any of them ends with the verdict "limit".
#pragma once

#include <cstdint>
#include <string_view>

struct Limits {
  // The steps of work of one evaluation (model/evaluation_budget.h: each row
  // an operator steps over, builds or merges counts one, as does each
  // comparison past a condition's first on a row). The default takes about
  // two seconds natively, a few in the page.
  std::uint64_t work = 200'000'000;
  // The values (cells) one evaluation may build, counted as they are made
  // (a row of n values counts n; rows moved or borrowed count nothing). The
  // default, about 20 million, keeps an evaluation within a few hundred MB.
  std::uint64_t values = 20'000'000;
  // A safety net only, for work the steps count poorly: the wall-clock time
  // of one evaluation, in milliseconds, far beyond what the work allows.
  std::uint32_t milliseconds = 60'000;
};

// What every report says where the clock, not the counted work, ended a run
// (the limit "clock"): the grader's fault, on a machine too loaded, never
// the answer's.
inline constexpr std::string_view kOutOfTime = "the grader ran out of time";
