// What the comparison of an answer with the reference finds on one set of
// tables: the instance's verdict, the rows that differ, and the smallest
// tables that show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/compare/verdict.h"
#include "model/table.h"
#include "model/value.h"

// A row that one side has and the other lacks: under the bag policy, count
// is how many more times it stands on that side; under the set policy it is
// 1. text is the row as raeval prints it ("1,'Ann'").
struct RowDifference {
  Row row;
  std::uint64_t count = 1;
  std::string text;
};

// Under the list policy, where the two row lists first differ: position
// counts from 1; a side whose list ends before it has no row there.
struct OrderDifference {
  std::size_t position = 0;
  bool answerHasRow = false;
  bool referenceHasRow = false;
  std::string answerRow;     // as raeval prints it
  std::string referenceRow;  // as raeval prints it
};

// The smallest tables found that show the mistake: a sub-instance (every
// table keeps a subset of its rows, in order), or a database the decision
// made, on which answer and reference differ, and from which no single row
// can be removed without them agreeing. Values, printed by the reports
// alone (the input file, both results).
struct Counterexample {
  // The tables, in the sheet's order, with their rows.
  std::vector<Table> tables;
  // Both results on them: their names, schemas and rows, in order.
  Table answerResult{""};
  Table referenceResult{""};
  // The rows the answer lacks and those it has too many of on them, as a
  // wrong result on an instance lists them (both empty where only the order
  // or the columns differ).
  std::vector<RowDifference> missing;
  std::vector<RowDifference> excess;
  // The instance it was taken from; empty for a database the decision made.
  std::string instance;
  // Whether its rows are the instance's taken in another order than the
  // instance stores them in (the decision tries instances so).
  bool reordered = false;
  // The rows of the tables, and of the instance they were taken from (0
  // for a database the decision made).
  std::size_t rows = 0;
  std::size_t instanceRows = 0;
  // Whether no database the sheet allows with fewer rows tells them apart
  // (the decision tried every one); otherwise it is only 1-minimal.
  bool certified = false;
};

struct InstanceResult {
  std::string instance;  // its name
  bool visible = true;
  Verdict verdict = Verdict::MISSING;
  int points = 0;  // earned: the instance's points when right, else 0
  int pointsPossible = 0;

  // wrong-result: the rows missing from the answer and those in excess in
  // it, in ascending row order (under the list policy, counted as under the
  // bag policy; both empty when only the order differs), and under the list
  // policy the first place where the two lists differ.
  std::vector<RowDifference> missing;
  std::vector<RowDifference> excess;
  std::optional<OrderDifference> order;
  std::uint64_t answerRows = 0;
  std::uint64_t referenceRows = 0;
  // False for a wrong schema found without the rows (the answer's ran past
  // a limit): the counts above are then unknown.
  bool rowsCounted = true;

  // wrong-schema (and wrong-result, for the report): both schemas as
  // raeval prints them, "Name(a int, b char(8))".
  std::string answerSchema;
  std::string referenceSchema;

  // error: the answer's line exactly as raeval writes it ("ERROR: " and the
  // message) and the query's column (from 1) where reading stopped; or, for
  // an answer its file holds with a fault, that fault ("PATH:LINE: message")
  // and the column 0.
  std::string errorLine;
  std::size_t errorColumn = 0;

  // not-allowed: what rule was broken, e.g. "MINUS is not allowed" or
  // "PRODUCT is required".
  std::string rule;

  // limit: which limit was passed, "time", "memory" or "clock" (run.h).
  std::string limit;

  // wrong-result, when the instance's counterexample may be shown and
  // CheckOptions::counterexamples is set.
  std::optional<Counterexample> counterexample;
};
