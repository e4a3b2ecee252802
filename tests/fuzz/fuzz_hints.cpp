// libFuzzer target: wrong answers graded with every level of hints. The
// fuzzer's bytes are choices (grammar.h): a sheet of a few tables, its
// visible instance, and a reference query over them; the answer is a mutant
// of the reference (one usual mistake, or two one after the other), now and
// then with its condition widened by a long AND/OR of comparisons, as a
// student's runaway answer is. Besides the sanitizers' own checks and the
// run's RSS limit, every run is held to what grading promises:
//   - it raises nothing, whatever the answer;
//   - a hint comes only with a wrong verdict, and a repair it gives, graded
//     as an answer in its turn, is right on every instance.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/edits/tree_edits.h"
#include "check/grade/checker.h"
#include "check/sheet/sheet.h"
#include "grammar.h"
#include "ops/read_tree.h"

namespace {

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_hints: %s: %s\n", what, detail.c_str());
  std::abort();
}

// The sheet: the tables' headers as its schema, the tables as its visible
// instance, one exercise whose reference is query, every hint level given.
std::string sheetText(const GeneratedInput& input, const std::string& query) {
  std::string text = "=== sheet Fuzz\n--- hints all\n=== schema\n";
  for (const GeneratedTable& table : input.tables) {
    text += table.text.substr(0, table.text.find('\n') + 1);
  }
  text += "\n=== instance seen visible\n";
  for (const GeneratedTable& table : input.tables) text += table.text + "\n";
  text += "=== exercise q\n--- reference " + query + "\n";
  return text;
}

// One usual mistake in query, chosen; query itself where it has none.
std::string mutant(Choices& choices, const std::string& query, const TableRegistry& tables) {
  const std::optional<QueryNode> tree = readQueryTree(query, tables);
  if (!tree) return query;
  const std::vector<TreeEdit> edits = editsOf(*tree, query);
  if (edits.empty()) return query;
  return edits[choices.below(static_cast<unsigned>(edits.size()))].query;
}

// The condition of a SELECT at the start of query widened: the first
// condition's text C becomes AND(C, W) or OR(C, W), W a balanced tree of
// count comparisons over attributes. query as it is where it has no SELECT.
std::string widened(Choices& choices, const std::string& query,
                    const std::vector<std::string>& attributes, unsigned count) {
  const std::size_t select = query.find("SELECT(");
  if (select == std::string::npos || attributes.empty()) return query;
  // The condition begins after the SELECT's operand: the "," that ends it
  // at the SELECT's own level.
  int depth = 0;
  std::size_t at = select + 7;
  for (; at < query.size(); ++at) {
    if (query[at] == '(') ++depth;
    if (query[at] == ')') --depth;
    if (depth == 0 && query[at] == ',') break;
  }
  if (at == query.size()) return query;
  std::vector<std::string> parts;
  for (unsigned i = 0; i < count; ++i) {
    parts.push_back(generateCondition(choices, attributes, 0));
  }
  while (parts.size() > 1) {
    std::vector<std::string> joined;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      joined.push_back(std::string(choices.chance(50) ? "AND(" : "OR(") + parts[i] + ", " +
                       parts[i + 1] + ")");
    }
    if (parts.size() % 2 == 1) joined.push_back(parts.back());
    parts = std::move(joined);
  }
  const std::size_t begin = at + 1;
  // The condition ends at the ")" that closes the SELECT.
  depth = 0;
  std::size_t end = begin;
  for (; end < query.size(); ++end) {
    if (query[end] == '(') ++depth;
    if (query[end] == ')' && depth-- == 0) break;
  }
  if (end == query.size()) return query;
  const std::string condition = query.substr(begin, end - begin);
  return query.substr(0, begin) + " AND(" + condition + ", " + parts.front() + ")" +
         query.substr(end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Choices choices(data, size);
  const GeneratedInput input = generateInput(choices);
  const std::string reference = input.text.substr(0, input.text.find('\n'));
  Limits limits;
  limits.work = 2'000'000;
  limits.values = 200'000;
  std::optional<Sheet> read;
  try {
    read.emplace(readSheet(sheetText(input, reference), "fuzz", limits));
  } catch (const SheetError&) {
    return 0;  // tables or a reference the sheet reader refuses: not this target's
  }
  const Sheet& sheet = *read;
  const TableRegistry tables = sheet.instances.front().registry.withoutRows();
  std::string answer = mutant(choices, reference, tables);
  if (choices.chance(30)) answer = mutant(choices, answer, tables);
  if (choices.chance(20)) {
    std::vector<std::string> attributes;
    for (const GeneratedTable& table : input.tables) {
      attributes.insert(attributes.end(), table.attributes.begin(), table.attributes.end());
    }
    answer = widened(choices, answer, attributes, 1 + choices.below(250));
  }

  CheckOptions options;
  options.limits = limits;
  options.decideOptions.rows = 3;
  options.decideOptions.work = 50'000;
  options.decideOptions.limits = limits;
  const Exercise& exercise = sheet.exercises.front();
  AnswerResult result;
  try {
    result = checkAnswer(sheet, exercise, answer, options);
  } catch (const std::exception& error) {
    fault("grading raised", std::string(error.what()) + " on " + answer);
  }
  if (!result.hint) return 0;
  if (result.verdict != Verdict::WRONG_RESULT && result.verdict != Verdict::WRONG_SCHEMA) {
    fault("a hint for an answer that is not wrong", answer);
  }
  if (result.hint->repair) {
    const AnswerResult repaired = checkAnswer(sheet, exercise, result.hint->repair->query, options);
    for (const InstanceResult& instance : repaired.instances) {
      if (instance.verdict != Verdict::RIGHT && instance.verdict != Verdict::LIMIT) {
        fault("a repair that is wrong on an instance",
              answer + " -> " + result.hint->repair->query);
      }
    }
  }
  return 0;
}
