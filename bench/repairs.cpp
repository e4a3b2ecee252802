// The repairs' figures over the bundled sheets. The wrong answers are the
// mutants the audit makes of each reference (one edit each) that the
// decision calls wrong, and a deterministic sample of pairs of them made at
// different places together (two edits). Each is decided, then given to
// repairOf with the instances that show it wrong, as a hint does; a repair
// counts only where the decision, asked again, calls it right and every
// instance agrees. Prints the shares repaired, the share of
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
#include "check/compare/compare.h"
#include "check/decide/prepared_exercise.h"
#include "check/hints/repair.h"
#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "check/validate/sheet_validation.h"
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

// Whether the answer's repair (to reference r) is right, asked again; sets
// placed to whether its place holds node (where node has a place). The time
// taken is the answer's decision and its repair's search, as a hint takes
// them.
bool repaired(const PreparedExercise& prepared, std::size_t r, const std::string& answer,
              TextSpan node, Figures& figures, bool& placed) {
  const Exercise& exercise = prepared.exercise();
  const std::optional<TreeQuery> tree = readTreeQuery(answer, prepared.headers());
  if (!tree) return false;
  const TreeQuery& reference = *prepared.reference(r);
  std::vector<bool> wrong;
  for (std::size_t k = 0; k < exercise.instances.size(); ++k) {
    wrong.push_back(compareWith(*tree, prepared.instance(k).registry, *prepared.result(r, k).result,
                                exercise.rows, exercise.columns, Limits{}) == Comparison::DIFFER);
  }
  RepairOptions options;
  options.witnesses = repairWitnesses(prepared, r, wrong);
  const double start = processMilliseconds();
  const Decision decided =
      decide(prepared.allowed(), *tree, reference, exercise.rows, exercise.columns, options.decide);
  const std::optional<Repair> repair =
      repairOf(prepared.allowed(), *tree, answer, decided, reference, exercise.rows,
               exercise.columns, options);
  figures.milliseconds.push_back(processMilliseconds() - start);
  if (!repair) {
    if (std::getenv("REPAIR_BENCH_EACH") != nullptr) {
      std::printf("unrepaired (%s): %s\n", exercise.id.c_str(), answer.c_str());
    }
    return false;
  }
  // A repair shown must be right: the decision asked again, and every
  // instance, agree with the reference.
  const std::optional<TreeQuery> fixed = readTreeQuery(repair->query, prepared.headers());
  bool right = fixed && repairs(decide(prepared.allowed(), *fixed, reference, exercise.rows,
                                       exercise.columns));
  for (std::size_t k = 0; right && k < exercise.instances.size(); ++k) {
    right = compareWith(*fixed, prepared.instance(k).registry, *prepared.result(r, k).result,
                        exercise.rows, exercise.columns, Limits{}) == Comparison::AGREE;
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

bool wrong(const PreparedExercise& prepared, std::size_t r, const std::string& answer) {
  const Exercise& exercise = prepared.exercise();
  if (runQuery(answer, prepared.instance(0).registry, Limits{}).kind != OutcomeKind::RESULT) {
    return false;
  }
  return decide(prepared.allowed(), answer, exercise.references[r].query, exercise.rows,
                exercise.columns)
             .kind == DecisionKind::WRONG;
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
      const PreparedExercise prepared(sheet, exercise, Limits{}, DecideOptions{});
      for (std::size_t r = 0; r < exercise.references.size(); ++r) {
        const Reference& reference = exercise.references[r];
        std::vector<Mutant> mutants;
        for (Mutant& mutant : mutantsOf(reference.query, tables)) {
          if (wrong(prepared, r, mutant.query)) mutants.push_back(std::move(mutant));
        }
        for (const Mutant& mutant : mutants) {
          ++figures.one;
          bool placed = false;
          if (repaired(prepared, r, mutant.query, editedNode(mutant, reference.query), figures,
                       placed)) {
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
          if (!wrong(prepared, r, pairs[p])) continue;
          ++figures.two;
          bool placed = false;
          if (repaired(prepared, r, pairs[p], TextSpan{}, figures, placed)) {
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
