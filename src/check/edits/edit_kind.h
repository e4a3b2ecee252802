// The kinds of edit a query's tree is given, each declared once: its name
// in every report, and the mistake that the edit repairs in words a
// first-week student understands. The audit makes the edits in a reference
// (its mutants are the mistakes), a repair makes them in an answer (each
// undoes one); the hints, the audit's report and whoever groups wrong
// answers read this table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/compare/verdict.h"

// What an edit does to a query. Each comment says the edit; the table's
// sentence says the mistake the edit repairs. NOT_ADDED stays the last:
// the table's check counts the kinds up to it.
enum class EditKind {
  BOUNDARY,           // GT <-> GTE, LT <-> LTE, an int constant moved by one
  NOT_REMOVED,        // a NOT removed
  COMPARISON,         // another comparison: EQ <-> NEQ, LT <-> GT, ...
  QUOTES_REMOVED,     // the quotes of a text of digits removed: '1000' -> 1000
  QUOTES_ADDED,       // a number put in quotes: 1000 -> '1000'
  CONSTANT,           // a constant replaced
  AND_OR,             // AND <-> OR
  CONDITION_DROPPED,  // a conjunct dropped
  LINK_SELF,          // an attribute compared with itself made the link of two tables
  COLUMNS_SWAPPED,    // two columns of one type swapped (PROJECT, RENAME, a comparison)
  PROJECT_LIST,       // a PROJECT's list given an attribute more, fewer or another
  TABLE_SWAPPED,      // a table named in place of another of the sheet
  MINUS_SWAPPED,      // MINUS's operands swapped
  UNION_SWAPPED,      // UNION's operands swapped
  UNION_MINUS,        // UNION <-> MINUS
  OPERAND_DROPPED,    // a UNION or MINUS left out, one of its operands kept
  UNSORTED_MERGE,     // a PROJECT put around an operand UNION or MINUS reads unsorted
  PROJECT_MISSING,    // a PROJECT of the reference put around a node
  ATTRIBUTE,          // an attribute of a condition replaced by another of its table
  LINK_ATTRIBUTE,     // an attribute of a link between two tables replaced
  LINK_MISSING,       // a link between a PRODUCT's two sides added
  LINK_DROPPED,       // a link condition (EQ of two attributes) dropped
  CONDITION_ADDED,    // a condition of the reference added with AND, or with a SELECT
  MERGE_MISSING,      // a UNION or MINUS of the reference put around a node
  RENAME_MISSING,     // a RENAME of the reference put around a table
  PROJECT_DROPPED,    // a PROJECT left out
  NOT_ADDED,          // a NOT added
};

struct EditKindEntry {
  EditKind kind;
  // The name the reports use: "table-swapped".
  std::string_view name;
  // The mistake the edit repairs, for the student; "{1}" and "{2}" stand for
  // the names the edit fills in (a keyword, an attribute, a table, a
  // constant as the query writes them).
  std::string_view sentence;
};

// In the order a repair tries them: the likely mistakes first.
inline constexpr std::array<EditKindEntry, 27> kEditKinds = {{
    {EditKind::BOUNDARY, "boundary", "a comparison's boundary"},
    {EditKind::NOT_REMOVED, "not-removed", "a NOT too many"},
    {EditKind::COMPARISON, "comparison", "a comparison that tests the wrong way"},
    {EditKind::QUOTES_REMOVED, "quotes-removed", "{1} is in quotes, so it is a text, not a number"},
    {EditKind::QUOTES_ADDED, "quotes-added", "{1} has no quotes, so it is a number, not a text"},
    {EditKind::CONSTANT, "constant", "a constant that is not the one asked for"},
    {EditKind::AND_OR, "and-or", "AND and OR mixed up"},
    {EditKind::CONDITION_DROPPED, "condition-dropped", "a condition too many"},
    {EditKind::LINK_SELF, "link-self",
     "{1} is compared with itself, which holds for every row: a link compares an attribute of "
     "one table with one of the other"},
    {EditKind::COLUMNS_SWAPPED, "columns-swapped", "{1} and {2} are the wrong way round"},
    {EditKind::PROJECT_LIST, "project-list",
     "the attributes a PROJECT keeps are not the ones asked for"},
    {EditKind::TABLE_SWAPPED, "table-swapped", "{1} is not the table to read here"},
    {EditKind::MINUS_SWAPPED, "minus-swapped", "MINUS takes rows the other way round"},
    {EditKind::UNION_SWAPPED, "union-swapped", "UNION's operands the other way round"},
    {EditKind::UNION_MINUS, "union-minus", "UNION and MINUS mixed up"},
    {EditKind::OPERAND_DROPPED, "operand-dropped", "a {1} too many"},
    {EditKind::UNSORTED_MERGE, "unsorted-merge",
     "{1} reads rows that are not sorted: it is a set {2} only on sorted operands"},
    {EditKind::PROJECT_MISSING, "project-missing", "a PROJECT is missing"},
    {EditKind::ATTRIBUTE, "attribute", "an attribute mixed up with another"},
    {EditKind::LINK_ATTRIBUTE, "link-attribute",
     "a link between two tables that compares the wrong attributes"},
    {EditKind::LINK_MISSING, "link-missing", "the link between {1} and {2} is missing"},
    {EditKind::LINK_DROPPED, "link-dropped", "a link between two tables that should not be there"},
    {EditKind::CONDITION_ADDED, "condition-added", "a condition is missing"},
    {EditKind::MERGE_MISSING, "merge-missing", "a {1} is missing"},
    {EditKind::RENAME_MISSING, "rename-missing", "a RENAME is missing"},
    {EditKind::PROJECT_DROPPED, "project-dropped", "a PROJECT too many"},
    {EditKind::NOT_ADDED, "not-added", "a condition that says the opposite"},
}};

// Every kind has its entry, and no more entries than kinds: each once.
static_assert(kEditKinds.size() == static_cast<std::size_t>(EditKind::NOT_ADDED) + 1 &&
                  everyKindListed(kEditKinds, EditKind::NOT_ADDED,
                                  [](const EditKindEntry& entry) { return entry.kind; }),
              "every edit kind has one entry in kEditKinds");

// Where kind stands in the order repairs try them: 0 goes first.
constexpr std::size_t editKindRank(EditKind kind) {
  std::size_t rank = 0;
  while (kEditKinds[rank].kind != kind) ++rank;
  return rank;
}

constexpr std::string_view editKindName(EditKind kind) {
  return kEditKinds[editKindRank(kind)].name;
}

// Every kind's name, in the order repairs try them.
inline std::vector<std::string_view> editKindNames() {
  std::vector<std::string_view> names;
  names.reserve(kEditKinds.size());
  for (const EditKindEntry& entry : kEditKinds) names.push_back(entry.name);
  return names;
}

// The kind in words, with the "{1}" and "{2}" of the names an edit fills in:
// "a comparison's boundary".
constexpr std::string_view kindSentence(EditKind kind) {
  return kEditKinds[editKindRank(kind)].sentence;
}

// kind's sentence with its "{1}" and "{2}" replaced by one and two.
inline std::string filledSentence(EditKind kind, std::string_view one = {},
                                  std::string_view two = {}) {
  std::string text(kindSentence(kind));
  for (const auto& [mark, name] :
       {std::pair{std::string_view("{1}"), one}, std::pair{std::string_view("{2}"), two}}) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), name);
  }
  return text;
}
