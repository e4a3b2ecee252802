// The repairs' figures over the bundled sheets, on two sets of wrong
// answers. The audit's mistakes: the mutants the audit makes of each
// reference (one edit each) that the decision calls wrong, and a
// deterministic sample of pairs of them made at different places together
// (two edits). Students' mistakes: each reference read into the judge's own
// trees and given one or two of the judge's usual mistakes (a table swapped
// among them; tests/judge/queries.h, which shares no code with the
// checker's edits), drawn from a seed of the reference's text, those the
// decision calls wrong kept. Each answer is decided, then given to repairOf
// with the instances that show it wrong, as a hint does; a repair counts
// only where the decision, asked again, calls it right and every instance
// agrees. Prints, for each set, the shares repaired and the share of one
// edit's repairs whose place holds the edited node (for students' mistakes,
// the text that differs), and the median, 95th and 99th percentiles and the
// most of the processor time one answer's decision and repair take (of this
// process: a loaded machine changes it little), with MET or MISSED against
// the targets. Exits 1 where a repair given is not right (each is printed):
// a test runs it on the bundled sheets.
//
//   build/default/repair-bench [--students N] SHEET...   (bench/run.sh --repairs)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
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
#include "query_reader.h"

namespace {

// How many pairs of mutants one reference gives at most.
constexpr std::size_t kPairsPerReference = 12;
// How many students' mistakes of one edit, and of two, one reference gives
// at most (--students N sets it), and how many draws it makes for each, at
// most three for each answer.
constexpr std::size_t kStudentAnswers = 8;

// The figures of one set of wrong answers.
struct Figures {
  // The processor time of each answer's repair.
  std::vector<double> milliseconds;
  std::size_t one = 0, oneRepaired = 0, onePlaced = 0;
  std::size_t two = 0, twoRepaired = 0;
  // Of one edit's answers, by the judge's kind: how many, how many repaired.
  std::map<std::string, std::pair<std::size_t, std::size_t>> kinds;
  // The references the mistakes were made in, and those read.
  std::size_t references = 0, read = 0;
};

struct Run {
  std::size_t studentAnswers = kStudentAnswers;
  std::size_t notRight = 0;  // repairs given that are not right: never
};

double percent(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// The columns (from 1) of the answer's text that differ from the
// reference's: past their common beginning, before their common end.
TextSpan editedText(const std::string& answer, const std::string& reference) {
  std::size_t begin = 0;
  while (begin < answer.size() && begin < reference.size() && answer[begin] == reference[begin]) {
    ++begin;
  }
  std::size_t end = answer.size();
  std::size_t referenceEnd = reference.size();
  while (end > begin && referenceEnd > begin && answer[end - 1] == reference[referenceEnd - 1]) {
    --end;
    --referenceEnd;
  }
  return TextSpan{begin + 1, std::max(begin + 1, end)};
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
              TextSpan node, Figures& figures, Run& run, bool& placed) {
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
      std::printf("%8.1f ms %s: %s unrepaired\n", figures.milliseconds.back(), exercise.id.c_str(),
                  answer.c_str());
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
    ++run.notRight;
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

// The audit's mutants of reference r, and pairs of them.
void auditMistakes(const PreparedExercise& prepared, std::size_t r, Figures& figures, Run& run) {
  const Exercise& exercise = prepared.exercise();
  const Reference& reference = exercise.references[r];
  const TableRegistry& tables = prepared.instance(0).registry;
  std::vector<Mutant> mutants;
  for (Mutant& mutant : mutantsOf(reference.query, tables, prepared.allowed().tables)) {
    if (wrong(prepared, r, mutant.query)) mutants.push_back(std::move(mutant));
  }
  for (const Mutant& mutant : mutants) {
    ++figures.one;
    bool placed = false;
    if (repaired(prepared, r, mutant.query, editedNode(mutant, reference.query), figures, run,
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
    if (repaired(prepared, r, pairs[p], TextSpan{}, figures, run, placed)) ++figures.twoRepaired;
  }
}

// The sheet's tables as the judge knows them: names and column types.
judge::Schema judgeSchema(const std::vector<Table>& tables) {
  judge::Schema schema;
  for (const Table& table : tables) {
    judge::TableDef made;
    made.name = table.name;
    for (const Attribute& attribute : table.schema) {
      made.columns.push_back(judge::Column{attribute.name(), !attribute.isChar()});
    }
    schema.tables.push_back(std::move(made));
  }
  return schema;
}

// A seed from a text, the same on every machine.
std::uint64_t seedOf(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  }
  return hash;
}

// Students' mistakes in reference r, one and two of them.
void studentMistakes(const PreparedExercise& prepared, std::size_t r, Figures& figures, Run& run) {
  const Exercise& exercise = prepared.exercise();
  const Reference& reference = exercise.references[r];
  const std::optional<judge::Query> read = judge::readQuery(reference.query);
  ++figures.references;
  if (!read) return;
  ++figures.read;
  const judge::Schema schema = judgeSchema(prepared.allowed().tables);
  const std::string written = judge::written(*read);
  judge::Random random(seedOf(exercise.id + "\n" + reference.query));
  std::set<std::string> seen{written};
  for (const int edits : {1, 2}) {
    std::size_t made = 0;
    for (std::size_t draw = 0; draw < 3 * run.studentAnswers && made < run.studentAnswers; ++draw) {
      std::string kind;
      judge::Query answer = judge::makeMistake(schema, *read, random, kind);
      if (edits == 2 && kind != "same") {
        std::string second;
        answer = judge::makeMistake(schema, answer, random, second);
        if (second == "same") kind = "same";
      }
      const std::string text = judge::written(answer);
      if (kind == "same" || !seen.insert(text).second) continue;
      if (!wrong(prepared, r, text)) continue;
      ++made;
      bool placed = false;
      if (edits == 1) {
        ++figures.one;
        ++figures.kinds[kind].first;
        if (repaired(prepared, r, text, editedText(text, written), figures, run, placed)) {
          ++figures.oneRepaired;
          ++figures.kinds[kind].second;
          if (placed) ++figures.onePlaced;
        }
      } else {
        ++figures.two;
        if (repaired(prepared, r, text, TextSpan{}, figures, run, placed)) {
          ++figures.twoRepaired;
        }
      }
    }
  }
}

const char* mark(bool met) { return met ? "MET" : "MISSED"; }

// The median, 95th and 99th percentiles of the processor times, and the
// most, against the targets for one answer's hints: median 5 ms, p95 200 ms,
// the most 1 s.
void printTimes(const char* title, std::vector<double> milliseconds) {
  std::sort(milliseconds.begin(), milliseconds.end());
  const std::size_t n = milliseconds.size();
  const auto at = [&](std::size_t percent) {
    return n == 0 ? 0.0 : milliseconds[std::min(n - 1, n * percent / 100)];
  };
  const double most = n == 0 ? 0.0 : milliseconds[n - 1];
  std::printf(
      "%s%4zu answers  median %7.2f ms (target 5 ms: %s)  p95 %7.2f ms (target 200 ms: %s)  "
      "p99 %7.1f ms  max %7.1f ms (target 1 s: %s)\n",
      title, n, at(50), mark(at(50) <= 5.0), at(95), mark(at(95) <= 200.0), at(99), most,
      mark(most <= 1000.0));
}

void printFigures(const char* title, const Figures& figures, double oneTarget, double twoTarget) {
  const double one = percent(figures.oneRepaired, figures.one);
  const double placed = percent(figures.onePlaced, figures.oneRepaired);
  const double two = percent(figures.twoRepaired, figures.two);
  std::printf("%s\n", title);
  std::printf(
      "  one edit   %4zu wrong answers  repaired %5.1f%% (target %.0f%%: %s)  place holds "
      "the edit %5.1f%% (target 95%%: %s)\n",
      figures.one, one, oneTarget, mark(one >= oneTarget), placed, mark(placed >= 95.0));
  std::printf("  two edits  %4zu wrong answers  repaired %5.1f%% (target %.0f%%: %s)\n",
              figures.two, two, twoTarget, mark(two >= twoTarget));
  printTimes("  hint time  ", figures.milliseconds);
  if (figures.references == 0) return;
  std::printf("  references the judge's reader read: %zu of %zu\n", figures.read,
              figures.references);
  std::string kinds;
  for (const auto& [kind, counts] : figures.kinds) {
    kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(counts.second) + "/" +
             std::to_string(counts.first);
  }
  std::printf("  one edit by kind, repaired/answers: %s\n", kinds.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Figures audit;
  Figures students;
  Run run;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--students") {
    run.studentAnswers = std::stoul(argv[2]);
    first = 3;
  }
  for (int a = first; a < argc; ++a) {
    std::ifstream in(argv[a]);
    std::stringstream text;
    text << in.rdbuf();
    const Sheet sheet = readSheet(text.str(), argv[a]);
    validateSheet(sheet);
    for (const Exercise& exercise : sheet.exercises) {
      const PreparedExercise prepared(sheet, exercise, Limits{}, DecideOptions{});
      for (std::size_t r = 0; r < exercise.references.size(); ++r) {
        auditMistakes(prepared, r, audit, run);
        studentMistakes(prepared, r, students, run);
      }
    }
  }
  printFigures("the audit's mistakes", audit, 95.0, 70.0);
  printFigures("students' mistakes (the judge's)", students, 98.0, 90.0);
  std::vector<double> all = audit.milliseconds;
  all.insert(all.end(), students.milliseconds.begin(), students.milliseconds.end());
  printTimes("hint time, all ", all);
  std::printf("repairs not right: %zu\n", run.notRight);
  return run.notRight == 0 ? 0 : 1;
}
