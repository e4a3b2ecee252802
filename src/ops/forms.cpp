// The query forms: each reads its arguments from the query, character by
// character, after its keyword's "(" and calls its operator. Separators and
// closing characters are consumed without being examined.
#include "ops/forms.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "model/query_error.h"
#include "ops/join.h"
#include "ops/operators.h"
#include "ops/product.h"
#include "query/condition.h"
#include "query/query_tree.h"
#include "query/separator.h"
#include "query/token.h"
#include "query/trace.h"
#include "text/chars.h"
#include "text/reading_steps.h"

namespace {

// Reads names separated by commas up to a ")", starting from current.
// Blanks are dropped anywhere and empty names are kept; a list that stops
// at once holds one empty name. Raises endMessage when the text ends first.
// current is left on the ")". Each name read is a token and an argument.
std::vector<std::string> readNameList(Query& query, char& current, const char* endMessage) {
  CharStream& text = query.text;
  QueryTrace* const trace = query.trace;
  std::vector<std::string> names;
  std::string name;
  std::size_t first = 0;
  std::size_t last = 0;
  const auto endName = [&] {
    if (trace == nullptr) return;
    if (!name.empty() && trace->token(TokenKind::ATTRIBUTE, first, last)) {
      trace->argument(first, last, name);
    }
    trace->listName(name, name.empty() ? TextSpan{} : TextSpan{first, last});
  };
  while (current != ')') {
    if (current == ',') {
      endName();
      recordDelimiter(trace, current, text.column());
      names.push_back(std::move(name));
      name.clear();
    } else if (!isBlank(current)) {
      if (name.empty()) first = text.column();
      last = text.column();
      name += current;
    }
    if (!text.get(current)) {
      endName();
      throw QueryError(endMessage);
    }
  }
  endName();
  recordDelimiter(trace, current, text.column());
  names.push_back(std::move(name));
  return names;
}

// An operand whose rows the form needs as a table: a product is built at
// once, where it ends in the query.
Relation evaluateTable(Query& query) {
  return buildRelation(evaluateExpression(query, RowUse::TABLE));
}

// UNION, MINUS: operand, separator, operand, closing character. A missing
// closing character at the end of the text is no error.
template <Table (*op)(const Relation&, const Relation&)>
Operand readTwoOperandForm(Query& query, char current, RowUse /*use*/) {
  const Relation left = evaluateTable(query);
  separatorStep(query.text, current, query.trace);
  const Relation right = evaluateTable(query);
  separatorStep(query.text, current, query.trace);
  return op(left, right);
}

// PRODUCT reads like UNION, but its operands stay unbuilt and so does its
// result. Where the rows will be needed as a table, the product is refused
// here, before anything else is read, if it could not be built.
Operand readProduct(Query& query, char current, RowUse use) {
  Operand left = evaluateExpression(query, use);
  separatorStep(query.text, current, query.trace);
  Operand right = evaluateExpression(query, use);
  separatorStep(query.text, current, query.trace);
  Product product = tableProduct(std::move(left), std::move(right));
  if (use == RowUse::TABLE) requireRoomToBuild(product);
  return product;
}

// PROJECT: operand, separator, names up to ")". The ")" that ends the list
// is the form's own. Where the text ends right after the separator, the
// list is that separator: a ")" is a list of one empty name, anything else
// a list that never ends.
Operand readProject(Query& query, char current, RowUse /*use*/) {
  Operand source = evaluateExpression(query, RowUse::TABLE);
  // The rows a selection chose from a product are read where they are; any
  // other product is built here, where it ends.
  const Product* chosen = source.product();
  if (chosen != nullptr && chosen->chosen() == nullptr) {
    source = buildRelation(std::move(source));
    chosen = nullptr;
  }
  const auto project = [&](const std::vector<std::string>& names) {
    return chosen != nullptr ? tableProject(*chosen, names, query.writerHere())
                             : tableProject(*source.relation(), names, query.writerHere());
  };
  separatorStep(query.text, current, query.trace);
  // Blanks are not skipped: the list drops them.
  if (!query.text.get(current)) {
    if (current != ')') throw QueryError(msg::kProjectEnd);
    if (query.trace != nullptr) query.trace->listName("", TextSpan{});
    return project(std::vector<std::string>(1));
  }
  return project(readNameList(query, current, msg::kProjectEnd));
}

// RENAME: operand, separator, new name up to "(" (commas and ")" belong to
// it), names up to ")", closing character.
Operand readRename(Query& query, char current, RowUse use) {
  QueryTrace* const trace = query.trace;
  Operand source = evaluateExpression(query, use);
  separatorStep(query.text, current, query.trace);
  nextNonBlank(query.text, current);
  std::string newName;
  const std::size_t first = query.text.column();
  std::size_t last = first;
  const bool ended = !collectNonBlanksUntil(
      query.text, current, newName, [](char c) { return c == '('; }, &last);
  if (trace != nullptr) {
    if (!newName.empty() && trace->token(TokenKind::NAME, first, last)) {
      trace->argument(first, last, newName);
    }
    trace->newName(newName, newName.empty() ? TextSpan{} : TextSpan{first, last});
  }
  if (ended) throw QueryError(msg::kRenameNameEnd);
  recordDelimiter(trace, current, query.text.column());
  nextNonBlank(query.text, current);
  const std::vector<std::string> names = readNameList(query, current, msg::kRenameListEnd);
  if (trace != nullptr) trace->argumentsReach(query.text.column());
  separatorStep(query.text, current, query.trace);
  return tableRename(std::move(source), std::move(newName), names);
}

// A product of every combination is read row by row, never built; a
// product of chosen rows is built first.
Operand selectFrom(Operand source, const Condition& condition, RowWriter* writer) {
  Product* product = source.product();
  if (product != nullptr && product->chosen() == nullptr) {
    return selectFromProduct(std::move(*product), condition, writer);
  }
  const Relation relation = buildRelation(std::move(source));
  return tableSelect(relation, condition, writer);
}

// SELECT: operand, separator, then the condition text: every character up
// to the ")" that balances the parentheses opened after the separator.
// Quotes do not protect parentheses; blanks stay. A product operand is read
// row by row, never built.
Operand readSelect(Query& query, char current, RowUse /*use*/) {
  QueryTrace* const trace = query.trace;
  Operand source = evaluateExpression(query, RowUse::STREAM);
  separatorStep(query.text, current, query.trace);
  const std::size_t begin = query.text.column();
  std::size_t depth = 0;
  std::size_t length = 0;
  std::size_t first = 0;  // the condition's first and last non-blank columns
  std::size_t last = 0;
  while (current != ')' || depth != 0) {
    if (current == '(') {
      ++depth;
    } else if (current == ')') {
      --depth;
    }
    if (!query.text.get(current)) throw QueryError(msg::kSelectEnd);
    if (current != ')' || depth != 0) {
      ++length;
      if (!isBlank(current)) {
        if (first == 0) first = query.text.column();
        last = query.text.column();
      }
    }
  }
  if (trace != nullptr && first != 0) {
    trace->argument(first, last, std::string(query.line.substr(first - 1, last - first + 1)));
  }
  // The condition is read through a window over its text, which ends where
  // the condition does; an error raised while it is read or evaluated stops
  // the query's reading where the condition's reading stopped.
  CharStream conditionText = query.text.window(begin, length);
  try {
    const Condition condition(source.schema(), conditionText, true, trace);
    Operand result = selectFrom(std::move(source), condition, query.writerHere());
    recordDelimiter(trace, current, query.text.column());
    return result;
  } catch (const QueryError&) {
    query.stoppedInCondition = conditionText.column();
    throw;
  }
}

}  // namespace

constexpr std::array<OperatorForm, kOperatorKeywords.size()> kOperatorForms = {{
    {OperatorKind::UNION, readTwoOperandForm<tableUnion>},
    {OperatorKind::MINUS, readTwoOperandForm<tableMinus>},
    {OperatorKind::PRODUCT, readProduct},
    {OperatorKind::PROJECT, readProject},
    {OperatorKind::RENAME, readRename},
    {OperatorKind::SELECT, readSelect},
}};

namespace {

constexpr bool formsFollowKeywords() {
  for (std::size_t i = 0; i < kOperatorForms.size(); ++i) {
    if (kOperatorForms[i].kind != kOperatorKeywords[i].kind) return false;
  }
  return true;
}
static_assert(formsFollowKeywords(), "a form for each operator keyword, in the keywords' order");

}  // namespace
