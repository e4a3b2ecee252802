// An exercise made ready once per sheet, for every answer graded, repaired
// or audited against it: the databases its sheet allows, each reference
// read once into its tree against their tables, each reference's result on
// each instance, and, decided once when first asked, the references that
// differ from the first on an allowed database.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "check/decide/decide.h"
#include "check/run/limits.h"
#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "model/table.h"
#include "ops/tree_query.h"

// A reference of an exercise that differs from its first one on a database
// the sheet allows: the teacher's to know (a staff note at grading; the
// audit refuses the sheet).
struct ReferenceDifference {
  std::size_t reference = 0;  // into Exercise::references; never 0
  // A smallest allowed database on which the two differ: its tables in the
  // sheet's order, and its rows.
  std::vector<Table> database;
  std::size_t rows = 0;
};

// What the teacher is told of it: "references 1 and 2 of exercise "e"
// differ on a database the sheet allows, of 2 rows:", then the tables as
// an input file holds them.
std::string differenceText(const Exercise& exercise, const ReferenceDifference& difference);

class PreparedExercise {
 public:
  // sheet and exercise (a sheet validated: every reference runs on every
  // instance) must outlive it. Each reference runs on each instance under
  // limits; the references are decided against each other with decide.
  PreparedExercise(const Sheet& sheet, const Exercise& exercise, const Limits& limits,
                   const DecideOptions& decide);

  const Sheet& sheet() const { return sheet_; }
  const Exercise& exercise() const { return exercise_; }
  const AllowedDatabases& allowed() const { return allowed_; }
  // The allowed tables without rows: what an answer's tree is made against.
  const TableRegistry& headers() const { return headers_; }

  std::size_t referenceCount() const { return exercise_.references.size(); }
  // Reference r's tree, made against headers(); nullptr where it does not
  // read on them.
  const TreeQuery* reference(std::size_t r) const {
    return references_[r] ? &*references_[r] : nullptr;
  }
  // Reference r's outcome on the exercise's k-th instance: a result where
  // the sheet was validated.
  const Outcome& result(std::size_t r, std::size_t k) const { return results_[r][k]; }
  // Whether the exercise's k-th instance holds the allowed tables, so that
  // a tree made against headers() runs on it.
  bool fits(std::size_t k) const { return fits_[k]; }
  const Instance& instance(std::size_t k) const;

  // The references that differ from the first on an allowed database, in
  // order: decided once, on the first call.
  const std::vector<ReferenceDifference>& differences();

 private:
  const Sheet& sheet_;
  const Exercise& exercise_;
  AllowedDatabases allowed_;
  TableRegistry headers_;
  DecideOptions decide_;
  std::vector<std::optional<TreeQuery>> references_;
  std::vector<std::vector<Outcome>> results_;
  std::vector<bool> fits_;
  std::optional<std::vector<ReferenceDifference>> differences_;
};
