// Running two queries on databases the judge builds, and comparing their
// results the way a sheet's policies say, with the engine alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model.h"
#include "sheets.h"

namespace judge {

// A query's result: its rows as raeval writes them, or the error line.
struct Result {
  std::string error;  // the "ERROR: ..." line; empty for a result
  std::string header;
  std::vector<std::string> rows;
  std::string text() const;
};

// Runs query on a raeval input's tables (from line 3 on) in this process.
Result evaluate(const std::string& query, const std::string& tables);

// Whether two results hold the same rows under the rows policy: as sets,
// as bags or as lists. An error equals only the same error.
bool sameRows(const Result& a, const Result& b, const std::string& rowsPolicy);

// An answer and its reference over a schema, run side by side.
class Comparison {
 public:
  Comparison(const Schema& schema, std::string reference, std::string answer,
             std::string rowsPolicy)
      : schema_(schema),
        reference_(std::move(reference)),
        answer_(std::move(answer)),
        rows_(std::move(rowsPolicy)) {}
  // Whether the two differ on db; their results go to the pointers given.
  bool differ(const Database& db, Result* reference = nullptr, Result* answer = nullptr);
  // A database of the fewest rows this finds by taking rows of db away, one
  // at a time, while the two still differ and the constraints hold.
  Database shrunk(Database db);
  std::size_t evaluations() const { return evaluations_; }

 private:
  const Schema& schema_;
  std::string reference_;
  std::string answer_;
  std::string rows_;
  std::size_t evaluations_ = 0;
};

// How the rows of a table are taken in a search: as a set (no two alike, one
// order), as a bag (repeats, one order) or as a list (every order); or none
// at all, for a table whose rows can change no result and no other table
// needs (taking them away leaves a database within the constraints on which
// the two queries give what they gave).
enum class RowsTaken { kNone, kSet, kBag, kList };

// Every database within schema's constraints whose values come from pools,
// smallest first, each table's rows taken as taken[t] says, until visit
// returns true or the next size would pass cap databases. Returns the
// largest size whose databases were all visited (-1 if none), and where
// visit returned true, that database in found.
int everyDatabase(const Schema& schema, const Pools& pools, const std::vector<RowsTaken>& taken,
                  std::size_t maxSize, double cap,
                  const std::function<bool(const Database&)>& visit,
                  std::optional<Database>& found);

}  // namespace judge
