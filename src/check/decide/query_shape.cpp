#include "check/decide/query_shape.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <variant>

#include "check/sheet/constraints.h"
#include "check/sheet/run.h"
#include "query/keywords.h"
#include "query/trace.h"

namespace {

struct NodeShape {
  // By result column: a column of a stored table it takes its values from
  // (the others it may take them from are joined to it).
  std::vector<ColumnRef> columns;
  bool sorted = false;
  std::optional<std::vector<Branch>> branches;
};

// Past this many branches a query is not split into them.
constexpr std::size_t kMostBranches = 256;

// Every branch of a PRODUCT: one of each operand's, read together.
std::optional<std::vector<Branch>> productOf(const std::optional<std::vector<Branch>>& a,
                                             const std::optional<std::vector<Branch>>& b) {
  if (!a || !b || a->size() * b->size() > kMostBranches) return std::nullopt;
  std::vector<Branch> made;
  for (const Branch& left : *a) {
    for (const Branch& right : *b) {
      Branch both = left;
      const std::size_t offset = left.tables.size();
      const auto shifted = [offset](BranchColumn column) {
        column.read += offset;
        return column;
      };
      both.tables.insert(both.tables.end(), right.tables.begin(), right.tables.end());
      for (const BranchColumn& column : right.columns) both.columns.push_back(shifted(column));
      for (const auto& [x, y] : right.equal) both.equal.emplace_back(shifted(x), shifted(y));
      made.push_back(std::move(both));
    }
  }
  return made;
}

// The branches of a UNION: each operand's.
std::optional<std::vector<Branch>> unionOf(const std::optional<std::vector<Branch>>& a,
                                           const std::optional<std::vector<Branch>>& b) {
  if (!a || !b || a->size() + b->size() > kMostBranches) return std::nullopt;
  std::vector<Branch> made = *a;
  made.insert(made.end(), b->begin(), b->end());
  return made;
}

class Shaper {
 public:
  Shaper(std::string_view query, const QueryTrace& trace, const std::vector<Table>& tables,
         ValueClasses& classes, QueryShape& shape)
      : query_(query), trace_(trace), tables_(tables), classes_(classes), shape_(shape) {}

  // The shape of the trace's node index and of those below it. ordered:
  // whether the order of the node's rows can count.
  NodeShape shapeOfNode(std::size_t index, bool ordered) {
    const TraceNode& node = trace_.nodes()[index];
    const auto is = [&](OperatorKind kind) { return node.form == kind; };
    const bool merge = is(OperatorKind::UNION) || is(OperatorKind::MINUS);
    const bool operandsOrdered = merge || (ordered && !is(OperatorKind::PROJECT));
    std::vector<NodeShape> operands;
    for (const std::size_t child : node.children)
      operands.push_back(shapeOfNode(child, operandsOrdered));
    NodeShape result;
    if (operands.empty()) {
      for (std::size_t t = 0; t < tables_.size(); ++t) {
        if (tables_[t].name != node.label) continue;
        shape_.reads[t] = true;
        if (ordered) shape_.ordersRows[t] = true;
        Branch branch;
        branch.tables = {t};
        for (std::size_t c = 0; c < tables_[t].schema.size(); ++c) {
          result.columns.push_back({t, c});
          branch.columns.push_back({0, c});
        }
        result.branches = std::vector<Branch>{std::move(branch)};
        return result;
      }
      shape_.known = false;
      return result;
    }
    result = operands.front();
    const Schema& operandSchema = trace_.nodes()[node.children.front()].table.schema;
    if (is(OperatorKind::PROJECT)) {
      result.columns.clear();
      std::vector<std::size_t> kept;
      for (const TraceArgument& name : node.arguments) {
        const std::ptrdiff_t at = columnIndex(operandSchema, name.text);
        if (at < 0 || static_cast<std::size_t>(at) >= operands.front().columns.size()) {
          shape_.known = false;
          continue;
        }
        const ColumnRef column = operands.front().columns[static_cast<std::size_t>(at)];
        classes_.markRelevant(column);
        result.columns.push_back(column);
        kept.push_back(static_cast<std::size_t>(at));
      }
      result.sorted = true;
      if (result.branches) {
        for (Branch& branch : *result.branches) {
          std::vector<BranchColumn> columns;
          for (const std::size_t at : kept) {
            if (at < branch.columns.size()) columns.push_back(branch.columns[at]);
          }
          branch.columns = std::move(columns);
        }
      }
    } else if (is(OperatorKind::SELECT) && operands.size() == 1 && !node.arguments.empty()) {
      condition(node.arguments.front(), operandSchema, operands.front().columns);
      if (result.branches) {
        for (const auto& [x, y] : equalities(node.arguments.front(), operandSchema)) {
          for (Branch& branch : *result.branches) {
            if (x < branch.columns.size() && y < branch.columns.size()) {
              branch.equal.emplace_back(branch.columns[x], branch.columns[y]);
            }
          }
        }
      }
    } else if (is(OperatorKind::PRODUCT) && operands.size() == 2) {
      result.columns.insert(result.columns.end(), operands[1].columns.begin(),
                            operands[1].columns.end());
      result.sorted = operands[0].sorted && operands[1].sorted;
      result.branches = productOf(operands[0].branches, operands[1].branches);
    } else if (merge && operands.size() == 2) {
      const std::size_t width = std::min(operands[0].columns.size(), operands[1].columns.size());
      for (std::size_t i = 0; i < width; ++i) {
        classes_.join(operands[0].columns[i], operands[1].columns[i]);
        classes_.markRelevant(operands[0].columns[i]);
      }
      result.sorted = operands[0].sorted && operands[1].sorted;
      result.branches = unionOf(operands[0].branches, operands[1].branches);
      if (is(OperatorKind::MINUS)) shape_.hasMinus = true;
    } else if (!is(OperatorKind::RENAME) || operands.size() != 1) {
      shape_.known = false;
    }
    return result;
  }

 private:
  // The comparisons of a condition: each joins the two columns it compares,
  // or adds its constant to the column's constants.
  void condition(const TraceArgument& text, const Schema& schema,
                 const std::vector<ColumnRef>& columns) {
    const std::vector<Token>& tokens = trace_.tokens();
    for (std::size_t at = 0; at + 4 < tokens.size(); ++at) {
      const Token& token = tokens[at];
      if (token.first < text.first || token.last > text.last) continue;
      if (token.kind != TokenKind::CONDITION_KEYWORD) continue;
      const ConditionKind* kind =
          token.keyword ? std::get_if<ConditionKind>(&*token.keyword) : nullptr;
      const ConditionKeyword* form = kind != nullptr ? conditionKeywordOf(*kind) : nullptr;
      if (form == nullptr) {
        shape_.known = false;
        continue;
      }
      if (form->argumentsAreConditions) continue;
      const std::optional<ColumnRef> left = attribute(tokens[at + 2], schema, columns);
      const std::optional<ColumnRef> right = attribute(tokens[at + 4], schema, columns);
      if ((!left && !isConstant(tokens[at + 2])) || (!right && !isConstant(tokens[at + 4]))) {
        shape_.known = false;
      }
      if (left) classes_.markRelevant(*left);
      if (right) classes_.markRelevant(*right);
      if (left && right) classes_.join(*left, *right);
      if (left && !right) constant(tokens[at + 4], *left);
      if (right && !left) constant(tokens[at + 2], *right);
    }
  }

  // The positions in schema of the columns an EQ of the condition compares
  // where the condition holds it alone or in ANDs: equal in every row the
  // SELECT keeps. Any other form adds none.
  std::vector<std::pair<std::size_t, std::size_t>> equalities(const TraceArgument& text,
                                                              const Schema& schema) const {
    std::vector<const Token*> tokens;
    for (const Token& token : trace_.tokens()) {
      if (token.first >= text.first && token.last <= text.last) tokens.push_back(&token);
    }
    std::vector<std::pair<std::size_t, std::size_t>> found;
    conjuncts(tokens, 0, schema, found);
    return found;
  }

  // Reads the condition that starts at tokens[at], adding the equalities
  // its ANDs hold to found; returns the index after it, or tokens.size()
  // where it is not well formed.
  std::size_t conjuncts(const std::vector<const Token*>& tokens, std::size_t at,
                        const Schema& schema,
                        std::vector<std::pair<std::size_t, std::size_t>>& found) const {
    const auto kindAt = [&](std::size_t i) {
      return i < tokens.size() ? tokens[i]->kind : TokenKind::UNKNOWN;
    };
    if (kindAt(at) != TokenKind::CONDITION_KEYWORD || kindAt(at + 1) != TokenKind::OPEN) {
      return tokens.size();
    }
    const ConditionKind* kind =
        tokens[at]->keyword ? std::get_if<ConditionKind>(&*tokens[at]->keyword) : nullptr;
    if (kind != nullptr && *kind == ConditionKind::AND) {
      const std::size_t comma = conjuncts(tokens, at + 2, schema, found);
      if (kindAt(comma) != TokenKind::COMMA) return tokens.size();
      const std::size_t close = conjuncts(tokens, comma + 1, schema, found);
      return kindAt(close) == TokenKind::CLOSE ? close + 1 : tokens.size();
    }
    if (kind != nullptr && *kind == ConditionKind::EQ && kindAt(at + 3) == TokenKind::COMMA &&
        kindAt(at + 5) == TokenKind::CLOSE) {
      const std::optional<std::size_t> left = position(*tokens[at + 2], schema);
      const std::optional<std::size_t> right = position(*tokens[at + 4], schema);
      if (left && right) found.emplace_back(*left, *right);
      return at + 6;
    }
    // Any other condition: past its ")".
    std::size_t depth = 0;
    for (std::size_t i = at + 1; i < tokens.size(); ++i) {
      if (tokens[i]->kind == TokenKind::OPEN) ++depth;
      if (tokens[i]->kind == TokenKind::CLOSE && --depth == 0) return i + 1;
    }
    return tokens.size();
  }

  static bool isConstant(const Token& token) {
    return token.kind == TokenKind::STRING || token.kind == TokenKind::NUMBER;
  }

  std::string textOf(const Token& token) const {
    return std::string(query_.substr(token.first - 1, token.last - token.first + 1));
  }

  // The position in schema of the attribute token names, if it is one.
  std::optional<std::size_t> position(const Token& token, const Schema& schema) const {
    if (token.kind != TokenKind::ATTRIBUTE) return std::nullopt;
    std::string name = textOf(token);
    name.erase(
        std::remove_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }),
        name.end());
    const std::ptrdiff_t at = columnIndex(schema, name);
    if (at < 0) return std::nullopt;
    return static_cast<std::size_t>(at);
  }

  std::optional<ColumnRef> attribute(const Token& token, const Schema& schema,
                                     const std::vector<ColumnRef>& columns) const {
    const std::optional<std::size_t> at = position(token, schema);
    if (!at || *at >= columns.size()) return std::nullopt;
    return columns[*at];
  }

  void constant(const Token& token, ColumnRef column) {
    const std::string text = textOf(token);
    if (token.kind == TokenKind::STRING && text.size() >= 2) {
      classes_.addConstant(column, Value(std::string_view(text).substr(1, text.size() - 2)));
    } else if (token.kind == TokenKind::NUMBER) {
      std::int32_t number = 0;
      const char* begin = text.data();
      if (!text.empty() && text.front() == '+') ++begin;
      const auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
      if (error == std::errc() && end == text.data() + text.size()) {
        classes_.addConstant(column, Value(number));
      } else {
        shape_.known = false;
      }
    } else {
      shape_.known = false;
    }
  }

  std::string_view query_;
  const QueryTrace& trace_;
  const std::vector<Table>& tables_;
  ValueClasses& classes_;
  QueryShape& shape_;
};

}  // namespace

QueryShape shapeOf(std::string_view query, const std::vector<Table>& tables, bool ordered,
                   ValueClasses& classes) {
  QueryShape shape;
  TableRegistry registry;
  for (const Table& table : tables) {
    Table empty(table.name);
    empty.schema = table.schema;
    registry.registerTable(std::move(empty));
  }
  QueryTrace trace;
  const Outcome outcome = runQuery(query, registry, Limits{}, &trace);
  if (outcome.kind != OutcomeKind::RESULT || trace.nodes().empty()) return shape;
  shape.runs = true;
  shape.reads.assign(tables.size(), false);
  shape.ordersRows.assign(tables.size(), false);
  Shaper shaper(query, trace, tables, classes, shape);
  const NodeShape root = shaper.shapeOfNode(0, ordered);
  for (const ColumnRef& column : root.columns) classes.markRelevant(column);
  shape.columns = root.columns;
  if (root.columns.size() != trace.nodes()[0].table.schema.size()) shape.known = false;
  shape.sorted = root.sorted;
  shape.branches = root.branches;
  return shape;
}
