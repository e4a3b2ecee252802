#include "wrong_steps.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "brute_force.h"

namespace judge {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The characters written before a query's first operand: its keyword and "(".
std::size_t opening(const Query& query) {
  switch (query.kind) {
    case Query::kTable:
      return 0;
    case Query::kSelect:
    case Query::kRename:
      return 7;
    case Query::kProject:
    case Query::kProduct:
      return 8;
    case Query::kUnion:
    case Query::kMinus:
      return 6;
  }
  return 0;
}

// The path from query down to the node written at columns first to last
// (from 1) of query's text, query's written at column start; empty where
// no node is written there.
bool locate(const Query& query, std::size_t start, std::size_t first, std::size_t last,
            std::vector<const Query*>& path) {
  path.push_back(&query);
  const std::size_t length = written(query).size();
  if (start == first && start + length - 1 == last) return true;
  std::size_t at = start + opening(query);
  for (const Query& operand : query.operands) {
    if (locate(operand, at, first, last, path)) return true;
    at += written(operand).size() + 2;
  }
  path.pop_back();
  return false;
}

// For each column of the result, the column of child (the operand k of
// parent) that carries it, given those parent carries.
std::vector<std::size_t> carriedInto(const Schema& schema, const Query& parent, std::size_t k,
                                     const std::vector<std::size_t>& carried) {
  std::vector<std::size_t> below(carried.size(), kNone);
  for (std::size_t i = 0; i < carried.size(); ++i) {
    const std::size_t c = carried[i];
    if (c == kNone) continue;
    switch (parent.kind) {
      case Query::kTable:
        break;
      case Query::kSelect:
      case Query::kRename:
      case Query::kUnion:
      case Query::kMinus:
        below[i] = c;
        break;
      case Query::kProject: {
        const std::vector<Column> from = resultColumns(schema, parent.operands[0]);
        for (std::size_t j = 0; j < from.size() && below[i] == kNone; ++j) {
          if (from[j].name == parent.columns[c]) below[i] = j;
        }
        break;
      }
      case Query::kProduct: {
        const std::size_t width = resultColumns(schema, parent.operands[0]).size();
        if (k == 0 && c < width) below[i] = c;
        if (k == 1 && c >= width) below[i] = c - width;
        break;
      }
    }
  }
  return below;
}

// The rows of query's result on tables, read back; throws where it gives
// an error.
std::vector<Row> rowsOf(const Query& query, const std::string& tables) {
  const Result result = evaluate(written(query), tables);
  if (!result.error.empty()) throw std::runtime_error(written(query) + " gives " + result.error);
  std::vector<Row> rows;
  for (const std::string& line : result.rows) rows.push_back(readRow(line));
  return rows;
}

// How many of rows hold row's values in every column carried.
std::size_t holding(const std::vector<Row>& rows, const Row& row,
                    const std::vector<std::size_t>& carried) {
  return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const Row& r) {
    for (std::size_t i = 0; i < carried.size(); ++i) {
      if (carried[i] != kNone && (carried[i] >= r.size() || !(r[carried[i]] == row[i])))
        return false;
    }
    return true;
  }));
}

}  // namespace

std::string stepFails(const Schema& schema, const Query& answer, const Query& reference,
                      const Database& db, const Json& step) {
  const std::string kind = step["kind"].text;
  const bool missing = step["missing"].boolean;
  std::vector<const Query*> path;
  if (!locate(answer, 1, static_cast<std::size_t>(step["first"].number),
              static_cast<std::size_t>(step["last"].number), path)) {
    return "no step of the answer is written at its columns";
  }
  const Query& node = *path.back();
  const Row row = readRow(step["row"].text);
  const std::string tables = tablesText(schema, db);
  try {
    // The row differs as said.
    const std::vector<Row> given = rowsOf(answer, tables);
    const std::vector<Row> expected = rowsOf(reference, tables);
    const bool answerHas = std::find(given.begin(), given.end(), row) != given.end();
    const bool referenceHas = std::find(expected.begin(), expected.end(), row) != expected.end();
    if (missing ? answerHas || !referenceHas : !answerHas || referenceHas)
      return "the row is not one the answer " + std::string(missing ? "lacks" : "should not give");
    // The columns that carry the result's, from the root down to the step.
    std::vector<std::size_t> carried(resultColumns(schema, answer).size());
    for (std::size_t i = 0; i < carried.size(); ++i) carried[i] = i;
    for (std::size_t d = 0; d + 1 < path.size(); ++d) {
      const Query& parent = *path[d];
      const auto k = static_cast<std::size_t>(path[d + 1] - parent.operands.data());
      carried = carriedInto(schema, parent, k, carried);
    }
    const std::vector<Row> above = rowsOf(node, tables);
    const std::size_t atStep = holding(above, row, carried);
    const bool filters = node.kind == Query::kSelect || node.kind == Query::kMinus;
    const std::size_t below = filters ? holding(rowsOf(node.operands[0], tables), row,
                                                carriedInto(schema, node, 0, carried))
                                      : 0;
    if (missing) {
      if (atStep != 0) return "the step still holds rows that give the row";
      if (node.kind == Query::kTable) {
        if (kind == "empty-table" && !above.empty()) return "the table is not empty";
        return "";
      }
      if (!filters) return "a step that is neither a SELECT, a MINUS nor a table";
      if (below == 0) return "no row below the step gives the row";
      return "";
    }
    if (atStep == 0) return "no row at the step gives the row";
    if (filters && below == 0) return "no row below the step gives the row";
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace judge
