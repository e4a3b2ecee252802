// Queries as trees: written out as raeval reads them, made at random over a
// schema, and changed the way students get them wrong.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "model.h"

namespace judge {

struct Query {
  enum Kind { kTable, kSelect, kProject, kProduct, kRename, kUnion, kMinus } kind = kTable;
  std::string name;                  // the table's, or RENAME's new name
  std::vector<std::string> columns;  // PROJECT's list, or RENAME's names
  Condition condition;               // SELECT's
  std::vector<Query> operands;
};

std::string written(const Query& query);
std::string written(const Condition& condition);

// The result's columns of query over schema; PROJECT takes the first column
// of a name.
std::vector<Column> resultColumns(const Schema& schema, const Query& query);

// The constants a query compares with, and those a condition does.
void collectConstants(const Query& query, std::vector<Value>& into);
void collectConstants(const Condition& condition, std::vector<Value>& into);
// The tables a query reads.
void collectTables(const Query& query, std::vector<std::string>& into);
// Whether a UNION or MINUS of query reads an operand that is not a PROJECT,
// whose rows may then be unsorted or repeated.
bool mergesUnsorted(const Query& query);

using Random = std::mt19937_64;

// The string constants queries and tables are made of: the empty string, a
// space, a tab, punctuation, digits and letters.
const std::vector<std::string>& textPool();

// A reference query over schema, of one of the shapes exercises have.
Query makeReference(const Schema& schema, Random& random);

// A condition for every row of table to obey, as a sheet's "--- check"
// states one: a comparison of a column with a constant of its kind or with
// another column of its kind (never an int with a string, which a sheet may
// not check), or NOT, AND or OR of such.
Condition makeCheck(const TableDef& table, Random& random);

// A student's answer to reference: a mistake of a usual kind, or a rewrite
// that keeps its meaning, or the reference itself. kind receives its name.
Query makeAnswer(const Schema& schema, const Query& reference, Random& random, std::string& kind);

// A mistake of a usual kind made in query, one that reads over schema; the
// query itself, kind "same", where none fits. kind receives its name.
Query makeMistake(const Schema& schema, const Query& query, Random& random, std::string& kind);

// Whether query reads over schema: its tables are schema's, each name it
// uses is a column where it is used, and the operands of each UNION and
// MINUS have columns of the same types.
bool readsOver(const Schema& schema, const Query& query);

}  // namespace judge
