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

constexpr bool everyVerdictListed() {
  for (int v = 0; v <= static_cast<int>(Verdict::MISSING); ++v) {
    bool found = false;
    for (const VerdictEntry& entry : kVerdicts)
      found = found || entry.verdict == static_cast<Verdict>(v);
    if (!found) return false;
  }
  return true;
}
static_assert(everyVerdictListed(), "every verdict has its entry in kVerdicts");

constexpr std::string_view verdictName(Verdict verdict) { return verdictEntry(verdict).name; }

// Whether a goes before b when an answer's verdict is chosen.
constexpr bool precedes(Verdict a, Verdict b) {
  return verdictEntry(a).precedence < verdictEntry(b).precedence;
}

// What the decision says of an answer that the instances do not refute,
// each kind declared once: its name in every report, its words, what they
// mean, and whether it earns the decision's points. The text and Gradescope
// reports and the page (through the engine's JSON) all read this table.
enum class RightKind {
  PROVED,     // right on every database the sheet allows
  UP_TO,      // right on every allowed database up to a number of rows
  WRONG,      // not right on an allowed database no instance holds
  UNDECIDED,  // the decision could not tell
};

struct RightKindEntry {
  RightKind kind;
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
};

inline constexpr std::array<RightKindEntry, 4> kRightKinds = {{
    {RightKind::PROVED, "proved", "Right, proved",
     "no database the sheet allows, however large, tells it from the reference", "", true},
    {RightKind::UP_TO, "up-to", "Right up to N rows",
     "no database of up to N rows in all tells it from the reference; larger ones were not tried",
     "it is right as far as it was checked: keep it and go on to the next exercise; the grade "
     "your teacher gives stands",
     true},
    {RightKind::WRONG, "wrong", "Wrong",
     "a database of N rows that no instance holds tells it from the reference", "", false},
    {RightKind::UNDECIDED, "undecided", "Not decided",
     "the checker could not try the databases the sheet allows: nothing shows it wrong, but this "
     "test's points are not given",
     "", false},
}};

// A kind missing from the table takes the last entry's words and earns
// nothing: undecided's.
static_assert(kRightKinds.back().kind == RightKind::UNDECIDED && !kRightKinds.back().earnsPoints);

// The entry of kind; a kind missing from the table gets undecided's.
constexpr const RightKindEntry& rightKindEntry(RightKind kind) {
  for (const RightKindEntry& entry : kRightKinds) {
    if (entry.kind == kind) return entry;
  }
  return kRightKinds.back();
}

constexpr std::string_view rightKindName(RightKind kind) { return rightKindEntry(kind).name; }
