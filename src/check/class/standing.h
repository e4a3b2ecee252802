// How one answer of a class stands, for the class report's charts: each
// answer in exactly one standing, read off its verdict and its decision.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "check/grade/checker.h"

enum class Standing {
  RIGHT,              // verdict right
  DECIDED_WRONG,      // right on every instance, and the decision shows it wrong
  WRONG_ON_INSTANCE,  // wrong-result or wrong-schema on an instance
  ERROR,
  NOT_ALLOWED,
  LIMIT,
  MISSING,
};

// Every standing, in the order the charts stack them.
inline constexpr std::array<Standing, 7> kStandings = {
    Standing::RIGHT,  Standing::DECIDED_WRONG, Standing::WRONG_ON_INSTANCE,
    Standing::ERROR,  Standing::NOT_ALLOWED,   Standing::LIMIT,
    Standing::MISSING};

Standing standingOf(const AnswerResult& answer);

// Its name in the JSON ("decided-wrong"; a verdict's own name where it is
// one) and its words on the page ("Decided wrong"; a verdict's words where
// it is one).
std::string_view standingName(Standing standing);
std::string_view standingSays(Standing standing);

// Whether an answer of this standing is wrong: neither right nor missing.
// The class report groups each wrong answer by its mistake.
bool isWrong(Standing standing);

constexpr std::size_t standingIndex(Standing standing) {
  return static_cast<std::size_t>(standing);
}
