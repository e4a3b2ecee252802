/*
 * Decides from a trace whether a query's reading breaks an exercise's keyword rules. keywordsRead
 * lists each token's keyword in reading order. brokenRule reports the first forbidden keyword
 * read, then, when readWhole, the first required one not read; an empty text means neither.
 */
#include "check/sheet/rules.h"

#include <algorithm>

#include "query/token.h"

std::vector<Keyword> keywordsRead(const QueryTrace& trace) {
  std::vector<Keyword> found;
  for (const Token& token : trace.tokens()) {
    if (token.keyword) found.push_back(*token.keyword);
  }
  return found;
}

std::string brokenRule(const Exercise& exercise, const QueryTrace& trace, bool readWhole) {
  const std::vector<Keyword> read = keywordsRead(trace);
  auto wasRead = [&](const Keyword& keyword) {
    return std::find(read.begin(), read.end(), keyword) != read.end();
  };
  for (const Keyword& keyword : exercise.forbid) {
    if (wasRead(keyword)) return std::string(keywordName(keyword)) + " is not allowed";
  }
  if (!readWhole) return {};
  for (const Keyword& keyword : exercise.require) {
    if (!wasRead(keyword)) return std::string(keywordName(keyword)) + " is required";
  }
  return {};
}
