// The query tree against the reader and the program, over every input file
// in a folder (the end-to-end cases):
//
//   tree_check DIR
//
// For each input whose tables load and whose query reads against their
// schemas (ops/read_tree.h), its tree is checked:
// - the tree the run records (QueryTrace::tree), where the run succeeds, is
//   the schema-only tree, places included;
// - printed back (printQuery) and read again, it is the same tree
//   (sameQuery), and the input with the printed query gives the same output
//   as the input itself but for the echo of line 1;
// - each node's place holds that node: an expression's text read as a query
//   of its own is the same tree as the node; a condition keyword node's
//   text, put in place of its SELECT's condition, reads as the same
//   condition; a keyword's text is its keyword, a name's or an attribute's
//   its name (blanks dropped), a literal's its value as written; and the
//   places nest, children in order inside their parent.
// Prints a line per failure and the figures; exits 1 on any failure.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/driver.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "io/table_loader.h"
#include "model/query_error.h"
#include "model/table.h"
#include "ops/read_tree.h"
#include "query/keywords.h"
#include "query/query_tree.h"
#include "query/trace.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// text, cut to a line's length for a message.
std::string cut(const std::string& text) {
  constexpr std::size_t kShown = 80;
  return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

struct Figures {
  int inputs = 0;
  int trees = 0;
  int runTrees = 0;
  long queryNodes = 0;
  long conditionNodes = 0;
  int failures = 0;
};

class Checker {
 public:
  Checker(std::string name, std::string_view query, const TableRegistry& tables, Figures& figures)
      : name_(std::move(name)), query_(query), tables_(tables), figures_(figures) {}

  void fail(const std::string& what) {
    ++figures_.failures;
    std::cout << "FAIL " << name_ << ": " << what << "\n";
  }

  std::string textOf(TextSpan span) const {
    if (span.empty() || span.last < span.first || span.last > query_.size()) return {};
    return std::string(query_.substr(span.first - 1, span.last - span.first + 1));
  }

  // The text at span, blanks dropped, in capitals when upper.
  std::string wordAt(TextSpan span, bool upper) const {
    std::string word;
    for (const char c : textOf(span)) {
      if (c == ' ') continue;
      word += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return word;
  }

  // Whether inner lies in outer, after the column after.
  bool within(TextSpan inner, TextSpan outer, std::size_t after) const {
    return !inner.empty() && inner.first >= outer.first && inner.last <= outer.last &&
           inner.first > after && inner.first <= inner.last;
  }

  void query(const QueryNode& node) {
    ++figures_.queryNodes;
    const std::string where = cut(printQuery(node)) + " at " + std::to_string(node.span.first);
    const std::optional<QueryNode> alone = readQueryTree(textOf(node.span), tables_);
    if (!alone || !sameQuery(*alone, node)) fail(where + ": its text reads as another query");
    if (node.form) {
      if (node.keyword.first != node.span.first ||
          wordAt(node.keyword, true) != operatorKeyword(*node.form)) {
        fail(where + ": its keyword's place holds no keyword");
      }
    } else if (wordAt(node.span, false) != node.table) {
      fail(where + ": its place holds no table name " + node.table);
    }
    std::size_t after = node.keyword.last;
    for (const QueryNode& operand : node.operands) {
      if (!within(operand.span, node.span, after)) fail(where + ": an operand out of place");
      after = operand.span.last;
      query(operand);
    }
    if (node.form == OperatorKind::RENAME) name(node.newName, node, after, where);
    for (const NameNode& listed : node.names) name(listed, node, after, where);
    if (node.condition) {
      if (!within(node.condition->span, node.span, after))
        fail(where + ": its condition out of place");
      condition(*node.condition, node, where);
    }
  }

  void name(const NameNode& listed, const QueryNode& node, std::size_t& after,
            const std::string& where) {
    if (listed.text.empty()) {
      if (!listed.span.empty()) fail(where + ": an empty name with a place");
      return;
    }
    if (!within(listed.span, node.span, after) || wordAt(listed.span, false) != listed.text) {
      fail(where + ": the name " + listed.text + " out of place");
    }
    after = listed.span.last;
  }

  void condition(const ConditionNode& node, const QueryNode& select, const std::string& where) {
    ++figures_.conditionNodes;
    const std::string what = where + ": " + cut(printCondition(node));
    if (node.kind == ConditionKind::ATTRIBUTE) {
      if (wordAt(node.span, false) != node.attribute) fail(what + ": no attribute in its place");
      return;
    }
    if (node.kind == ConditionKind::LITERAL) {
      const std::string text = textOf(node.span);
      bool same = false;
      if (node.literal && node.literal->isString()) {
        // An unclosed one ends the text.
        const std::string_view inside = std::string_view(text).substr(text.empty() ? 0 : 1);
        same = text.starts_with('\'') && (inside == node.literal->text() ||
                                          inside == std::string(node.literal->text()) + "'");
      } else if (node.literal) {
        const std::size_t digits = text.find_first_not_of('0');
        same = std::to_string(node.literal->number()) ==
               (digits == std::string::npos ? "0" : text.substr(digits));
      }
      if (!same) fail(what + ": no literal in its place");
      return;
    }
    const TextSpan whole = select.condition->span;
    const std::string alone = std::string(query_.substr(0, whole.first - 1)) + textOf(node.span) +
                              std::string(query_.substr(whole.last));
    const std::optional<QueryNode> read = readQueryTree(alone, tables_);
    const QueryNode* again = read ? find(*read, select.span.first) : nullptr;
    if (again == nullptr || !again->condition || !sameCondition(*again->condition, node)) {
      fail(what + ": its text, as its SELECT's condition, reads as another condition");
    }
    if (node.keyword.first != node.span.first ||
        wordAt(node.keyword, true) != keywordName(node.kind)) {
      fail(what + ": its keyword's place holds no keyword");
    }
    std::size_t after = node.keyword.last;
    for (const ConditionNode& operand : node.operands) {
      if (!within(operand.span, node.span, after)) fail(what + ": an operand out of place");
      after = operand.span.last;
      condition(operand, select, where);
    }
  }

 private:
  // The node of tree that begins at column and has a condition.
  static const QueryNode* find(const QueryNode& tree, std::size_t column) {
    if (tree.span.first == column && tree.condition) return &tree;
    for (const QueryNode& operand : tree.operands) {
      if (const QueryNode* found = find(operand, column)) return found;
    }
    return nullptr;
  }

  std::string name_;
  std::string_view query_;
  const TableRegistry& tables_;
  Figures& figures_;
};

// Whether a and b hold the same places throughout.
bool samePlaces(const QueryNode& a, const QueryNode& b);
bool samePlaces(const ConditionNode& a, const ConditionNode& b) {
  if (a.span.first != b.span.first || a.span.last != b.span.last ||
      a.keyword.first != b.keyword.first || a.keyword.last != b.keyword.last ||
      a.operands.size() != b.operands.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.operands.size(); ++i) {
    if (!samePlaces(a.operands[i], b.operands[i])) return false;
  }
  return true;
}
bool samePlaces(const QueryNode& a, const QueryNode& b) {
  if (a.span.first != b.span.first || a.span.last != b.span.last ||
      a.keyword.first != b.keyword.first || a.keyword.last != b.keyword.last ||
      a.operands.size() != b.operands.size() || a.names.size() != b.names.size() ||
      a.newName.span.first != b.newName.span.first || a.schema.size() != b.schema.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.schema.size(); ++i) {
    if (a.schema[i].name() != b.schema[i].name() || a.schema[i].isChar() != b.schema[i].isChar() ||
        a.schema[i].length() != b.schema[i].length()) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.names.size(); ++i) {
    if (a.names[i].span.first != b.names[i].span.first) return false;
  }
  if (a.condition && !samePlaces(*a.condition, *b.condition)) return false;
  for (std::size_t i = 0; i < a.operands.size(); ++i) {
    if (!samePlaces(a.operands[i], b.operands[i])) return false;
  }
  return true;
}

// input with its query line (after a byte-order mark) replaced by query.
std::string withQuery(std::string_view input, std::string_view query) {
  const std::size_t start = input.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::size_t end = input.find('\n');
  if (end == std::string_view::npos) end = input.size();
  if (end > start && input[end - 1] == '\r') --end;
  return std::string(input.substr(0, start)) + std::string(query) + std::string(input.substr(end));
}

std::string_view queryLine(std::string_view input) {
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  input = input.substr(0, input.find('\n'));
  if (input.ends_with('\r')) input.remove_suffix(1);
  return input;
}

// The output of a run on input after the echo of its query line.
std::string outputAfterQuery(std::string_view input, QueryTrace* trace) {
  StringOutput out;
  evaluateInputWithinMemory(input, out, nullptr, trace);
  const std::string& text = out.text();
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(end);
}

void checkInput(const fs::path& file, Figures& figures) {
  const std::string input = readFile(file);
  const std::string_view query = queryLine(input);
  TableRegistry tables;
  try {
    LineReader lines(input);
    lines.readLine();
    if (!lines.atEnd()) lines.readLine();
    DiscardedOutput out;
    loadTables(lines, out, tables);
  } catch (const QueryError&) {
    return;
  }
  ++figures.inputs;
  const std::optional<QueryNode> tree = readQueryTree(query, tables);
  if (!tree) return;
  ++figures.trees;
  Checker checker(file.filename().string(), query, tables, figures);

  QueryTrace trace;
  const std::string output = outputAfterQuery(input, &trace);
  if (trace.tree()) {
    ++figures.runTrees;
    if (!sameQuery(*trace.tree(), *tree) || !samePlaces(*trace.tree(), *tree)) {
      checker.fail("the run's tree is not the one read on the schemas");
    }
  }

  const std::string printed = printQuery(*tree);
  const std::optional<QueryNode> again = readQueryTree(printed, tables);
  if (!again || !sameQuery(*again, *tree))
    checker.fail("printed as " + cut(printed) + ", reads as another tree");
  if (outputAfterQuery(withQuery(input, printed), nullptr) != output) {
    checker.fail("printed as " + cut(printed) + ", gives another output");
  }
  checker.query(*tree);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tree_check DIR\n";
    return 2;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(argv[1])) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  Figures figures;
  for (const fs::path& file : files) checkInput(file, figures);
  std::cout << figures.inputs << " inputs: " << figures.trees << " read as trees ("
            << figures.runTrees << " in a run that succeeds); " << figures.queryNodes
            << " expressions and " << figures.conditionNodes << " condition nodes checked; "
            << figures.failures << " failures\n";
  return figures.failures == 0 ? 0 : 1;
}
