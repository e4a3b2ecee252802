// Every database of a given number of rows that a search must try, with
// values taken up to order: within each class of values that can meet, only
// how the values order against each other and against the constants they
// are compared with matters, so each class takes one database per such
// ordering, rows in every order where the order counts. Keys and foreign
// keys of one column are kept as the databases are made, every constraint is
// checked on each database made, and tables that are never empty get a row
// at least.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "check/decide/value_classes.h"
#include "check/sheet/constraints.h"
#include "model/table.h"

struct SearchSpace {
  // The stored tables by index: names and schemas; rows are not read.
  std::vector<Table> tables;
  Constraints constraints;
  ValueClasses classes{std::vector<Table>{}};
  // By table index: the fewest rows it takes (1 for a table never empty).
  std::vector<std::size_t> leastRows;
  // By table index: whether it takes any number of rows from leastRows up
  // (a table a query reads, or one a table with rows refers to); the others
  // take exactly leastRows, since more rows of a table no query reads and
  // none refers to change no result and only make the database larger.
  std::vector<bool> anyRows;
  // By table index: whether the order of its rows counts; where it does
  // not, the rows are taken in one order only.
  std::vector<bool> ordered;
  // Values the tables are best given, by table and column (those of an
  // instance the reader knows): fresh values are taken from them first, in
  // their order, where they fall where a fresh value is needed.
  std::vector<std::vector<std::vector<Value>>> preferred;
};

// What a search may spend: steps of work (each number of rows tried for a
// table, each value tried for a cell and each database made counts one,
// whatever the machine), and, as a safety net only, a time.
struct SearchBudget {
  std::uint64_t steps = 0;
  // The steps spent: the time is looked at every 256.
  std::uint64_t spent = 0;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

enum class SearchEnd {
  DONE,         // every database of the size was visited
  STOPPED,      // visit asked to stop
  OUT_OF_WORK,  // the budget's steps ran out first
  TIME_OUT,     // the budget's deadline came first
};

// Visits every database of exactly rows rows in all (up to the order of
// values within each class, the rows of each table whose order counts in
// every order, the others in one) that keeps the constraints, exactly once:
// its tables registered under their names. visit returns true to stop the
// search. Takes the steps it spends from budget.
SearchEnd forEachDatabase(const SearchSpace& space, std::size_t rows,
                          const std::function<bool(const TableRegistry&)>& visit,
                          SearchBudget& budget);

// Whether a stored table can hold value: a stored integer is written
// without a sign, a stored string holds neither its quote nor a newline.
bool storable(const Value& value);

// The position in tables of the table named name, or tables.size() where
// none is.
std::size_t tableIndex(const std::vector<Table>& tables, const std::string& name);
