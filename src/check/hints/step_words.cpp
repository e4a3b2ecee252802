/*
 * Fills the sentence of a step's kind from kStepKinds with words built from the WrongStep. The
 * helpers turn the step's row, node, spans, values and sources, and the answer's query text, into
 * phrases. stepSentence then replaces each {mark} in the sentence with its phrase. Every phrase is
 * built before the scan, whether the sentence uses its mark or not.
 */
#include "check/hints/step_words.h"

#include <cstddef>
#include <vector>

#include "check/hints/query_place.h"
#include "check/run/run.h"

namespace {

// Items joined as a student writes a list: "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The last item is joined by " and " and the earlier ones by ", ". For three items, i=1 gives
    // 2≠3, so ", "; i=2 gives 3==3, so " and ". An empty list gives "".
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// A lone value is printed as a one-value row, so it matches how printedRow writes the rows
// elsewhere in the sentence.
std::string valueText(const Value& value) { return printedRow(Row{value}); }

// The values with their columns, joined by between: "color is 'red'", or
// as a table holds them, "rating 35".
std::string valuesText(const std::vector<AttributeValue>& values, std::string_view between) {
  std::vector<std::string> items;
  items.reserve(values.size());
  for (const AttributeValue& value : values)
    items.push_back(value.attribute + std::string(between) + valueText(value.value));
  return listed(items);
}

std::string stepText(const WrongStep& step) {
  const std::string at = " at " + columnsText(step.span);
  // A node with no form is a table, named with its columns; any other node is named by its
  // operator's keyword.
  if (!step.node->form) return "the table " + step.node->table + at;
  return "your " + std::string(operatorKeyword(*step.node->form)) + at;
}

// The part of the condition as the student wrote it, in backquotes.
std::string quotedPart(const WrongStep& step, std::string_view query) {
  // Prefers the student's own text at the part's span. Where that span gives nothing, it falls
  // back to printing the condition. A null part gives just the two backquotes.
  std::string text = step.part == nullptr ? "" : spanText(query, step.part->span);
  if (text.empty() && step.part != nullptr) text = printCondition(*step.part);
  text.insert(text.begin(), '`');
  text.push_back('`');
  return text;
}

std::string sourcesText(std::size_t sources) {
  if (sources == 1) return "the one row it could come from";
  return "all " + std::to_string(sources) + " rows it could come from";
}

}  // namespace

std::string stepSentence(const WrongStep& step, std::string_view query) {
  std::string_view sentence;
  for (const StepKindEntry& entry : kStepKinds) {
    // The loop does not stop at a match, so a later duplicate entry would win. The static_assert
    // in the header allows each kind once. A kind with no entry leaves the sentence empty, and the
    // result is "".
    if (entry.kind == step.kind) sentence = entry.sentence;
  }
  std::vector<std::string> columns;
  for (const AttributeValue& value : step.values) columns.push_back(value.attribute);
  const std::string where = step.values.empty() ? "" : " where " + valuesText(step.values, " is ");
  const std::vector<std::pair<std::string_view, std::string>> marks = {
      {"{row}", "the row " + printedRow(step.row)},
      {"{step}", stepText(step)},
      {"{span}", columnsText(step.span)},
      {"{place}", columnsText(step.place)},
      {"{part}", quotedPart(step, query)},
      {"{sources}", sourcesText(step.sources)},
      {"{where}", where},
      {"{values}", valuesText(step.values, " ")},
      {"{columns}", listed(columns)},
      {"{table}", step.table},
  };
  std::string text;
  std::size_t at = 0;
  while (at < sentence.size()) {
    const std::size_t open = sentence.find('{', at);
    // When no '{' remains, substr with npos copies the rest of the sentence, and the loop ends
    // below.
    text += sentence.substr(at, open == std::string_view::npos ? open : open - at);
    if (open == std::string_view::npos) break;
    const std::size_t close = sentence.find('}', open);
    const std::string_view mark = sentence.substr(open, close - open + 1);
    for (const auto& [name, filled] : marks) {
      // A mark that is not in the table adds nothing, so it drops out of the text.
      if (name == mark) text += filled;
    }
    at = close + 1;
  }
  return text;
}
