// The keywords of the query language, each spelled once: the operator
// keywords, which begin a form, and the condition keywords, which begin a
// condition. The readers, the trace, the checker's rules and its audit all
// take a keyword's kind from these tables; no other code spells one.
#pragma once

#include <array>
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
