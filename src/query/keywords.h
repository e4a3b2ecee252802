// The keywords of the query language, each spelled once: the operator
// keywords, which begin a form, and the condition keywords, which begin a
// condition. The readers, the trace, the checker's rules and its audit all
// take a keyword's kind from these tables; no other code spells one.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

enum class OperatorKind { UNION, MINUS, PRODUCT, PROJECT, RENAME, SELECT };

// An operator keyword, in capitals, and its kind.
struct OperatorKeyword {
  std::string_view keyword;
  OperatorKind kind;
};

// The operator keywords, in the order the forms are tried.
inline constexpr std::array<OperatorKeyword, 6> kOperatorKeywords = {{
    {"UNION", OperatorKind::UNION},
    {"MINUS", OperatorKind::MINUS},
    {"PRODUCT", OperatorKind::PRODUCT},
    {"PROJECT", OperatorKind::PROJECT},
    {"RENAME", OperatorKind::RENAME},
    {"SELECT", OperatorKind::SELECT},
}};

enum class ConditionKind { EQ, NEQ, LT, LTE, GT, GTE, AND, OR, NOT, LITERAL, ATTRIBUTE };

// A condition keyword, in capitals, and what it reads after its "(": the
// node's kind and its arguments, how many and whether each is a condition
// (AND, OR, NOT) or an operand (the comparisons).
struct ConditionKeyword {
  std::string_view keyword;
  ConditionKind kind;
  int arguments;
  bool argumentsAreConditions;
};

// The condition keywords, the one table the reader reads them from, in the
// order they are tried.
inline constexpr std::array<ConditionKeyword, 9> kConditionKeywords = {{
    {"EQ", ConditionKind::EQ, 2, false},
    {"NEQ", ConditionKind::NEQ, 2, false},
    {"LT", ConditionKind::LT, 2, false},
    {"LTE", ConditionKind::LTE, 2, false},
    {"GT", ConditionKind::GT, 2, false},
    {"GTE", ConditionKind::GTE, 2, false},
    {"AND", ConditionKind::AND, 2, true},
    {"OR", ConditionKind::OR, 2, true},
    {"NOT", ConditionKind::NOT, 1, true},
}};

// Whether kind is an operator kind: true for each, whose switch names them
// all (a kind added to the enum fails to compile until it is named here),
// and false past them; the tables above are checked against it below.
constexpr bool isOperatorKind(OperatorKind kind) {
  switch (kind) {
    case OperatorKind::UNION:
    case OperatorKind::MINUS:
    case OperatorKind::PRODUCT:
    case OperatorKind::PROJECT:
    case OperatorKind::RENAME:
    case OperatorKind::SELECT:
      return true;
  }
  return false;
}

// The same for condition kinds; for a kind that no keyword begins (an
// operand leaf) too.
constexpr bool isConditionKind(ConditionKind kind) {
  switch (kind) {
    case ConditionKind::EQ:
    case ConditionKind::NEQ:
    case ConditionKind::LT:
    case ConditionKind::LTE:
    case ConditionKind::GT:
    case ConditionKind::GTE:
    case ConditionKind::AND:
    case ConditionKind::OR:
    case ConditionKind::NOT:
    case ConditionKind::LITERAL:
    case ConditionKind::ATTRIBUTE:
      return true;
  }
  return false;
}

// How many kinds an enum numbered from 0 has, as isKind says.
template <class Kind>
constexpr int kindCount(bool (*isKind)(Kind)) {
  int count = 0;
  while (isKind(static_cast<Kind>(count))) ++count;
  return count;
}

// How many entries of table have kind.
template <class Table, class Kind>
constexpr int entriesOf(const Table& table, Kind kind) {
  int found = 0;
  for (const auto& entry : table) found += entry.kind == kind ? 1 : 0;
  return found;
}

// Every operator kind has one keyword; every condition kind one, but the
// operand leaves, which no keyword begins.
constexpr bool everyKindSpelledOnce() {
  for (int k = 0; k < kindCount(isOperatorKind); ++k) {
    if (entriesOf(kOperatorKeywords, static_cast<OperatorKind>(k)) != 1) return false;
  }
  for (int k = 0; k < kindCount(isConditionKind); ++k) {
    const auto kind = static_cast<ConditionKind>(k);
    const bool leaf = kind == ConditionKind::LITERAL || kind == ConditionKind::ATTRIBUTE;
    if (entriesOf(kConditionKeywords, kind) != (leaf ? 0 : 1)) return false;
  }
  return kOperatorKeywords.size() == static_cast<std::size_t>(kindCount(isOperatorKind)) &&
         kConditionKeywords.size() + 2 == static_cast<std::size_t>(kindCount(isConditionKind));
}
static_assert(everyKindSpelledOnce(), "the keyword tables spell every kind once");

// The operator keyword of kind, in capitals.
constexpr std::string_view operatorKeyword(OperatorKind kind) {
  for (const OperatorKeyword& entry : kOperatorKeywords) {
    if (entry.kind == kind) return entry.keyword;
  }
  return {};
}

// The entry of a condition keyword's kind; null for LITERAL and ATTRIBUTE,
// which no keyword begins.
constexpr const ConditionKeyword* conditionKeywordOf(ConditionKind kind) {
  for (const ConditionKeyword& entry : kConditionKeywords) {
    if (entry.kind == kind) return &entry;
  }
  return nullptr;
}

// The entry of keyword, which is in capitals with no blanks; null for a word
// that is no condition keyword.
constexpr const ConditionKeyword* findConditionKeyword(std::string_view keyword) {
  for (const ConditionKeyword& entry : kConditionKeywords) {
    if (entry.keyword == keyword) return &entry;
  }
  return nullptr;
}

// A keyword of either table: what an exercise's rules name, and what a
// keyword token of the trace was read as.
using Keyword = std::variant<OperatorKind, ConditionKind>;

// The keyword's spelling, in capitals.
constexpr std::string_view keywordName(Keyword keyword) {
  if (const OperatorKind* kind = std::get_if<OperatorKind>(&keyword)) return operatorKeyword(*kind);
  const ConditionKeyword* entry = conditionKeywordOf(std::get<ConditionKind>(keyword));
  return entry == nullptr ? std::string_view() : entry->keyword;
}

// The keyword spelled word (in capitals, no blanks), of either table;
// nothing for a word that is no keyword.
constexpr std::optional<Keyword> findKeyword(std::string_view word) {
  for (const OperatorKeyword& entry : kOperatorKeywords) {
    if (entry.keyword == word) return Keyword(entry.kind);
  }
  if (const ConditionKeyword* entry = findConditionKeyword(word)) return Keyword(entry->kind);
  return std::nullopt;
}
