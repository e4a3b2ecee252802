// The hints' figures over the bundled sheets: whether every wrong answer
// gets a place to look at and a sentence with the smallest tables' values,
// however far from right. The wrong answers are the mutants the audit makes
// of each reference (one edit each), and a deterministic sample of pairs
// and of triples of them made at different places together (two and three
// edits), each checked as an answer (checkAnswer: its instances, the
// decision, the hint with its repair). A wrong result counts where hint 1
// names a place smaller than the whole query and hint 2 a value that the
// smallest tables shown hold; a wrong schema, which has no smallest tables,
// where hint 1 names such a place and hint 2 a column of either schema;
// the answers no repair explains are counted apart.
// Prints the shares, with MET or MISSED against the target of all, and the
// median and 95th percentile of the processor time the step takes (of
// this process) on top of the check, against its target.
//
//   build/default/wrong-steps-bench SHEET...   (bench/run.sh --wrong-steps)
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/grade/checker.h"
#include "check/report/report_details.h"
#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "check/validate/sheet_validation.h"
#include "process_time.h"

namespace {

// How many pairs, and triples, of mutants one reference gives at most.
constexpr std::size_t kSamplesPerReference = 12;

struct Share {
  std::size_t answers = 0;
  std::size_t placed = 0;  // hint 1 smaller than the whole query
  std::size_t valued = 0;  // hint 2 names a value of the smallest tables (a column)
};

struct Group {
  const char* name;
  Share results;  // wrong-result
  Share schemas;  // wrong-schema
};

double percent(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// The values of a counterexample's tables, each as raeval prints it.
std::vector<std::string> valuesOf(const Counterexample& example) {
  std::vector<std::string> values;
  std::istringstream lines(counterexampleInput(example, ""));
  std::string line;
  bool inTable = false;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;
    if (line.empty()) {
      inTable = false;
    } else if (!inTable) {
      inTable = true;  // the table's header
    } else {
      std::size_t at = 0;
      while (at <= line.size()) {
        std::size_t end = line[at] == '\'' ? line.find('\'', at + 1) + 1 : line.find(',', at);
        if (end == std::string::npos || end == 0) end = line.size();
        values.push_back(line.substr(at, end - at));
        at = end + 1;
      }
    }
  }
  return values;
}

// Whether text names value as a word of its own (a number not within
// another, nor within a hint's "columns 10-40").
bool names(std::string text, const std::string& value) {
  for (const char* mark : {"columns ", "column "}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      std::size_t end = at + std::string(mark).size();
      while (end < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-'))
        ++end;
      text.erase(at, end - at);
    }
  }
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + 1)) {
    const bool before = at > 0 && word(text[at - 1]) && word(value.front());
    const std::size_t end = at + value.size();
    const bool after = end < text.size() && word(text[end]) && word(value.back());
    if (!before && !after) return true;
  }
  return false;
}

struct Counted {
  std::vector<double> milliseconds;
  Group groups[4] = {
      {"one edit", {}, {}}, {"two edits", {}, {}}, {"three edits", {}, {}}, {"no repair", {}, {}}};
};

void count(const Sheet& sheet, const Exercise& exercise, const std::string& answer,
           std::size_t edits, Counted& counted) {
  const AnswerResult result = checkAnswer(sheet, exercise, answer);
  if (result.verdict != Verdict::WRONG_RESULT && result.verdict != Verdict::WRONG_SCHEMA) return;
  WrongAnswer wrong;
  wrong.query = result.query;
  wrong.verdict = result.verdict;
  wrong.instances = result.instances;
  wrong.reference = result.reference.value_or(0);
  if (result.decision && result.decision->counterexample)
    wrong.decided = &*result.decision->counterexample;
  const double start = processMilliseconds();
  const std::optional<StepFound> step = stepOf(exercise, wrong);
  counted.milliseconds.push_back(processMilliseconds() - start);
  static_cast<void>(step);

  const Hint* hint = result.hint ? &*result.hint : nullptr;
  const bool placed = hint != nullptr && hint->where &&
                      hint->where->span.last - hint->where->span.first + 1 < answer.size();
  // The smallest tables shown: any counterexample of the answer.
  bool valued = false;
  std::vector<const Counterexample*> shown;
  for (const InstanceResult& instance : result.instances) {
    if (instance.counterexample) shown.push_back(&*instance.counterexample);
  }
  if (wrong.decided != nullptr) shown.push_back(wrong.decided);
  for (const Counterexample* example : shown) {
    for (const std::string& value : valuesOf(*example)) {
      valued = valued || (hint != nullptr && hint->kind && names(*hint->kind, value));
    }
  }
  const bool schema = result.verdict == Verdict::WRONG_SCHEMA;
  if (schema) {
    // The columns of either schema, "P(name char(8))": their names.
    for (const InstanceResult& instance : result.instances) {
      for (const std::string* text : {&instance.answerSchema, &instance.referenceSchema}) {
        std::string columns = text->substr(text->find('(') + 1);
        for (std::size_t at = 0; at < columns.size();) {
          const std::size_t end = columns.find(' ', at);
          if (end == std::string::npos) break;
          valued = valued || (hint != nullptr && hint->kind &&
                              names(*hint->kind, columns.substr(at, end - at)));
          const std::size_t next = columns.find(", ", end);
          at = next == std::string::npos ? columns.size() : next + 2;
        }
      }
    }
  }
  const bool noRepair = hint == nullptr || !hint->repair;
  for (Group* group : {&counted.groups[edits - 1], noRepair ? &counted.groups[3] : nullptr}) {
    if (group == nullptr) continue;
    Share& share = schema ? group->schemas : group->results;
    ++share.answers;
    if (placed) ++share.placed;
    if (valued) ++share.valued;
  }
  if (std::getenv("STEPS_BENCH_EACH") != nullptr && (!placed || !valued)) {
    std::printf("%s%s (%s, %s): %s\n    where: %s\n    what: %s\n", placed ? "" : "UNPLACED ",
                valued ? "" : "NO VALUE", exercise.id.c_str(),
                verdictEntry(result.verdict).name.data(), answer.c_str(),
                hint && hint->where ? hint->where->text.c_str() : "-",
                hint && hint->kind ? hint->kind->c_str() : "-");
  }
}

// The mutants combined at different places, k at a time (2 or 3), every
// stride-th combination.
std::vector<std::string> combined(const std::vector<Mutant>& mutants, const std::string& whole,
                                  std::size_t k) {
  std::vector<std::string> all;
  const std::size_t n = mutants.size();
  std::vector<std::size_t> pick(k);
  const auto build = [&]() {
    std::vector<const Mutant*> chosen;
    for (const std::size_t i : pick) chosen.push_back(&mutants[i]);
    std::sort(chosen.begin(), chosen.end(),
              [](const Mutant* a, const Mutant* b) { return a->first < b->first; });
    for (std::size_t i = 1; i < chosen.size(); ++i) {
      if (chosen[i - 1]->last >= chosen[i]->first) return;
    }
    std::string text;
    std::size_t at = 1;  // the next column of whole to copy
    for (const Mutant* m : chosen) {
      const std::size_t end = m->last + m->query.size() - whole.size();
      text += whole.substr(at - 1, m->first - at);
      text += m->query.substr(m->first - 1, end - m->first + 1);
      at = m->last + 1;
    }
    text += whole.substr(at - 1);
    all.push_back(std::move(text));
  };
  if (k == 2) {
    for (pick[0] = 0; pick[0] < n; ++pick[0])
      for (pick[1] = pick[0] + 1; pick[1] < n; ++pick[1]) build();
  } else {
    for (pick[0] = 0; pick[0] < n; ++pick[0])
      for (pick[1] = pick[0] + 1; pick[1] < n; ++pick[1])
        for (pick[2] = pick[1] + 1; pick[2] < n; ++pick[2]) build();
  }
  std::vector<std::string> sample;
  const std::size_t stride = std::max<std::size_t>(1, all.size() / kSamplesPerReference);
  for (std::size_t p = 0; p < all.size(); p += stride) sample.push_back(all[p]);
  return sample;
}

}  // namespace

int main(int argc, char** argv) {
  Counted counted;
  for (int a = 1; a < argc; ++a) {
    std::ifstream in(argv[a]);
    std::stringstream text;
    text << in.rdbuf();
    const Sheet sheet = readSheet(text.str(), argv[a]);
    validateSheet(sheet);
    for (const Exercise& exercise : sheet.exercises) {
      if (exercise.hints <= 0) continue;
      const TableRegistry& tables = sheet.instances[exercise.instances.front()].registry;
      for (const Reference& reference : exercise.references) {
        std::vector<Mutant> mutants;
        for (Mutant& mutant : mutantsOf(reference.query, tables)) {
          if (runQuery(mutant.query, tables, Limits{}).kind == OutcomeKind::RESULT)
            mutants.push_back(std::move(mutant));
        }
        for (const Mutant& mutant : mutants) count(sheet, exercise, mutant.query, 1, counted);
        for (std::size_t k = 2; k <= 3; ++k) {
          for (const std::string& answer : combined(mutants, reference.query, k)) {
            if (runQuery(answer, tables, Limits{}).kind == OutcomeKind::RESULT)
              count(sheet, exercise, answer, k, counted);
          }
        }
      }
    }
  }
  const auto mark = [](bool met) { return met ? "MET" : "MISSED"; };
  bool all = true;
  for (const Group& group : counted.groups) {
    for (const auto& [share, what] :
         {std::pair{&group.results, "wrong-result"}, std::pair{&group.schemas, "wrong-schema"}}) {
      const bool met = share->placed == share->answers && share->valued == share->answers;
      all = all && met;
      std::printf(
          "%-12s %-12s %4zu answers  hint 1 smaller than the query %5.1f%%  hint 2 names %s "
          "%5.1f%% (target 100%%: %s)\n",
          group.name, what, share->answers, percent(share->placed, share->answers),
          share == &group.results ? "a value " : "a column", percent(share->valued, share->answers),
          mark(met));
    }
  }
  std::vector<double> sorted = counted.milliseconds;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  const double median = n == 0 ? 0.0 : sorted[n / 2];
  const double p95 = n == 0 ? 0.0 : sorted[std::min(n - 1, n * 95 / 100)];
  std::printf(
      "step time    %4zu answers  median %6.2f ms (target 20 ms: %s)  p95 %6.2f ms  max %6.1f ms\n",
      n, median, mark(median <= 20.0), p95, n == 0 ? 0.0 : sorted[n - 1]);
  std::printf("every share: %s\n", mark(all));
  return 0;
}
