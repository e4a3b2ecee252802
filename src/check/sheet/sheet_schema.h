// The parts of a sheet that say what databases it allows: the tables'
// schema, written once for the sheet, and the constraints on them.
//
//   === schema
//   Sailors(sid int, sname char(20), rating int, age int)
//   Reserves(sid int, bid int, day char(10))
//   --- key Sailors(sid)
//   --- foreign key Reserves(sid) -> Sailors(sid)
//   --- never empty Sailors
//   --- check Sailors GT(rating, 0)
//
// Each reader takes the text after the section's words and returns what it
// read, or raises SchemaError with what is wrong; the sheet's reader adds
// the line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "check/sheet/constraints.h"
#include "model/table.h"

class SchemaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Sailors(sid)" or "Reserves(sid, bid)": a table's name, then one or more
// column names in parentheses; blanks around names are dropped.
ColumnList readColumnList(std::string_view text);

// The argument of "--- key": one column list.
Key readKey(std::string_view text);
// The argument of "--- foreign key": two column lists around "->".
ForeignKey readForeignKey(std::string_view text);
// The argument of "--- never empty": a table's name.
NonEmpty readNonEmpty(std::string_view text);
// The argument of "--- check": a table of tables, a blank, then a condition
// that the engine reads against its schema as a SELECT on it reads one
// ("Flight NEQ(orig, dest)"), with nothing after it; a comparison of two
// kinds, the same for every row (an int column with a string), is refused.
RowCheck readCheck(std::string_view text, const std::vector<Table>& tables);

// Raises SchemaError where a constraint names a table or a column that
// tables lacks, or a foreign key's two sides differ in their number of
// columns or in a column's type.
void checkConstraintColumns(const std::vector<Table>& tables, const Key& key);
void checkConstraintColumns(const std::vector<Table>& tables, const ForeignKey& foreign);
void checkConstraintColumns(const std::vector<Table>& tables, const NonEmpty& table);

// What keeps an instance's tables from agreeing with schema: a table of
// the schema it lacks, a table the schema lacks, a header that differs
// (names, types and declared lengths, in order). against names the schema
// in the message ("the schema", or the instance whose tables stand for
// one). Empty when they agree.
std::string schemaDifference(const std::vector<Table>& schema, const TableRegistry& instance,
                             const std::vector<std::string>& instanceTables,
                             std::string_view against);

// What keeps a table's rows from agreeing with its own header: the first
// row with fewer or more values than the header has columns, or with a
// value of the other kind than its column's (a string in an int column, a
// number in a char one), and that row's place (from 0) in row. Empty when
// every row agrees.
std::string rowDifference(const Table& table, std::size_t& row);
