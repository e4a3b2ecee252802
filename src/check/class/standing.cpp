/*
 * Maps an answer's verdict to its standing, splitting wrong results into those only the decision
 * caught and those some instance caught. Each standing also gets its JSON name and page words,
 * reusing the verdict's own where the standing is one.
 */
#include "check/class/standing.h"

#include <algorithm>

Standing standingOf(const AnswerResult& answer) {
  switch (answer.verdict) {
    case Verdict::RIGHT:
      return Standing::RIGHT;
    case Verdict::WRONG_RESULT: {
      // Only the decision makes an answer that every instance accepts wrong.
      const bool everyInstanceRight =
          std::all_of(answer.instances.begin(), answer.instances.end(),
                      [](const InstanceResult& r) { return r.verdict == Verdict::RIGHT; });
      // std::all_of is true on an empty range, so a wrong-result answer with no instances counts
      // as decided wrong.
      return everyInstanceRight ? Standing::DECIDED_WRONG : Standing::WRONG_ON_INSTANCE;
    }
    case Verdict::WRONG_SCHEMA:
      // A schema mismatch always counts as wrong on an instance, whatever the instances' verdicts.
      return Standing::WRONG_ON_INSTANCE;
    case Verdict::ERROR:
      return Standing::ERROR;
    case Verdict::NOT_ALLOWED:
      return Standing::NOT_ALLOWED;
    case Verdict::LIMIT:
      return Standing::LIMIT;
    case Verdict::MISSING:
      return Standing::MISSING;
  }
  // Reached only for a value outside the enum's listed cases.
  return Standing::ERROR;
}

std::string_view standingName(Standing standing) {
  switch (standing) {
    case Standing::RIGHT:
      return verdictName(Verdict::RIGHT);
    case Standing::DECIDED_WRONG:
      return "decided-wrong";
    case Standing::WRONG_ON_INSTANCE:
      return "wrong-on-instance";
    case Standing::ERROR:
      return verdictName(Verdict::ERROR);
    case Standing::NOT_ALLOWED:
      return verdictName(Verdict::NOT_ALLOWED);
    case Standing::LIMIT:
      return verdictName(Verdict::LIMIT);
    case Standing::MISSING:
      return verdictName(Verdict::MISSING);
  }
  return {};
}

std::string_view standingSays(Standing standing) {
  switch (standing) {
    case Standing::RIGHT:
      return verdictEntry(Verdict::RIGHT).says;
    case Standing::DECIDED_WRONG:
      return "Decided wrong";
    case Standing::WRONG_ON_INSTANCE:
      return "Wrong on an instance";
    case Standing::ERROR:
      return verdictEntry(Verdict::ERROR).says;
    case Standing::NOT_ALLOWED:
      return verdictEntry(Verdict::NOT_ALLOWED).says;
    case Standing::LIMIT:
      return verdictEntry(Verdict::LIMIT).says;
    case Standing::MISSING:
      return verdictEntry(Verdict::MISSING).says;
  }
  return {};
}

bool isWrong(Standing standing) {
  // Error, not-allowed and limit standings count as wrong alongside the two wrong-result ones, so
  // mistakeGroupsOf groups them too, while missing answers are counted in the standings but never
  // grouped.
  return standing != Standing::RIGHT && standing != Standing::MISSING;
}
