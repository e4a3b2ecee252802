// Exercise sheets: one text file that a teacher writes, holding exercises,
// their reference queries and the instances (tables) they are checked on.
// readSheet reads the whole sheet and loads every instance's tables with the
// engine's own loader; validateSheet (sheet_validation.h) then runs every
// reference on every instance of its exercise. A sheet with any fault is
// refused as a whole.
//
// The format, in the style of the project's case files: blocks that start
// with "=== ", sections that start with "--- "; a content section runs
// verbatim up to the next line that starts with "=== " or "--- ", and its
// trailing empty lines are dropped. Lines starting with "#" before the first
// block are the sheet's comment.
//
//   === sheet TITLE                  optional, first: the sheet's title
//   --- text                         optional: the sheet's introduction
//   --- decision points N            optional: every exercise's decision points
//   --- hints none|1|1-2|all         optional: every exercise's hint levels
//   === schema                       optional, once: the databases allowed
//   HEADERS...                       a table header line per table
//   --- key TABLE(COLUMN, ...)       no two rows agree on these columns
//   --- foreign-key TABLE(COLUMN, ...) -> TABLE(COLUMN, ...)
//                                    every row's columns are a row there
//   --- never-empty TABLE            the table has a row at least
//   --- check TABLE CONDITION        every row obeys the condition, as a
//                                    SELECT on the table reads it
//   === instance NAME visible|hidden [points N] [counterexample shown|hidden]
//   TABLES...                        as in an input file from its line 3 on
//   === exercise ID                  ID: letters, digits, "_", "-", "."
//   --- text                         what the student reads
//   --- reference QUERY              one or more, equally good
//   --- rows set|bag|list            default set
//   --- columns position|names       default position
//   --- forbid KEYWORD...            keywords the answer must not use
//   --- require KEYWORD...           keywords the answer must use
//   --- instances NAME...            sheet-level instances; default all
//   --- decision points N            the points of the decision's test
//   --- hints none|1|1-2|all         the hint levels a wrong answer gets
//   --- instance NAME visible|hidden [points N] [counterexample shown|hidden]
//   TABLES...                        an instance of this exercise only
//
// With a schema, every instance holds exactly its tables, with its headers,
// and keeps its constraints (validateSheet checks it). Points default to 1
// per instance, and to 1 for each exercise's decision (the test of every
// database the sheet allows); a sheet gives kMostPoints at most in all. A
// visible instance's counterexample is shown; a hidden one's only with
// "counterexample shown". Hints are none by default: a sheet gives them
// only where it says so.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "check/run/limits.h"
#include "check/sheet/constraints.h"
#include "model/table.h"
#include "query/keywords.h"

// How the rows of an answer are compared with the reference's: as a set
// (order and duplicates ignored), as a bag (duplicates counted, order
// ignored) or as a list (order and duplicates count).
enum class RowPolicy { SET, BAG, LIST };

// How the columns are compared: their number and types by position, or
// their names too.
enum class ColumnPolicy { POSITION, NAMES };

// The hint levels an exercise gives a wrong answer, each level with those
// below it: none, where (1), what kind of mistake (2), the repair (3).
inline constexpr int kHintLevels = 3;

// The most points a sheet may give in all: every instance of every
// exercise and every exercise's decision, counted once per exercise. Any
// sum a report makes of one submission's points fits an int.
inline constexpr int kMostPoints = 1'000'000'000;

// The refusal of a sheet: the sheet's line (from 1) where the fault is and a
// message that names it. what() is "PATH:LINE: message".
class SheetError : public std::runtime_error {
 public:
  SheetError(const std::string& path, std::size_t line, const std::string& message);

  const std::string& path() const { return path_; }
  std::size_t line() const { return line_; }
  const std::string& message() const { return message_; }

 private:
  std::string path_;
  std::size_t line_;
  std::string message_;
};

// One instance: tables that answers are run on. Its tables are loaded once,
// when the sheet is read, and only read afterwards.
struct Instance {
  std::string name;
  bool visible = true;
  int points = 1;
  // Whether a counterexample found on this instance may be shown.
  bool counterexampleShown = true;
  // The sheet's line of the instance's "=== instance" or "--- instance".
  std::size_t line = 0;
  // True for an instance that belongs to one exercise ("--- instance").
  bool own = false;

  // The tables' text as the sheet holds it (lines ending with "\n"), fit to
  // stand in an input file from its line 3 on.
  std::string tablesText;
  // The tables as the engine loaded them; a later table of a name already
  // loaded is dropped, as the engine does.
  TableRegistry registry;
  // The names of the tables in registry, in the order they were defined.
  std::vector<std::string> tableNames;
  // The sheet's line of each of those tables' header, in the same order: a
  // table's rows stand on the lines after it, row r at its line + 1 + r.
  std::vector<std::size_t> tableLines;
};

struct Reference {
  std::string query;
  std::size_t line = 0;  // the sheet's line of its "--- reference"
};

struct Exercise {
  std::string id;
  std::string text;                   // what the student reads; may be empty
  std::size_t line = 0;               // the sheet's line of its "=== exercise"
  std::vector<Reference> references;  // at least one
  RowPolicy rows = RowPolicy::SET;
  ColumnPolicy columns = ColumnPolicy::POSITION;
  // Operator keywords (UNION ... SELECT) and condition keywords (EQ ...
  // NOT), each once, in the order the sheet names them.
  std::vector<Keyword> forbid;
  std::vector<Keyword> require;
  // Indexes into Sheet::instances, in the order they are checked: the
  // sheet-level instances it names (all of them by default), then its own.
  std::vector<std::size_t> instances;
  // The points of the decision's test, and the sheet's line that gives
  // them: its "--- decision", the sheet block's, or (1 by default) its
  // "=== exercise".
  int decisionPoints = 1;
  std::size_t decisionLine = 0;
  // The hint levels a wrong answer gets, 0 (none) to kHintLevels: its own
  // "--- hints", else the sheet block's, else none.
  int hints = 0;
};

struct Sheet {
  std::string path;
  std::string title;    // empty when the sheet has no "=== sheet" block
  std::string text;     // the sheet's introduction
  std::string comment;  // the "#" lines before the first block, "#" kept, "\n" after each
  // The sheet block's "--- decision points N" and its line (0 where it has
  // none): what an exercise without one of its own takes.
  int decisionPoints = 1;
  std::size_t decisionLine = 0;
  // The sheet block's "--- hints": what an exercise without one takes.
  int hints = 0;
  // The tables of the "=== schema" block, without rows, in its order
  // (none without one), and its constraints; schemaLine is its line.
  std::vector<Table> schema;
  Constraints constraints;
  std::size_t schemaLine = 0;
  // The sheet-level instances in sheet order, then every exercise's own.
  std::vector<Instance> instances;
  std::vector<Exercise> exercises;

  // The exercise with this id, or nullptr.
  const Exercise* findExercise(std::string_view id) const;
};

// Reads a sheet from its text; path is used in messages only. A leading
// UTF-8 byte-order mark is dropped and a line's final carriage return too.
// Every instance's tables are loaded; no query is run (validateSheet in
// sheet_validation.h runs the references). Raises SheetError for: a text
// with no exercise, an unknown block or section, a second schema, a
// schema's header that does not read, a constraint that does not read or
// names a table or column the schema lacks (a check whose condition the
// engine does not read, or that compares an int with a string), an unknown policy value,
// hints value or instance option, a duplicate exercise id or instance name, an unknown
// instance name, an exercise without a reference or without an instance, a
// bad forbid/require keyword, points that are no whole number or that add
// up to more than kMostPoints (at the line of the instance or decision
// that passes it), a table that does not load (the loader's own
// message, at the sheet line that raised it), and instances that hold more
// values together than limits.values, which an evaluation may build (at the
// line of the instance that passes it, once its tables are loaded).
Sheet readSheet(std::string_view text, const std::string& path, const Limits& limits = Limits{});
