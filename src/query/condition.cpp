#include "query/condition.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/evaluation_budget.h"
#include "model/query_error.h"
#include "query/query_tree.h"
#include "query/separator.h"
#include "query/trace.h"
#include "text/chars.h"
#include "text/reading_steps.h"

Condition::Condition(const Schema& schema, CharStream& text, bool operatorForm, QueryTrace* trace) {
  if (operatorForm) {
    read(schema, text, trace);
    layOut();
  } else {
    readOperand(schema, text, trace);
  }
}

Condition::Condition(const Schema& schema, const ConditionNode& node) {
  // Each node is read before its operands, from a list, not by recursion:
  // a deep condition takes no stack.
  std::vector<std::pair<Condition*, const ConditionNode*>> pending{{this, &node}};
  while (!pending.empty()) {
    const auto [target, source] = pending.back();
    pending.pop_back();
    target->kind_ = source->kind;
    switch (source->kind) {
      case ConditionKind::LITERAL:
        if (!source->literal) throw QueryError(msg::kConstructOperand);
        target->literal_ = source->literal;
        continue;
      case ConditionKind::ATTRIBUTE:
        target->attributeIndex_ =
            source->attribute.empty() ? -1 : findAttribute(schema, source->attribute);
        if (target->attributeIndex_ < 0) throw QueryError(msg::kConstructScheme);
        continue;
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
    // A keyword node holds what its keyword reads: conditions or operands,
    // as many as it takes.
    const ConditionKeyword* const keyword = conditionKeywordOf(source->kind);
    if (keyword == nullptr ||
        source->operands.size() != static_cast<std::size_t>(keyword->arguments)) {
      throw QueryError(msg::kConstructCondition);
    }
    for (const ConditionNode& operand : source->operands) {
      const bool leaf =
          operand.kind == ConditionKind::LITERAL || operand.kind == ConditionKind::ATTRIBUTE;
      if (leaf == keyword->argumentsAreConditions) throw QueryError(msg::kConstructCondition);
    }
    target->left_.reset(new Condition());
    pending.emplace_back(target->left_.get(), &source->operands[0]);
    if (source->operands.size() > 1) {
      target->right_.reset(new Condition());
      pending.emplace_back(target->right_.get(), &source->operands[1]);
    }
  }
  if (left_) layOut();
}

Condition::~Condition() {
  // The nodes below are taken apart one at a time, each with no children
  // left when it is freed: a deep condition takes no stack.
  std::vector<std::unique_ptr<Condition>> below;
  if (left_) below.push_back(std::move(left_));
  if (right_) below.push_back(std::move(right_));
  while (!below.empty()) {
    std::unique_ptr<Condition> node = std::move(below.back());
    below.pop_back();
    if (node->left_) below.push_back(std::move(node->left_));
    if (node->right_) below.push_back(std::move(node->right_));
  }
}

void Condition::read(const Schema& schema, CharStream& text, QueryTrace* trace) {
  // The keyword nodes whose arguments are being read, the root first, and
  // how many of each were read.
  struct Open {
    Condition* node;
    const ConditionKeyword* keyword;
    int read;
  };
  std::vector<Open> open;
  open.push_back({this, &readKeyword(text, trace, 0), 0});
  while (!open.empty()) {
    Open& top = open.back();
    if (top.read == top.keyword->arguments) {
      if (trace != nullptr) trace->conditionEnd();
      open.pop_back();
      if (open.empty()) return;
      char separator = '\0';  // not examined
      separatorStep(text, separator, trace);
      continue;
    }
    // Each argument, then the character after it: the left child, then the
    // right one of a keyword that takes two.
    std::unique_ptr<Condition>& slot = top.read == 0 ? top.node->left_ : top.node->right_;
    ++top.read;
    slot.reset(new Condition());
    if (top.keyword->argumentsAreConditions) {
      Condition* child = slot.get();
      const ConditionKeyword& keyword = child->readKeyword(text, trace, open.size());
      open.push_back({child, &keyword, 0});
      continue;
    }
    slot->readOperand(schema, text, trace);
    char separator = '\0';  // not examined
    separatorStep(text, separator, trace);
  }
}

const ConditionKeyword& Condition::readKeyword(CharStream& text, QueryTrace* trace,
                                               std::size_t depth) {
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
  if (depth >= static_cast<std::size_t>(kMaxConditionDepth)) throw QueryError(msg::kConstructDepth);
  kind_ = known->kind;
  return *known;
}

void Condition::layOut() {
  // Each node is visited before its children (stage 0), between them
  // (stage 1) and after them (stage 2), from a list, not by recursion. A
  // node's steps end where its last child's do, and every jump in them
  // lands within them or at their end.
  struct Visit {
    Condition* node;
    int stage;
    std::size_t jump;  // the step that jumps past the right child
  };
  std::vector<Visit> visits{{this, 0, 0}};
  while (!visits.empty()) {
    const Visit visit = visits.back();
    visits.pop_back();
    Condition& node = *visit.node;
    if (visit.stage == 0) {
      node.layout_ = &steps_;
      node.first_ = steps_.size();
    }
    const bool isAnd = node.kind_ == ConditionKind::AND;
    if (!isAnd && node.kind_ != ConditionKind::OR && node.kind_ != ConditionKind::NOT) {
      steps_.push_back({Step::Kind::COMPARE, &node, 0});
    } else if (visit.stage == 0) {
      visits.push_back({&node, 1, 0});
      visits.push_back({node.left_.get(), 0, 0});
      continue;
    } else if (node.kind_ == ConditionKind::NOT) {
      steps_.push_back({Step::Kind::NOT, &node, 0});
    } else if (visit.stage == 1) {
      steps_.push_back({isAnd ? Step::Kind::AND_THEN : Step::Kind::OR_ELSE, &node, 0});
      visits.push_back({&node, 2, steps_.size() - 1});
      visits.push_back({node.right_.get(), 0, 0});
      continue;
    } else {
      steps_[visit.jump].target = steps_.size();
    }
    node.end_ = steps_.size();
  }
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
  std::size_t needed = 0;
  std::vector<const Condition*> nodes{this};
  while (!nodes.empty()) {
    const Condition* node = nodes.back();
    nodes.pop_back();
    if (node->kind_ == ConditionKind::ATTRIBUTE)
      needed = std::max(needed, node->attributeIndex() + 1);
    if (node->left_) nodes.push_back(node->left_.get());
    if (node->right_) nodes.push_back(node->right_.get());
  }
  return needed;
}

template <class Cells>
bool Condition::evaluateOn(const Cells& row) const {
  bool holds = false;
  std::uint64_t compared = 0;
  for (std::size_t at = first_; at < end_;) {
    const Step& step = (*layout_)[at];
    switch (step.kind) {
      case Step::Kind::COMPARE:
        holds = step.node->compare(row);
        ++compared;
        ++at;
        break;
      case Step::Kind::AND_THEN:
        at = holds ? at + 1 : step.target;
        break;
      case Step::Kind::OR_ELSE:
        at = holds ? step.target : at + 1;
        break;
      case Step::Kind::NOT:
        holds = !holds;
        ++at;
        break;
    }
  }
  // The row's own step is its first comparison: each one after it is work
  // too, so that a long condition's rows cost what they take.
  if (compared > 1) spendSteps(compared - 1);
  return holds;
}

template <class Cells>
bool Condition::compare(const Cells& row) const {
  const ValueView l = left_->operandValue(row);
  const ValueView r = right_->operandValue(row);
  switch (kind_) {
    case ConditionKind::EQ:
      return viewEquals(l, r);
    case ConditionKind::NEQ:
      return !viewEquals(l, r);
    case ConditionKind::LT:
      return viewLess(l, r);
    case ConditionKind::LTE:
      return viewLess(l, r) || viewEquals(l, r);
    case ConditionKind::GT:
      return viewLess(r, l);
    case ConditionKind::GTE:
      return viewLess(r, l) || viewEquals(l, r);
    case ConditionKind::AND:
    case ConditionKind::OR:
    case ConditionKind::NOT:
    case ConditionKind::LITERAL:
    case ConditionKind::ATTRIBUTE:
      break;
  }
  // Only a comparison is compared: AND, OR and NOT are steps of the
  // evaluation, and an operand leaf is read by its comparison.
  return false;
}
