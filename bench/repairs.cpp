// The repairs' figures over the bundled sheets. The wrong answers are the
// mutants the audit makes of each reference (one edit each) that the
// decision calls wrong, and a deterministic sample of pairs of them made at
// different places together (two edits). Each is given to repairOf with the
// instances that show it wrong; a repair counts only where the decision,
// asked again, calls it right and every instance agrees. Prints the shares repaired, the share of
// one edit's repairs whose place holds the edited node, and the median and 95th percentile of the
// processor time one answer's repair takes (of this process: a loaded machine changes it little),
// with MET or MISSED against the targets. Exits 1 where a repair given is not right (each is
// printed): a test runs it on the bundled sheets.
//
//   build/default/repair-bench SHEET...   (bench/run.sh --repairs)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/compare/shrink.h"
#include "check/hints/repair.h"
#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "check/validate/sheet_validation.h"
#include "ops/read_tree.h"
#include "process_time.h"

namespace {

// How many pairs of mutants one reference gives at most.
constexpr std::size_t kPairsPerReference = 12;

struct Figures {
  std::vector<double> milliseconds;
  std::size_t one = 0, oneRepaired = 0, onePlaced = 0;
  std::size_t two = 0, twoRepaired = 0;
  std::size_t notRight = 0;  // repairs given that are not right: never
};

double percent(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// The columns (from 1) of mutant's edited node in the mutant's own text.
TextSpan editedNode(const Mutant& mutant, const std::string& reference) {
  const std::size_t last = mutant.last + mutant.query.size() - reference.size();
  return TextSpan{mutant.first, std::max(last, mutant.first)};
}

// Whether the answer's repair is right, asked again; sets placed to whether
// its place holds node (where node has a place).
bool repaired(const Sheet& sheet, const Exercise& exercise, const AllowedDatabases& allowed,
              const std::string& answer, const std::string& reference, TextSpan node,
              Figures& figures, bool& placed) {
  const Instance& first = sheet.instances[exercise.instances.front()];
  const std::optional<QueryNode> tree = readQueryTree(answer, first.registry);
  if (!tree) return false;
  RepairOptions options;
  for (const std::size_t index : exercise.instances) {
    const Instance& instance = sheet.instances[index];
    if (resultsDiffer(answer, reference, instance.registry, exercise.rows, exercise.columns,
                      Limits{})) {
      options.witnesses.push_back(&instance.registry);
    }
  }
  const double start = processMilliseconds();
  const std::optional<Repair> repair =
      repairOf(allowed, *tree, answer, reference, exercise.rows, exercise.columns, options);
  figures.milliseconds.push_back(processMilliseconds() - start);
  if (!repair) {
    if (std::getenv("REPAIR_BENCH_EACH") != nullptr) {
      std::printf("unrepaired (%s): %s\n", exercise.id.c_str(), answer.c_str());
    }
    return false;
  }
  // A repair shown must be right: the decision asked again, and every
  // instance, agree with the reference.
  const Decision again = decide(allowed, repair->query, reference, exercise.rows, exercise.columns);
  bool right = again.kind == DecisionKind::PROVED || again.kind == DecisionKind::BOUNDED;
  for (const std::size_t index : exercise.instances) {
    right = right && !resultsDiffer(repair->query, reference, sheet.instances[index].registry,
                                    exercise.rows, exercise.columns, Limits{});
  }
  if (!right) {
    ++figures.notRight;
    std::printf("NOT RIGHT (%s): %s -> %s\n", exercise.id.c_str(), answer.c_str(),
                repair->query.c_str());
    return false;
  }
  placed = !node.empty() && repair->place.first <= node.first && node.last <= repair->place.last;
  if (std::getenv("REPAIR_BENCH_EACH") != nullptr) {
    std::printf("%8.1f ms %s: %s -> %s (%s)%s\n", figures.milliseconds.back(), exercise.id.c_str(),
                answer.c_str(), repair->query.c_str(), repair->kind.c_str(),
                placed || node.empty() ? "" : " PLACE MISSED");
  }
  return true;
}

bool wrong(const AllowedDatabases& allowed, const Exercise& exercise, const std::string& answer,
           const std::string& reference, const TableRegistry& tables) {
  if (runQuery(answer, tables, Limits{}).kind != OutcomeKind::RESULT) return false;
  return decide(allowed, answer, reference, exercise.rows, exercise.columns).kind ==
         DecisionKind::DIFFERS;
}

}  // namespace

int main(int argc, char** argv) {
  Figures figures;
  for (int a = 1; a < argc; ++a) {
    std::ifstream in(argv[a]);
    std::stringstream text;
    text << in.rdbuf();
    const Sheet sheet = readSheet(text.str(), argv[a]);
    validateSheet(sheet);
    for (const Exercise& exercise : sheet.exercises) {
      const TableRegistry& tables = sheet.instances[exercise.instances.front()].registry;
      const AllowedDatabases allowed = allowedDatabases(sheet, exercise);
      for (const Reference& reference : exercise.references) {
        std::vector<Mutant> mutants;
        for (Mutant& mutant : mutantsOf(reference.query, tables)) {
          if (wrong(allowed, exercise, mutant.query, reference.query, tables)) {
            mutants.push_back(std::move(mutant));
          }
        }
        for (const Mutant& mutant : mutants) {
          ++figures.one;
          bool placed = false;
          if (repaired(sheet, exercise, allowed, mutant.query, reference.query,
                       editedNode(mutant, reference.query), figures, placed)) {
            ++figures.oneRepaired;
            if (placed) ++figures.onePlaced;
          }
        }
        // Pairs at different places, every stride-th one.
        std::vector<std::string> pairs;
        for (std::size_t i = 0; i < mutants.size(); ++i) {
          for (std::size_t j = i + 1; j < mutants.size(); ++j) {
            const Mutant& x = mutants[i];
            const Mutant& y = mutants[j];
            if (x.last >= y.first && y.last >= x.first) continue;
            const Mutant& left = x.first < y.first ? x : y;
            const Mutant& right = x.first < y.first ? y : x;
            const std::string& whole = reference.query;
            const std::size_t leftEnd = left.last + left.query.size() - whole.size();
            pairs.push_back(left.query.substr(0, leftEnd) +
                            whole.substr(left.last, right.first - 1 - left.last) +
                            right.query.substr(right.first - 1));
          }
        }
        const std::size_t stride = std::max<std::size_t>(1, pairs.size() / kPairsPerReference);
        for (std::size_t p = 0; p < pairs.size(); p += stride) {
          if (!wrong(allowed, exercise, pairs[p], reference.query, tables)) continue;
          ++figures.two;
          bool placed = false;
          if (repaired(sheet, exercise, allowed, pairs[p], reference.query, TextSpan{}, figures,
                       placed)) {
            ++figures.twoRepaired;
          }
        }
      }
    }
  }
  std::vector<double> sorted = figures.milliseconds;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  const double median = n == 0 ? 0.0 : sorted[n / 2];
  const double p95 = n == 0 ? 0.0 : sorted[std::min(n - 1, n * 95 / 100)];
  const auto mark = [](bool met) { return met ? "MET" : "MISSED"; };
  const double one = percent(figures.oneRepaired, figures.one);
  const double placed = percent(figures.onePlaced, figures.oneRepaired);
  const double two = percent(figures.twoRepaired, figures.two);
  std::printf(
      "one edit   %4zu wrong answers  repaired %5.1f%% (target 95%%: %s)  place holds "
      "the edit %5.1f%% (target 95%%: %s)\n",
      figures.one, one, mark(one >= 95.0), placed, mark(placed >= 95.0));
  std::printf("two edits  %4zu wrong answers  repaired %5.1f%% (target 70%%: %s)\n", figures.two,
              two, mark(two >= 70.0));
  std::printf(
      "hint time  %4zu answers  median %7.2f ms (target 100 ms: %s)  p95 %7.2f ms "
      "(target 1 s: %s)  max %7.1f ms\n",
      n, median, mark(median <= 100.0), p95, mark(p95 <= 1000.0), n == 0 ? 0.0 : sorted[n - 1]);
  std::printf("repairs not right: %zu\n", figures.notRight);
  return figures.notRight == 0 ? 0 : 1;
}
