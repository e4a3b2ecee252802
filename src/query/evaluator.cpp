#include "query/evaluator.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/query_error.h"
#include "query/separator.h"
#include "query/trace.h"
#include "text/chars.h"
#include "text/reading_steps.h"

namespace {

Operand lookUp(const TableRegistry& registry, const std::string& name) {
  const Table* stored = registry.findTable(name);
  if (stored == nullptr) throw QueryError(msg::kTableNotFound);
  return Relation(*stored);
}

// The recording of what evaluateExpression read.
void recordWord(QueryTrace& trace, std::string_view label, TokenKind kind, std::size_t first,
                std::size_t last, std::size_t open) {
  trace.label(std::string(label));
  trace.token(kind, first, last);
  if (open != 0) trace.token(TokenKind::OPEN, open, open);
}

// The same for an operator keyword and the "(" after it.
void recordForm(QueryTrace& trace, OperatorKind kind, std::size_t first, std::size_t last,
                std::size_t open) {
  trace.form(kind, first, last);
  trace.token(TokenKind::KEYWORD, first, last, kind);
  trace.token(TokenKind::OPEN, open, open);
}

// The "(" after word has been consumed: the form the word names (the word
// spans the columns first to last). Raises for a word that is no keyword,
// and for a form inside kMaxFormDepth others.
const OperatorForm& findForm(const Query& query, const std::string& word, std::size_t first,
                             std::size_t last) {
  QueryTrace* const trace = query.trace;
  const std::size_t open = query.text.column();
  for (const OperatorForm& form : query.forms) {
    if (compareIgnoreCase(word, operatorKeyword(form.kind)) != 0) continue;
    if (trace != nullptr) recordForm(*trace, form.kind, first, last, open);
    if (query.depth >= kMaxFormDepth) throw QueryError(msg::kNestedTooDeeply);
    return form;
  }
  if (trace != nullptr) recordWord(*trace, word, TokenKind::UNKNOWN, first, last, open);
  throw QueryError(word + msg::kWrongParameter);
}

}  // namespace

int compareIgnoreCase(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(toUpperAscii(a[i]));
    const unsigned char y = static_cast<unsigned char>(toUpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// A form whose operands are being read: the form, how its result is used,
// its node in the trace, the character its last step read, and the
// operands read so far.
struct OpenForm {
  const OperatorForm* form;
  RowUse use;
  std::size_t node;
  char current;
  std::vector<Operand> operands;
};

RowUse rowUseOf(OperandRead read, RowUse formUse) {
  switch (read) {
    case OperandRead::AS_FORM:
      return formUse;
    case OperandRead::TABLE:
      return RowUse::TABLE;
    case OperandRead::STREAM:
      return RowUse::STREAM;
  }
  return formUse;
}

// Reads the start of one expression: a table name, which is looked up and
// returned, or a form's keyword and "(", which is opened on forms, returning
// nothing.
std::optional<Operand> readStart(Query& query, RowUse use, std::vector<OpenForm>& forms) {
  QueryTrace* const trace = query.trace;
  const std::size_t node = trace == nullptr ? 0 : trace->open(query.line, query.text.column());
  CharStream& text = query.text;
  char current = '\0';
  if (!nextNonBlank(text, current)) throw QueryError(msg::kTableNotFound);

  // The leading word: the first non-blank character, whatever it is, then
  // every non-blank character up to the next delimiter or the end of the text.
  const std::size_t first = text.column();
  std::size_t last = first;
  if (trace != nullptr) trace->begin(first);
  std::string word(1, current);
  bool endedAtDelimiter = isDelimiter(current);
  if (!endedAtDelimiter && text.get(current)) {
    endedAtDelimiter = collectNonBlanksUntil(text, current, word, isDelimiter, &last);
  }

  if (endedAtDelimiter && current == '(') {
    const OperatorForm& form = findForm(query, word, first, last);
    ++query.depth;
    forms.push_back(OpenForm{&form, use, node, '(', {}});
    forms.back().operands.reserve(static_cast<std::size_t>(form.operands));
    return std::nullopt;
  }
  if (endedAtDelimiter) text.unget();
  if (trace != nullptr && !isBlank(word[0])) {
    // A lone delimiter is a table's name here, though it is given back
    // for the enclosing form to read again as its separator.
    recordWord(*trace, word, TokenKind::TABLE, first, last, 0);
  }
  Operand result = lookUp(query.registry, word);
  if (trace != nullptr) trace->close(node, result);
  return result;
}

}  // namespace

Operand evaluateExpression(Query& query, RowUse use) {
  // The forms whose operands are being read, the outermost first: the
  // nesting is kept here, not on the stack.
  std::vector<OpenForm> forms;
  const int depth = query.depth;
  RowUse next = use;
  for (;;) {
    std::optional<Operand> read = readStart(query, next, forms);
    if (!read) {
      next = rowUseOf(forms.back().form->read, forms.back().use);
      continue;
    }
    Operand result = std::move(*read);
    // The expression read is the next operand of the innermost open form;
    // each form whose operands are all read is finished in turn.
    for (;;) {
      if (forms.empty()) return result;
      OpenForm& open = forms.back();
      if (open.form->eachOperand != nullptr) result = open.form->eachOperand(std::move(result));
      open.operands.push_back(std::move(result));
      separatorStep(query.text, open.current, query.trace);
      if (open.operands.size() < static_cast<std::size_t>(open.form->operands)) {
        next = rowUseOf(open.form->read, open.use);
        break;
      }
      result = open.form->finish(query, open.current, open.use, open.operands);
      if (query.trace != nullptr) query.trace->close(open.node, result);
      forms.pop_back();
      query.depth = depth + static_cast<int>(forms.size());
    }
  }
}

Operand evaluateQuery(std::string_view queryText, const TableRegistry& registry,
                      OperatorForms forms, std::size_t* stoppedAt, QueryTrace* trace,
                      RowWriter* writer) {
  Query query(queryText, registry, forms);
  query.trace = trace;
  query.writer = writer;
  try {
    // Rows that go to a writer are written as they are found: a product
    // there is never built, and is not refused for the room a table of it
    // would take.
    return evaluateExpression(query, writer != nullptr ? RowUse::STREAM : RowUse::TABLE);
  } catch (const QueryError&) {
    const std::size_t column =
        query.stoppedInCondition != 0 ? query.stoppedInCondition : query.text.column();
    if (stoppedAt != nullptr) *stoppedAt = column;
    if (trace != nullptr) trace->stop(column);
    throw;
  }
}
