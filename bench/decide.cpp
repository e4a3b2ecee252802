// The decision's figures over the bundled sheets: every mutant the audit
// makes of each reference (those that run) and equivalent rewrites of each
// reference (the exercise's other references, the operands of AND, OR, EQ
// and NEQ swapped, a SELECT of an AND split into two SELECTs), each decided
// against the reference on the databases its sheet allows. Prints, by sheet
// and in all: the answers, the median, 95th and 99th percentiles of the
// processor time one decision takes (of this process: a loaded machine
// changes it little), the most steps of work one took, the shares proved, right up to
// N rows and wrong, and the mean size of the smallest databases found.
// Options before the sheets: --rows N and --work N, the decision's. Built for
// the page too (WebAssembly, run by node: bench/web_decide.sh), where the
// processor time is node's process's.
//
//   build/default/decide-bench [--rows N] [--work N] SHEET...   (bench/run.sh --decide)
#include "check/decide/decide.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "check/validate/sheet_validation.h"
#include "process_time.h"

namespace {

// The index of the ")" that closes the "(" at open, and the top-level
// commas between them.
std::size_t closing(const std::string& text, std::size_t open, std::vector<std::size_t>& commas) {
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i;
    if (c == ',' && depth == 1) commas.push_back(i);
  }
  return std::string::npos;
}

std::string trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::vector<std::string> rewrites(const std::string& query) {
  std::vector<std::string> made;
  for (const std::string keyword : {"AND(", "OR(", "EQ(", "NEQ("}) {
    for (std::size_t at = query.find(keyword); at != std::string::npos;
         at = query.find(keyword, at + 1)) {
      if (at > 0 && std::isalpha(static_cast<unsigned char>(query[at - 1]))) continue;
      const std::size_t open = at + keyword.size() - 1;
      std::vector<std::size_t> commas;
      const std::size_t close = closing(query, open, commas);
      if (close == std::string::npos || commas.size() != 1) continue;
      const std::string left = trim(query.substr(open + 1, commas[0] - open - 1));
      const std::string right = trim(query.substr(commas[0] + 1, close - commas[0] - 1));
      made.push_back(query.substr(0, open + 1) + right + ", " + left + query.substr(close));
    }
  }
  // SELECT(X, AND(a, b)) -> SELECT(SELECT(X, a), b)
  for (std::size_t at = query.find("SELECT("); at != std::string::npos;
       at = query.find("SELECT(", at + 1)) {
    const std::size_t open = at + 6;
    std::vector<std::size_t> commas;
    const std::size_t close = closing(query, open, commas);
    if (close == std::string::npos || commas.size() != 1) continue;
    const std::string operand = query.substr(open + 1, commas[0] - open - 1);
    const std::string condition = trim(query.substr(commas[0] + 1, close - commas[0] - 1));
    if (condition.rfind("AND(", 0) != 0) continue;
    std::vector<std::size_t> inner;
    const std::size_t end = closing(condition, 3, inner);
    if (end != condition.size() - 1 || inner.size() != 1) continue;
    const std::string a = trim(condition.substr(4, inner[0] - 4));
    const std::string b = trim(condition.substr(inner[0] + 1, end - inner[0] - 1));
    made.push_back(query.substr(0, at) + "SELECT(SELECT(" + operand + ", " + a + "), " + b + ")" +
                   query.substr(close + 1));
  }
  return made;
}

struct Figures {
  std::vector<double> milliseconds;
  std::size_t proved = 0, bounded = 0, differs = 0, undecided = 0;
  std::size_t examples = 0, exampleRows = 0;
  std::size_t boundRows = 0;  // the fewest rows a bounded right reached
  std::uint64_t mostSteps = 0;
  std::size_t cutShort = 0;

  void add(const Figures& other) {
    milliseconds.insert(milliseconds.end(), other.milliseconds.begin(), other.milliseconds.end());
    proved += other.proved;
    bounded += other.bounded;
    differs += other.differs;
    undecided += other.undecided;
    mostSteps = std::max(mostSteps, other.mostSteps);
    cutShort += other.cutShort;
    examples += other.examples;
    exampleRows += other.exampleRows;
    if (other.bounded > 0) {
      boundRows = bounded == other.bounded ? other.boundRows : std::min(boundRows, other.boundRows);
    }
  }

  void print(const std::string& name) const {
    std::vector<double> sorted = milliseconds;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    if (n == 0) return;
    const double share = 100.0 / static_cast<double>(n);
    std::printf(
        "%-22s %5zu answers  median %8.2f ms  p95 %8.2f ms  p99 %8.1f ms  max %8.1f ms  most "
        "steps %9llu  "
        "proved %5.1f%%  right up to %zu+ rows %5.1f%% (%zu cut short)  wrong %5.1f%%  undecided "
        "%4.1f%%  mean counterexample %.2f rows (of %zu)\n",
        name.c_str(), n, sorted[n / 2], sorted[std::min(n - 1, n * 95 / 100)],
        sorted[std::min(n - 1, n * 99 / 100)], sorted[n - 1],
        static_cast<unsigned long long>(mostSteps), share * static_cast<double>(proved), boundRows,
        share * static_cast<double>(bounded), cutShort, share * static_cast<double>(differs),
        share * static_cast<double>(undecided),
        examples == 0 ? 0.0 : static_cast<double>(exampleRows) / static_cast<double>(examples),
        examples);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Figures all;
  DecideOptions options;
  int a = 1;
  for (; a + 1 < argc; a += 2) {
    const std::string option = argv[a];
    if (option == "--rows") {
      options.rows = static_cast<std::size_t>(std::atoll(argv[a + 1]));
    } else if (option == "--work") {
      options.work = static_cast<std::uint64_t>(std::atoll(argv[a + 1]));
    } else {
      break;
    }
  }
  for (; a < argc; ++a) {
    std::ifstream in(argv[a]);
    std::stringstream text;
    text << in.rdbuf();
    const Sheet sheet = readSheet(text.str(), argv[a]);
    validateSheet(sheet);
    Figures figures;
    for (const Exercise& exercise : sheet.exercises) {
      const Instance& first = sheet.instances[exercise.instances.front()];
      const AllowedDatabases allowed = allowedDatabases(sheet, exercise);
      for (const Reference& reference : exercise.references) {
        std::vector<std::string> answers;
        for (const Mutant& mutant : mutantsOf(reference.query, first.registry)) {
          answers.push_back(mutant.query);
        }
        for (const Reference& other : exercise.references) answers.push_back(other.query);
        for (const std::string& rewrite : rewrites(reference.query)) answers.push_back(rewrite);
        for (const std::string& answer : answers) {
          if (runQuery(answer, first.registry, Limits{}).kind != OutcomeKind::RESULT) continue;
          const double start = processMilliseconds();
          const Decision decision =
              decide(allowed, answer, reference.query, exercise.rows, exercise.columns, options);
          figures.milliseconds.push_back(processMilliseconds() - start);
          figures.mostSteps = std::max(figures.mostSteps, decision.steps);
          if (std::getenv("DECIDE_BENCH_EACH") != nullptr) {
            std::printf("%8.1f ms %9llu steps %7llu tried kind %d rows %zu: %s\n",
                        figures.milliseconds.back(),
                        static_cast<unsigned long long>(decision.steps),
                        static_cast<unsigned long long>(decision.tried),
                        static_cast<int>(decision.kind), decision.rows, answer.c_str());
          }
          switch (decision.kind) {
            case DecisionKind::PROVED:
              ++figures.proved;
              break;
            case DecisionKind::UP_TO:
              ++figures.bounded;
              if (decision.cutShort) ++figures.cutShort;
              figures.boundRows =
                  figures.bounded == 1 ? decision.rows : std::min(figures.boundRows, decision.rows);
              break;
            case DecisionKind::WRONG:
              ++figures.differs;
              // Schemas that differ show on the database without rows;
              // the mean is of databases on which the rows differ.
              if (decision.rows > 0) {
                ++figures.examples;
                figures.exampleRows += decision.rows;
              }
              break;
            case DecisionKind::UNDECIDED:
              ++figures.undecided;
              break;
          }
        }
      }
    }
    figures.print(sheet.title.empty() ? argv[a] : sheet.title);
    all.add(figures);
  }
  all.print("all");
  return 0;
}
