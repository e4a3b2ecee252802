/*
 * Parses the written form of a query into a Query tree, giving nothing on any malformed text. A
 * Reader walks the text with one cursor and skips spaces and tabs, but not newlines, before each
 * token. readExpression recurses through operands, hands SELECT's condition to readCondition,
 * which uses readOperand for each side of a comparison, and hands the lists of PROJECT and RENAME
 * to readNames. Keywords match in any case, while table and column names keep theirs. readQuery
 * accepts the text only when nothing but blanks follows the expression.
 */
#include "query_reader.h"

#include <cctype>
#include <string>
#include <vector>

namespace judge {

namespace {

// A reader over the text, each step skipping the blanks before its token.
class Reader {
 public:
  // Holds only a view, so the text must outlive the Reader.
  explicit Reader(std::string_view text) : text_(text) {}

  bool atEnd() {
    skipBlanks();
    return at_ == text_.size();
  }

  // A name, a keyword or a number: letters, digits and "_".
  std::string word() {
    skipBlanks();
    const std::size_t start = at_;
    while (at_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '_')) {
      ++at_;
    }
    // When no word character follows, this is empty and the cursor stays, which every caller
    // treats as failure.
    return std::string(text_.substr(start, at_ - start));
  }

  bool take(char c) {
    skipBlanks();
    if (at_ == text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool peek(char c) {
    skipBlanks();
    return at_ < text_.size() && text_[at_] == c;
  }

  // A quoted text, its quotes consumed; nothing where it does not close.
  std::optional<std::string> quoted() {
    if (!take('\'')) return std::nullopt;
    // There is no escape for a quote, so a text constant cannot contain one. Blanks inside the
    // quotes are kept, so "' a'" reads as " a".
    const std::size_t end = text_.find('\'', at_);
    if (end == std::string_view::npos) return std::nullopt;
    std::string inside(text_.substr(at_, end - at_));
    at_ = end + 1;
    return inside;
  }

 private:
  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

std::string upper(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

std::optional<Operand> readOperand(Reader& in) {
  if (in.peek('\'')) {
    std::optional<std::string> text = in.quoted();
    if (!text) return std::nullopt;
    return Operand{Operand::kText, std::move(*text), 0};
  }
  const std::string word = in.word();
  if (word.empty()) return std::nullopt;
  // A word that starts with a digit must be all digits, so "12ab" is rejected rather than read as
  // a column. There is no minus sign, so negative constants cannot be written.
  if (std::isdigit(static_cast<unsigned char>(word[0])) != 0) {
    for (const char c : word) {
      if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    }
    // The length test keeps stoll from overflowing. "2147483648" has ten digits but is too large,
    // and "00000000001" is rejected for its length although its value is 1.
    if (word.size() > 10 || std::stoll(word) > 2147483647) return std::nullopt;
    return Operand{Operand::kInt, {}, std::stoll(word)};
  }
  // Any other word becomes a column name, even "AND".
  return Operand{Operand::kColumn, word, 0};
}

std::optional<Condition> readCondition(Reader& in) {
  const std::string keyword = upper(in.word());
  if (!in.take('(')) return std::nullopt;
  Condition condition;
  if (keyword == "AND" || keyword == "OR" || keyword == "NOT") {
    condition.kind = keyword == "AND"  ? Condition::kAnd
                     : keyword == "OR" ? Condition::kOr
                                       : Condition::kNot;
    // NOT takes one part, AND and OR exactly two, with a comma between them.
    const std::size_t parts = condition.kind == Condition::kNot ? 1 : 2;
    for (std::size_t i = 0; i < parts; ++i) {
      if (i > 0 && !in.take(',')) return std::nullopt;
      std::optional<Condition> part = readCondition(in);
      if (!part) return std::nullopt;
      condition.parts.push_back(std::move(*part));
    }
  } else if (keyword == "EQ" || keyword == "NEQ" || keyword == "LT" || keyword == "LTE" ||
             keyword == "GT" || keyword == "GTE") {
    condition.kind = Condition::kCompare;
    condition.op = keyword;
    std::optional<Operand> left = readOperand(in);
    if (!left || !in.take(',')) return std::nullopt;
    std::optional<Operand> right = readOperand(in);
    if (!right) return std::nullopt;
    condition.left = std::move(*left);
    condition.right = std::move(*right);
  } else {
    return std::nullopt;
  }
  if (!in.take(')')) return std::nullopt;
  return condition;
}

// Names separated by commas up to, not including, the ")" that ends them.
std::optional<std::vector<std::string>> readNames(Reader& in) {
  std::vector<std::string> names;
  // At least one name is needed. "a, )" fails because the word after the comma is empty.
  do {
    std::string name = in.word();
    if (name.empty()) return std::nullopt;
    names.push_back(std::move(name));
  } while (in.take(','));
  return names;
}

std::optional<Query> readExpression(Reader& in) {
  const std::string word = in.word();
  if (word.empty()) return std::nullopt;
  Query query;
  // A word not followed by "(" is a table, so a bare "select" names a table.
  if (!in.take('(')) {
    query.kind = Query::kTable;
    query.name = word;
    return query;
  }
  const std::string keyword = upper(word);
  // Appends each operand in reading order, so operands[0] is the first argument.
  const auto operand = [&]() -> bool {
    std::optional<Query> read = readExpression(in);
    if (!read) return false;
    query.operands.push_back(std::move(*read));
    return true;
  };
  if (keyword == "UNION" || keyword == "MINUS" || keyword == "PRODUCT") {
    query.kind = keyword == "UNION"   ? Query::kUnion
                 : keyword == "MINUS" ? Query::kMinus
                                      : Query::kProduct;
    if (!operand() || !in.take(',') || !operand()) return std::nullopt;
  } else if (keyword == "SELECT") {
    query.kind = Query::kSelect;
    if (!operand() || !in.take(',')) return std::nullopt;
    std::optional<Condition> condition = readCondition(in);
    if (!condition) return std::nullopt;
    query.condition = std::move(*condition);
  } else if (keyword == "PROJECT") {
    query.kind = Query::kProject;
    if (!operand() || !in.take(',')) return std::nullopt;
    std::optional<std::vector<std::string>> names = readNames(in);
    if (!names) return std::nullopt;
    query.columns = std::move(*names);
  } else if (keyword == "RENAME") {
    query.kind = Query::kRename;
    if (!operand() || !in.take(',')) return std::nullopt;
    // RENAME is written RENAME(query, name(col, col)), so its names need their own closing
    // parenthesis.
    query.name = in.word();
    if (query.name.empty() || !in.take('(')) return std::nullopt;
    std::optional<std::vector<std::string>> names = readNames(in);
    if (!names || !in.take(')')) return std::nullopt;
    query.columns = std::move(*names);
  } else {
    return std::nullopt;
  }
  if (!in.take(')')) return std::nullopt;
  return query;
}

}  // namespace

std::optional<Query> readQuery(std::string_view text) {
  Reader in(text);
  std::optional<Query> query = readExpression(in);
  // Trailing text is rejected: "R S" stops after R, and a final newline fails too, since only
  // spaces and tabs are skipped.
  if (!query || !in.atEnd()) return std::nullopt;
  return query;
}

}  // namespace judge
