// One exercise's wrong answers in a class, grouped by the kind of their
// mistake: by the edits of their repair where one was found, else by what
// their smallest tables showed, by their error's message, by the rule they
// break or by the limit they pass. The kinds come from types (the repair's
// EditKinds, ShownKind, the verdicts); every wrong answer lands in exactly
// one group.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/compare/verdict.h"
#include "check/edits/repair_edits.h"
#include "check/edits/swap.h"
#include "check/grade/checker.h"
#include "check/hints/hints.h"

enum class GroupKind {
  REPAIR,         // a repair was found: by its edits' kinds (and the names its words fill in)
  SHOWN,          // no repair: by what the smallest tables showed
  NOTHING_SHOWN,  // no repair, and the tables showed nothing the checker names
  ERROR,          // by the error's line
  NOT_ALLOWED,    // by the rule broken
  LIMIT,          // by the limit passed
};

// A change a group's repairs make, and how many of them make it.
struct GroupChange {
  // The repair's changes, "; " between two ("LT -> LTE").
  std::string change;
  // Where the repair is one swap (swap.h): its two sides.
  std::optional<Swap> swap;
  std::size_t count = 0;
};

struct MistakeGroup {
  GroupKind kind = GroupKind::REPAIR;
  // REPAIR: the repair's edits' kinds, in the order of their places.
  std::vector<EditKind> edits;
  // SHOWN: what the tables showed.
  std::optional<ShownKind> shown;
  // What the group is, in words: the repair's kinds (kindSentence, names
  // filled in), what the tables showed (shownSentence), the error's line,
  // the rule broken or the limit passed ("time", "memory" or "clock").
  std::string words;
  // The students (their places in the class) whose answer is in the group,
  // in class order.
  std::vector<std::size_t> members;
  // REPAIR: the changes made, the most made first.
  std::vector<GroupChange> changes;
  // The member whose answer stands for the group: of those that make the
  // change the most made (REPAIR; else of all), the one whose smallest
  // tables are the fewest rows, the shortest answer among those, the first
  // in class order among those.
  std::size_t example = 0;
  // How many members are right on every instance: the decision alone shows
  // them wrong (standing.h's DECIDED_WRONG).
  std::size_t decidedWrong = 0;
};

// What the decision found of a right answer that is right only so far: up
// to a number of rows, or not decided.
struct ApartGroup {
  DecisionKind kind = DecisionKind::UP_TO;  // UP_TO or UNDECIDED
  std::size_t rows = 0;                     // UP_TO: the rows up to which it was tried
  std::vector<std::size_t> members;
};

// The groups of one exercise's answers, answers[k] the answer of the class's
// k-th student (nullptr where the student's submission checked no answer
// to it): each wrong answer (standing.h) in exactly one group, the largest
// group first (the first met in class order among equals).
std::vector<MistakeGroup> mistakeGroupsOf(std::span<const AnswerResult* const> answers);

// The right answers the decision did not find right on every database the
// sheet allows: right up to N rows (a group per N, fewest rows first), then
// not decided.
std::vector<ApartGroup> apartGroupsOf(std::span<const AnswerResult* const> answers);

// The name of a group's kind, as the JSON report writes it: "repair",
// "error" (an edit's and a shown kind's are the hints' own: editKindName,
// shownKindName).
std::string_view groupKindName(GroupKind kind);

// The smallest tables that show an answer wrong, of those its results
// hold (an instance's, which the checker makes only where the instance's
// rows may be shown, or the decision's database, made of no hidden row):
// the fewest rows, the first among equals; nullptr where it holds none.
const Counterexample* smallestTablesOf(const AnswerResult& answer);
