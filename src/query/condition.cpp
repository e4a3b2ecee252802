#include "query/condition.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "model/query_error.h"
#include "query/query_tree.h"
#include "query/separator.h"
#include "query/trace.h"
#include "text/chars.h"
#include "text/reading_steps.h"

Condition::Condition(const Schema& schema, CharStream& text, bool operatorForm, QueryTrace* trace)
    : Condition(schema, text, operatorForm, trace, 0) {}

Condition::Condition(const Schema& schema, CharStream& text, bool operatorForm, QueryTrace* trace,
                     int depth) {
  if (operatorForm) {
    readCondition(schema, text, trace, depth);
  } else {
    readOperand(schema, text, trace);
  }
}

Condition::~Condition() {
  left_.reset();
  right_.reset();
}

void Condition::readCondition(const Schema& schema, CharStream& text, QueryTrace* trace,
                              int depth) {
  char c = '\0';
  if (!nextNonBlankOrFail(text, c)) throw QueryError(msg::kConstructCondition);

  std::string keyword;
  const std::size_t first = text.column();
  std::size_t last = first;
  if (!collectNonBlanksUntil(
          text, c, keyword, [](char k) { return k == '('; }, &last)) {
    if (!keyword.empty()) recordToken(trace, TokenKind::UNKNOWN, first, last);
    throw QueryError(msg::kConstructKeyword);
  }
  for (char& k : keyword) k = toUpperAscii(k);

  const ConditionKeyword* const known = findConditionKeyword(keyword);
  if (!keyword.empty()) {
    if (known != nullptr) {
      recordToken(trace, TokenKind::CONDITION_KEYWORD, first, last, known->kind);
      if (trace != nullptr) trace->conditionForm(known->kind, first, last);
    } else {
      recordToken(trace, TokenKind::UNKNOWN, first, last);
    }
  }
  recordDelimiter(trace, c, text.column());
  if (known == nullptr) throw QueryError(msg::kConstructToken);
  if (depth >= kMaxConditionDepth) throw QueryError(msg::kConstructDepth);

  // Each argument, then the character after it: the left child, then the
  // right one of a keyword that takes two.
  kind_ = known->kind;
  for (int i = 0; i < known->arguments; ++i) {
    (i == 0 ? left_ : right_)
        .reset(new Condition(schema, text, known->argumentsAreConditions, trace, depth + 1));
    char separator = '\0';  // not examined
    separatorStep(text, separator, trace);
  }
  if (trace != nullptr) trace->conditionEnd();
}

void Condition::readOperand(const Schema& schema, CharStream& text, QueryTrace* trace) {
  char c = '\0';
  if (!nextNonBlankOrFail(text, c)) throw QueryError(msg::kConstructOperand);
  const std::size_t first = text.column();

  if (c == '\'') {
    // An unclosed literal ends with the text.
    std::string literal;
    while (text.get(c) && c != '\'') literal += c;
    recordToken(trace, TokenKind::STRING, first, text.column());
    kind_ = ConditionKind::LITERAL;
    literal_.emplace(std::move(literal));
    if (trace != nullptr) trace->conditionLiteral(*literal_, TextSpan{first, text.column()});
    return;
  }

  if (isDigit(c)) {
    text.unget();
    std::int32_t number = 0;
    const bool fits = text.readInt(number);
    recordToken(trace, TokenKind::NUMBER, first, text.column());
    if (!fits) throw QueryError(msg::kConstructRange);
    kind_ = ConditionKind::LITERAL;
    literal_.emplace(number);
    if (trace != nullptr) trace->conditionLiteral(*literal_, TextSpan{first, text.column()});
    return;
  }

  std::string name;
  std::size_t last = first;
  const bool ended = !collectNonBlanksUntil(
      text, c, name, [](char k) { return k == ',' || k == ')'; }, &last);
  if (!name.empty()) recordToken(trace, TokenKind::ATTRIBUTE, first, last);
  if (ended) throw QueryError(msg::kConstructName);
  text.unget();  // the parent's separator step consumes it
  // An empty name matches nothing, even an attribute a RENAME left unnamed.
  attributeIndex_ = name.empty() ? -1 : findAttribute(schema, name);
  if (attributeIndex_ < 0) throw QueryError(msg::kConstructScheme);
  kind_ = ConditionKind::ATTRIBUTE;
  if (trace != nullptr) trace->conditionAttribute(std::move(name), TextSpan{first, last});
}

namespace {

// A row's value at a position; false past its end.
bool cellAt(const Row& row, std::size_t position, ValueView& cell) {
  if (position >= row.size()) return false;
  cell = viewOf(row[position]);
  return true;
}
bool cellAt(const RowParts& row, std::size_t position, ValueView& cell) {
  const Value* value = row.at(position);
  if (value == nullptr) return false;
  cell = viewOf(*value);
  return true;
}
bool cellAt(const std::vector<ValueView>& row, std::size_t position, ValueView& cell) {
  if (position >= row.size()) return false;
  cell = row[position];
  return true;
}

}  // namespace

template <class Cells>
ValueView Condition::operandValue(const Cells& row) const {
  switch (kind_) {
    case ConditionKind::LITERAL:
      return viewOf(*literal_);
    case ConditionKind::ATTRIBUTE: {
      ValueView cell;
      if (!cellAt(row, static_cast<std::size_t>(attributeIndex_), cell)) {
        throw QueryError(msg::kSelectShortRow);
      }
      return cell;
    }
    case ConditionKind::EQ:
    case ConditionKind::NEQ:
    case ConditionKind::LT:
    case ConditionKind::LTE:
    case ConditionKind::GT:
    case ConditionKind::GTE:
    case ConditionKind::AND:
    case ConditionKind::OR:
    case ConditionKind::NOT:
      break;
  }
  // A keyword node is no operand: the reader reads a comparison's arguments
  // as operands.
  throw QueryError(msg::kConstructToken);
}

bool Condition::evaluate(const Row& row) const { return evaluateOn(row); }

bool Condition::evaluate(const RowParts& row) const { return evaluateOn(row); }

bool Condition::evaluate(const std::vector<ValueView>& row) const { return evaluateOn(row); }

std::size_t Condition::valuesNeeded() const {
  std::size_t needed = kind_ == ConditionKind::ATTRIBUTE ? attributeIndex() + 1 : 0;
  if (left_) needed = std::max(needed, left_->valuesNeeded());
  if (right_) needed = std::max(needed, right_->valuesNeeded());
  return needed;
}

template <class Cells>
bool Condition::evaluateOn(const Cells& row) const {
  // A comparison's operands, the left one read first.
  const auto operands = [&] {
    return std::pair<ValueView, ValueView>{left_->operandValue(row), right_->operandValue(row)};
  };
  switch (kind_) {
    case ConditionKind::AND:
      return left_->evaluateOn(row) && right_->evaluateOn(row);
    case ConditionKind::OR:
      return left_->evaluateOn(row) || right_->evaluateOn(row);
    case ConditionKind::NOT:
      return !left_->evaluateOn(row);
    case ConditionKind::EQ: {
      const auto [l, r] = operands();
      return viewEquals(l, r);
    }
    case ConditionKind::NEQ: {
      const auto [l, r] = operands();
      return !viewEquals(l, r);
    }
    case ConditionKind::LT: {
      const auto [l, r] = operands();
      return viewLess(l, r);
    }
    case ConditionKind::LTE: {
      const auto [l, r] = operands();
      return viewLess(l, r) || viewEquals(l, r);
    }
    case ConditionKind::GT: {
      const auto [l, r] = operands();
      return viewLess(r, l);
    }
    case ConditionKind::GTE: {
      const auto [l, r] = operands();
      return viewLess(r, l) || viewEquals(l, r);
    }
    case ConditionKind::LITERAL:
    case ConditionKind::ATTRIBUTE:
      break;
  }
  // An operand leaf is read by its comparison, never evaluated as a
  // condition: a condition is read from its keyword.
  return false;
}
