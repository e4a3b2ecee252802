// The verdicts the checker gives, each declared once: its name in every
// report, its precedence, and what it means in a few words. The reports, the
// program's exit status and the page (through the engine's JSON) all read
// this table.
#pragma once

#include <array>
#include <string_view>

enum class Verdict { RIGHT, WRONG_RESULT, WRONG_SCHEMA, ERROR, NOT_ALLOWED, LIMIT, MISSING };

struct VerdictEntry {
  Verdict verdict;
  // The name every report uses: "wrong-result".
  std::string_view name;
  // An answer takes, of its instances' verdicts, the one of the lowest
  // precedence: 0 goes first.
  int precedence;
  // What it means, for a reader who does not know the names: "Wrong result".
  std::string_view says;
};

// In the order the reports list them.
inline constexpr std::array<VerdictEntry, 7> kVerdicts = {{
    {Verdict::RIGHT, "right", 6, "Right"},
    {Verdict::WRONG_RESULT, "wrong-result", 4, "Wrong result"},
    {Verdict::WRONG_SCHEMA, "wrong-schema", 3, "Wrong columns"},
    {Verdict::ERROR, "error", 1, "Error"},
    {Verdict::NOT_ALLOWED, "not-allowed", 0, "Not allowed"},
    {Verdict::LIMIT, "limit", 2, "Too slow or too big"},
    {Verdict::MISSING, "missing", 5, "No answer"},
}};

// A verdict the table misses is taken for the one that goes first (never
// for right); the table holds every verdict (checked below).
constexpr const VerdictEntry& verdictEntry(Verdict verdict) {
  for (const VerdictEntry& entry : kVerdicts) {
    if (entry.verdict == verdict) return entry;
  }
  for (const VerdictEntry& entry : kVerdicts) {
    if (entry.precedence == 0) return entry;
  }
  return kVerdicts.back();
}

// Whether table has an entry for every kind of an enumeration whose last
// kind is last, kindOf reading an entry's kind.
template <class Kind, class Table, class KindOf>
constexpr bool everyKindListed(const Table& table, Kind last, KindOf kindOf) {
  for (int k = 0; k <= static_cast<int>(last); ++k) {
    bool found = false;
    for (const auto& entry : table) found = found || kindOf(entry) == static_cast<Kind>(k);
    if (!found) return false;
  }
  return true;
}
static_assert(everyKindListed(kVerdicts, Verdict::MISSING,
                              [](const VerdictEntry& entry) { return entry.verdict; }),
              "every verdict has its entry in kVerdicts");

constexpr std::string_view verdictName(Verdict verdict) { return verdictEntry(verdict).name; }

// Whether a goes before b when an answer's verdict is chosen.
constexpr bool precedes(Verdict a, Verdict b) {
  return verdictEntry(a).precedence < verdictEntry(b).precedence;
}

// What the decision finds when it runs one query beside another on every
// database a sheet allows: the one outcome the grading, the hints, the
// audit and every report read, each kind declared once: its name in the
// reports, its words, what they mean, whether it earns the decision's
// points, and what the audit calls a mutant no instance catches that the
// decision finds so. The text and Gradescope reports and the page (through
// the engine's JSON) all read this table.
enum class DecisionKind {
  PROVED,     // the same result on every database the sheet allows
  UP_TO,      // the same on every allowed database up to a number of rows
  WRONG,      // not the same on an allowed database no instance holds
  UNDECIDED,  // the decision could not tell
};

struct DecisionKindEntry {
  DecisionKind kind;
  // The name every report uses: "up-to".
  std::string_view name;
  // What it says in a few words, the decision's test's verdict: "Right up
  // to N rows". In says and means, "N rows" stands for the decision's rows
  // ("1 row" for one).
  std::string_view says;
  // What that means, in words a student understands, of the query decided
  // ("it": an answer, or a hint's repair).
  std::string_view means;
  // What the student does with an answer of this kind, where the words
  // above leave it unsaid; empty where they do not.
  std::string_view next;
  // Whether an answer right on every instance earns the decision's points.
  bool earnsPoints;
  // The audit's name for a mutant that every instance accepts and the
  // decision finds so: "equivalent-up-to".
  std::string_view survival;
};

inline constexpr std::array<DecisionKindEntry, 4> kDecisionKinds = {{
    {DecisionKind::PROVED, "proved", "Right, proved",
     "no database the sheet allows, however large, tells it from the reference", "", true,
     "equivalent"},
    {DecisionKind::UP_TO, "up-to", "Right up to N rows",
     "no database of up to N rows in all tells it from the reference; larger ones were not tried",
     "it is right as far as it was checked: keep it and go on to the next exercise; the grade "
     "your teacher gives stands",
     true, "equivalent-up-to"},
    {DecisionKind::WRONG, "wrong", "Wrong",
     "a database of N rows that no instance holds tells it from the reference", "", false,
     "survived"},
    {DecisionKind::UNDECIDED, "undecided", "Not decided",
     "the checker could not try the databases the sheet allows: nothing shows it wrong, but this "
     "test's points are not given",
     "", false, "undecided"},
}};

static_assert(everyKindListed(kDecisionKinds, DecisionKind::UNDECIDED,
                              [](const DecisionKindEntry& entry) { return entry.kind; }),
              "every decision kind has its entry in kDecisionKinds");

// The entry of kind (every kind has one, checked above).
constexpr const DecisionKindEntry& decisionKindEntry(DecisionKind kind) {
  for (const DecisionKindEntry& entry : kDecisionKinds) {
    if (entry.kind == kind) return entry;
  }
  return kDecisionKinds.back();
}

constexpr std::string_view decisionKindName(DecisionKind kind) {
  return decisionKindEntry(kind).name;
}
