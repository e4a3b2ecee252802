// The step where a wrong answer goes wrong (whynot/wrong_step.h) in words a
// first-week student understands, each kind's sentence stated once in its
// table, and its name in the reports.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "check/compare/verdict.h"
#include "check/whynot/wrong_step.h"
#include "query/query_tree.h"

struct StepKindEntry {
  StepKind kind;
  // The name the reports use: "condition-false".
  std::string_view name;
  // The sentence, whose marks the step fills in: {row} the row ("the row
  // 22,'Dustin'"), {step} the step ("your SELECT at columns 10-40", "the
  // table Boats at columns 9-13"), {span} the step's columns, {place} the
  // place's, {part} the part of the condition as the student wrote it, in
  // backquotes, {sources} the rows it drops or keeps ("the one row it
  // could come from"), {where} the values (" where color is 'red'", or
  // nothing), {values} the same as a table holds them ("rating 35"),
  // {columns} their columns' names, {table} the table.
  std::string_view sentence;
};

inline constexpr std::array<StepKindEntry, 11> kStepKinds = {{
    {StepKind::CONDITION_FALSE, "condition-false",
     "{row} is missing: {step} drops {sources}, as {part} is false{where}"},
    {StepKind::LINK_FALSE, "link-false",
     "{row} is missing: {step} drops {sources}, as the link {part} is false{where}"},
    {StepKind::TAKEN_AWAY, "taken-away",
     "{row} is missing: {step} takes it away, as its second query ({place}) gives it too"},
    {StepKind::NO_SOURCE, "no-source",
     "{row} is missing: your query takes it from {table} at {span}, and no row of {table} here "
     "has {values}"},
    {StepKind::EMPTY_TABLE, "empty-table",
     "{row} is missing: your query needs a row of {table} at {span}, and {table} has none here"},
    {StepKind::CONDITION_HOLDS, "condition-holds",
     "{row} should not be there: {step} keeps it, as {part} holds{where}"},
    {StepKind::UNCHECKED, "unchecked",
     "{row} should not be there: {step} keeps it{where}, and no condition of your query tests "
     "{columns}"},
    {StepKind::UNLINKED, "unlinked",
     "{row} should not be there: {step} pairs rows{where}, and no condition of your query links "
     "them"},
    {StepKind::NOT_TAKEN_AWAY, "not-taken-away",
     "{row} should not be there: {step} keeps it, as its second query ({place}) does not give "
     "it"},
    {StepKind::OTHER_SOURCE, "other-source",
     "{row} should not be there: your query takes {values} from {table} at {span}"},
    {StepKind::KEPT, "kept",
     "{row} should not be there: {step} gives it, and nothing in your query takes it away"},
}};

// Every kind has its entry, and no more entries than kinds: each once.
static_assert(kStepKinds.size() == static_cast<std::size_t>(StepKind::KEPT) + 1 &&
                  everyKindListed(kStepKinds, StepKind::KEPT,
                                  [](const StepKindEntry& entry) { return entry.kind; }),
              "every step kind has one entry in kStepKinds");

constexpr std::string_view stepKindName(StepKind kind) {
  for (const StepKindEntry& entry : kStepKinds) {
    if (entry.kind == kind) return entry.name;
  }
  return {};
}

// step, found in the answer query, in its kind's sentence.
std::string stepSentence(const WrongStep& step, std::string_view query);
