// Every database of a given number of rows that a search must try, with
// values taken up to order: within each class of values that can meet, only
// how the values order against each other and against the constants they
// are compared with matters, so each class takes one database per such
// ordering, rows in every order. Keys and foreign keys are kept as the
// databases are made, and tables that are never empty get a row at least.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "check/decide/value_classes.h"
#include "check/sheet/constraints.h"
#include "model/table.h"

struct SearchSpace {
  // The stored tables by index: names and schemas; rows are not read.
  std::vector<Table> tables;
  Constraints constraints;
  ValueClasses classes{std::vector<Table>{}};
  // By table index: whether its rows vary; a table no query names and no
  // constraint reaches stays without rows.
  std::vector<bool> varies;
  // By table index: whether the order of its rows counts; where it does
  // not, the rows are taken in one order only.
  std::vector<bool> ordered;
  // Values the tables are best given, by table and column (those of an
  // instance the reader knows): fresh values are taken from them first, in
  // their order, where they fall where a fresh value is needed.
  std::vector<std::vector<std::vector<Value>>> preferred;
};

enum class SearchEnd {
  DONE,      // every database of the size was visited
  STOPPED,   // visit asked to stop
  TIME_OUT,  // the deadline came first
};

// Visits every database of exactly rows rows in all (up to the order of
// values within each class, the rows of each table in every order) that
// keeps the constraints: its tables registered under their names. visit
// returns true to stop the search.
SearchEnd forEachDatabase(const SearchSpace& space, std::size_t rows,
                          const std::function<bool(const TableRegistry&)>& visit,
                          std::chrono::steady_clock::time_point deadline);
