#include "check/whynot/wrong_step.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "check/compare/compare.h"
#include "check/whynot/tree_rows.h"
#include "model/query_error.h"

namespace {

// The place of node that is not the whole query: its keyword where its
// span is the tree's.
TextSpan placeWithin(const QueryNode& tree, const QueryNode& node, TextSpan place) {
  if (place.empty()) place = node.span;
  if (place.first == tree.span.first && place.last == tree.span.last && !node.keyword.empty())
    return node.keyword;
  return place;
}

// The step, and for NO_SOURCE the result column no row of the table holds
// (kNoColumn where the values fail only together, or the table is empty).
struct Found {
  WrongStep step;
  std::size_t column = kNoColumn;
};

WrongStep stepAt(StepKind kind, const QueryNode& node, const Row& row) {
  WrongStep step;
  step.kind = kind;
  step.node = &node;
  step.span = node.span;
  step.row = row;
  return step;
}

// The name of the lowest PROJECT above node that keeps the result's column
// on its way up, where one does; else node's own place.
TextSpan nameThatKeeps(const TreeRows& runs, const QueryNode& node, std::size_t column) {
  for (const QueryNode* at = runs.parentOf(node); at != nullptr; at = runs.parentOf(*at)) {
    if (at->form != OperatorKind::PROJECT) continue;
    const std::size_t position = runs.carried(*at)[column];
    if (position != kNoColumn && position < at->names.size() && !at->names[position].span.empty())
      return at->names[position].span;
  }
  return node.span;
}

// Whether a comparison compares attributes of two tables of the tree.
bool isLink(const TreeRows& runs, const QueryNode& select, const ConditionNode& part) {
  if (!isComparison(part) || part.operands.size() != 2) return false;
  const QueryNode* tables[2] = {nullptr, nullptr};
  for (std::size_t k = 0; k < 2; ++k) {
    const ConditionNode& operand = part.operands[k];
    if (operand.kind != ConditionKind::ATTRIBUTE) return false;
    const int column = findAttribute(select.operands.front().schema, operand.attribute);
    if (column < 0) return false;
    tables[k] = runs.originOf(select.operands.front(), static_cast<std::size_t>(column)).table;
  }
  return tables[0] != nullptr && tables[1] != nullptr && tables[0] != tables[1];
}

// The SELECT that drops every one of sources, the rows of its operand that
// could give row: the part of its condition that is false for the one of
// them that the fewest comparisons fail (a link failing last).
std::optional<Found> droppedBySelect(const TreeRows& runs, const QueryNode& select, const Row& row,
                                     const std::vector<const Row*>& sources) {
  try {
    const ConditionParts parts(*select.condition, select.operands.front().schema);
    const Row* best = nullptr;
    std::pair<std::size_t, bool> bestKey;
    for (const Row* source : sources) {
      const std::pair<std::size_t, bool> key{parts.falseComparisons(*source),
                                             isLink(runs, select, parts.falsePart(*source))};
      if (best == nullptr || key < bestKey) {
        best = source;
        bestKey = key;
      }
    }
    const ConditionNode& part = parts.falsePart(*best);
    Found found{
        stepAt(bestKey.second ? StepKind::LINK_FALSE : StepKind::CONDITION_FALSE, select, row)};
    found.step.sources = sources.size();
    found.step.part = &part;
    found.step.place = part.span;
    found.step.values = parts.valuesOf(part, *best);
    return found;
  } catch (const QueryError&) {
    return std::nullopt;
  }
}

// A table of the tree that holds no row that could give row.
Found noSource(const TreeRows& runs, const QueryNode& table, const Row& row) {
  const std::vector<Row>& rows = runs.rows(table);
  const std::vector<std::size_t>& carried = runs.carried(table);
  Found found{stepAt(rows.empty() ? StepKind::EMPTY_TABLE : StepKind::NO_SOURCE, table, row)};
  found.step.table = table.table;
  found.step.place = table.span;
  if (rows.empty()) return found;
  // A column of the result whose value no row of the table holds, else
  // every column it gives, whose values no row holds together.
  for (std::size_t i = 0; i < carried.size() && found.column == kNoColumn; ++i) {
    const std::size_t column = carried[i];
    if (column == kNoColumn || i >= row.size()) continue;
    const bool held = std::any_of(rows.begin(), rows.end(), [&](const Row& candidate) {
      return column < candidate.size() && valueEquals(candidate[column], row[i]);
    });
    if (!held) found.column = i;
  }
  for (std::size_t i = 0; i < carried.size(); ++i) {
    if (carried[i] == kNoColumn || i >= row.size()) continue;
    if (found.column != kNoColumn && i != found.column) continue;
    found.step.values.push_back(AttributeValue{table.schema[carried[i]].name(), row[i]});
  }
  if (found.column != kNoColumn) found.step.place = nameThatKeeps(runs, table, found.column);
  return found;
}

// Whether the step is a SELECT or a MINUS: a step that drops or keeps rows
// by what they hold, which says more than a table does.
bool filters(const WrongStep& step) {
  return step.node->form == OperatorKind::SELECT || step.node->form == OperatorKind::MINUS;
}

// Where the rows that could give row are all dropped, below node, which
// has none: the step whose operands have some and which has none (a SELECT
// or a MINUS), or a table that has none. Of a UNION's operands, the one
// whose step filters, else the first.
std::optional<Found> dropped(const TreeRows& runs, const QueryNode& node, const Row& row) {
  if (!node.form) return noSource(runs, node, row);
  const QueryNode& first = node.operands.front();
  const bool firstHas = !runs.matching(first, row).empty();
  switch (*node.form) {
    case OperatorKind::SELECT:
      if (firstHas) return droppedBySelect(runs, node, row, runs.matching(first, row));
      return dropped(runs, first, row);
    case OperatorKind::MINUS:
      if (firstHas) {
        Found found{stepAt(StepKind::TAKEN_AWAY, node, row)};
        found.step.place = node.operands.back().span;
        return found;
      }
      return dropped(runs, first, row);
    case OperatorKind::PROJECT:
    case OperatorKind::RENAME:
      // Each keeps a row of every row that could give it.
      if (firstHas) return std::nullopt;
      return dropped(runs, first, row);
    case OperatorKind::PRODUCT:
      for (const QueryNode& side : node.operands) {
        if (runs.matching(side, row).empty()) return dropped(runs, side, row);
      }
      return std::nullopt;
    case OperatorKind::UNION: {
      std::optional<Found> chosen;
      for (const QueryNode& side : node.operands) {
        std::optional<Found> found = dropped(runs, side, row);
        if (found && (!chosen || (filters(found->step) && !filters(chosen->step))))
          chosen = std::move(found);
      }
      return chosen;
    }
  }
  return std::nullopt;
}

// The nodes of the tree whose rows give row, which the result holds, from
// the root down (parents first): a UNION's operands that give it, a
// MINUS's first.
void keptBy(const TreeRows& runs, const QueryNode& node, const Row& row,
            std::vector<const QueryNode*>& into) {
  if (runs.matching(node, row).empty()) return;
  into.push_back(&node);
  if (!node.form) return;
  if (node.form == OperatorKind::MINUS) {
    keptBy(runs, node.operands.front(), row, into);
    return;
  }
  for (const QueryNode& operand : node.operands) keptBy(runs, operand, row, into);
}

// A table column by its table's name, so that two trees' columns compare.
using TableColumn = std::pair<std::string, std::size_t>;

std::optional<TableColumn> tableColumnOf(const TreeRows& runs, const QueryNode& node,
                                         std::size_t column) {
  const ColumnOrigin origin = runs.originOf(node, column);
  if (origin.table == nullptr) return std::nullopt;
  return TableColumn{origin.table->table, origin.column};
}

// The table columns the attributes of part read, part a condition's part
// of select.
std::vector<TableColumn> columnsRead(const TreeRows& runs, const QueryNode& select,
                                     const ConditionNode& part) {
  std::vector<const ConditionNode*> leaves;
  attributesOf(part, leaves);
  std::vector<TableColumn> read;
  for (const ConditionNode* leaf : leaves) {
    const int column = findAttribute(select.operands.front().schema, leaf->attribute);
    if (column < 0) continue;
    const std::optional<TableColumn> origin =
        tableColumnOf(runs, select.operands.front(), static_cast<std::size_t>(column));
    if (origin) read.push_back(*origin);
  }
  return read;
}

bool readsAny(const std::vector<TableColumn>& read, const std::vector<TableColumn>& columns) {
  return std::any_of(read.begin(), read.end(), [&](const TableColumn& c) {
    return std::find(columns.begin(), columns.end(), c) != columns.end();
  });
}

// node's columns that read each of columns, in columns' order; empty where
// one is not among them.
std::vector<std::size_t> columnsOf(const TreeRows& runs, const QueryNode& node,
                                   const std::vector<TableColumn>& columns) {
  std::vector<std::size_t> found;
  for (const TableColumn& wanted : columns) {
    std::size_t at = kNoColumn;
    for (std::size_t c = 0; c < node.schema.size() && at == kNoColumn; ++c) {
      if (tableColumnOf(runs, node, c) == wanted) at = c;
    }
    if (at == kNoColumn) return {};
    if (std::find(found.begin(), found.end(), at) == found.end()) found.push_back(at);
  }
  return found;
}

std::size_t depthOf(const TreeRows& runs, const QueryNode& node) {
  std::size_t depth = 0;
  for (const QueryNode* at = runs.parentOf(node); at != nullptr; at = runs.parentOf(*at)) ++depth;
  return depth;
}

// A SELECT that keeps row: the part of its condition that holds for a row
// of its result that gives row, one that reads columns if it can.
Found keptBySelect(const TreeRows& runs, const QueryNode& select, const Row& row,
                   const std::vector<TableColumn>& columns) {
  const ConditionParts parts(*select.condition, select.operands.front().schema);
  const std::vector<const Row*> kept = runs.matching(select, row);
  const ConditionNode& part = parts.truePart(*kept.front(), [&](const ConditionNode& candidate) {
    return readsAny(columnsRead(runs, select, candidate), columns);
  });
  Found found{stepAt(StepKind::CONDITION_HOLDS, select, row)};
  found.step.sources = kept.size();
  found.step.part = &part;
  found.step.place = part.span;
  found.step.values = parts.valuesOf(part, *kept.front());
  return found;
}

// node's columns at positions, with their values in a row of node that
// gives row.
std::vector<AttributeValue> valuesAt(const TreeRows& runs, const QueryNode& node, const Row& row,
                                     const std::vector<std::size_t>& positions) {
  const std::vector<const Row*> kept = runs.matching(node, row);
  std::vector<AttributeValue> values;
  for (const std::size_t c : positions) {
    if (!kept.empty() && c < kept.front()->size())
      values.push_back(AttributeValue{node.schema[c].name(), (*kept.front())[c]});
  }
  return values;
}

// The step of answer that keeps row, which the reference drops at its own
// step ref (where it has one): the answer's SELECT whose condition reads
// the columns that the reference's false part reads; else the lowest step
// that holds those columns, or the SELECT just above it, which reads none
// of them; the answer's MINUS where the reference's MINUS takes the row
// away; the table whose column gives a value the reference finds in no row;
// else the answer's highest SELECT, its highest MINUS, or the whole query.
Found letThrough(const TreeRows& runs, const Row& row, const TreeRows& referenceRuns,
                 const std::optional<Found>& ref) {
  std::vector<const QueryNode*> kept;
  keptBy(runs, runs.tree(), row, kept);
  const auto firstOf = [&](OperatorKind form) -> const QueryNode* {
    for (const QueryNode* node : kept) {
      if (node->form == form) return node;
    }
    return nullptr;
  };
  if (ref && ref->step.part != nullptr) {
    const std::vector<TableColumn> columns =
        columnsRead(referenceRuns, *ref->step.node, *ref->step.part);
    for (const QueryNode* node : kept) {
      if (node->form == OperatorKind::SELECT &&
          readsAny(columnsRead(runs, *node, *node->condition), columns))
        return keptBySelect(runs, *node, row, columns);
    }
    const QueryNode* lowest = nullptr;
    std::vector<std::size_t> positions;
    for (const QueryNode* node : kept) {
      std::vector<std::size_t> at = columnsOf(runs, *node, columns);
      if (!at.empty() && (lowest == nullptr || depthOf(runs, *node) > depthOf(runs, *lowest))) {
        lowest = node;
        positions = std::move(at);
      }
    }
    if (lowest != nullptr) {
      for (const QueryNode* at = runs.parentOf(*lowest); at != nullptr; at = runs.parentOf(*at)) {
        if (at->form != OperatorKind::SELECT) continue;
        Found found{stepAt(StepKind::UNCHECKED, *at, row)};
        found.step.place = at->condition->span;
        found.step.sources = runs.matching(*at, row).size();
        found.step.values = valuesAt(runs, *at, row, columnsOf(runs, *at, columns));
        return found;
      }
      const bool link =
          lowest->form == OperatorKind::PRODUCT && ref->step.kind == StepKind::LINK_FALSE;
      Found found{stepAt(link ? StepKind::UNLINKED : StepKind::UNCHECKED, *lowest, row)};
      found.step.sources = runs.matching(*lowest, row).size();
      found.step.values = valuesAt(runs, *lowest, row, positions);
      return found;
    }
  }
  if (ref && ref->step.kind == StepKind::NO_SOURCE && ref->column != kNoColumn) {
    for (const QueryNode* node : kept) {
      if (node->form || runs.carried(*node)[ref->column] == kNoColumn) continue;
      Found found{stepAt(StepKind::OTHER_SOURCE, *node, row)};
      found.step.table = node->table;
      found.step.values.push_back(
          AttributeValue{node->schema[runs.carried(*node)[ref->column]].name(), row[ref->column]});
      found.step.place = nameThatKeeps(runs, *node, ref->column);
      return found;
    }
  }
  const QueryNode* minus = firstOf(OperatorKind::MINUS);
  if (ref && ref->step.kind == StepKind::TAKEN_AWAY && minus != nullptr) {
    Found found{stepAt(StepKind::NOT_TAKEN_AWAY, *minus, row)};
    found.step.place = minus->operands.back().span;
    return found;
  }
  if (const QueryNode* select = firstOf(OperatorKind::SELECT)) {
    return keptBySelect(runs, *select, row, {});
  }
  if (minus != nullptr) {
    Found found{stepAt(StepKind::NOT_TAKEN_AWAY, *minus, row)};
    found.step.place = minus->operands.back().span;
    return found;
  }
  return Found{stepAt(StepKind::KEPT, runs.tree(), row)};
}

// The rows of a that b lacks altogether, in ascending order, each once.
std::vector<Row> lacking(const std::vector<Row>& a, const std::vector<Row>& b) {
  std::vector<Row> found;
  for (const Row& row : a) {
    const auto same = [&](const Row& other) { return rowEquals(row, other); };
    if (std::none_of(b.begin(), b.end(), same) && std::none_of(found.begin(), found.end(), same))
      found.push_back(row);
  }
  std::sort(found.begin(), found.end(), [](const Row& x, const Row& y) { return rowLess(x, y); });
  return found;
}

// Rows tried at most, of each side: each costs a run of every step.
constexpr std::size_t kRowsTried = 4;

}  // namespace

bool explainsMissingRow(StepKind kind) {
  switch (kind) {
    case StepKind::CONDITION_FALSE:
    case StepKind::LINK_FALSE:
    case StepKind::TAKEN_AWAY:
    case StepKind::NO_SOURCE:
    case StepKind::EMPTY_TABLE:
      return true;
    case StepKind::CONDITION_HOLDS:
    case StepKind::UNCHECKED:
    case StepKind::UNLINKED:
    case StepKind::NOT_TAKEN_AWAY:
    case StepKind::OTHER_SOURCE:
    case StepKind::KEPT:
      return false;
  }
  return false;
}

std::optional<WrongStep> wrongStepOf(const QueryNode& answer, const QueryNode& reference,
                                     const TableRegistry& tables, ColumnPolicy columns,
                                     const Limits& limits) {
  if (!schemasAgree(answer.schema, reference.schema, columns)) return std::nullopt;
  const std::optional<TreeRows> answerRuns = TreeRows::run(answer, tables, limits);
  const std::optional<TreeRows> referenceRuns = TreeRows::run(reference, tables, limits);
  if (!answerRuns || !referenceRuns) return std::nullopt;
  const std::vector<Row>& given = answerRuns->rows(answer);
  const std::vector<Row>& expected = referenceRuns->rows(reference);
  std::optional<WrongStep> first;
  const auto consider = [&](std::optional<Found> found) {
    if (!found) return false;
    found->step.place = placeWithin(answer, *found->step.node, found->step.place);
    const bool done = filters(found->step);
    if (!first || done) first = std::move(found->step);
    return done;
  };
  const std::vector<Row> missing = lacking(expected, given);
  for (std::size_t k = 0; k < missing.size() && k < kRowsTried; ++k) {
    if (consider(dropped(*answerRuns, answer, missing[k]))) return first;
  }
  const std::vector<Row> extra = lacking(given, expected);
  for (std::size_t k = 0; k < extra.size() && k < kRowsTried; ++k) {
    try {
      if (consider(letThrough(*answerRuns, extra[k], *referenceRuns,
                              dropped(*referenceRuns, reference, extra[k]))))
        return first;
    } catch (const QueryError&) {
      // A condition that does not read on its operand's schema: the tree
      // was read on other tables.
    }
  }
  return first;
}
