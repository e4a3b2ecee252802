// Processor time per million counted steps of work (the evaluations' steps,
// model/evaluation_budget.h), over each bundled sheet's audit and over each
// of bench/cases.py's answers graded with its hints: a budget of steps
// stands for time only where this figure stays in one band. Prints each
// workload's figure and the spread, the largest over the smallest.
//
//   steps-bench CASES_DIR SHEET...   (CASES_DIR as bench/cases.py --write makes it)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check/answers/answers.h"
#include "check/audit/audit.h"
#include "check/grade/checker.h"
#include "check/sheet/sheet.h"
#include "model/evaluation_budget.h"
#include "process_time.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Figure {
  std::string name;
  double milliseconds;
  std::uint64_t steps;
};

// Runs work, and returns its processor time and the steps it counted.
template <class Work>
Figure measured(const std::string& name, const Work& work) {
  const std::uint64_t stepsBefore = EvaluationBudget::stepsSpent();
  const double before = processMilliseconds();
  work();
  return {name, processMilliseconds() - before, EvaluationBudget::stepsSpent() - stepsBefore};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: steps-bench CASES_DIR SHEET...\n");
    return 2;
  }
  std::vector<Figure> figures;
  for (int i = 2; i < argc; ++i) {
    const Sheet sheet = readSheet(readFile(argv[i]), argv[i]);
    figures.push_back(measured(std::filesystem::path(argv[i]).filename().string() + " audit",
                               [&] { auditSheet(sheet); }));
  }
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (entry.path().extension() == ".sheet") cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  for (const std::filesystem::path& path : cases) {
    const Sheet sheet = readSheet(readFile(path.string()), path.string());
    std::filesystem::path answersPath = path;
    answersPath.replace_extension(".answers");
    const std::vector<Answer> answers =
        readAnswers(readFile(answersPath.string()), "answers").answers;
    figures.push_back(measured(path.stem().string(), [&] {
      for (const Answer& answer : answers) {
        if (const Exercise* exercise = sheet.findExercise(answer.exercise)) {
          checkAnswer(sheet, *exercise, answer.query);
        }
      }
    }));
  }
  double least = 0;
  double most = 0;
  std::printf("%-28s %12s %14s %14s\n", "workload", "CPU ms", "steps", "s per Msteps");
  for (const Figure& figure : figures) {
    const double perMillion =
        figure.steps == 0 ? 0 : figure.milliseconds / 1000 / (figure.steps / 1e6);
    std::printf("%-28s %12.1f %14llu %14.3f\n", figure.name.c_str(), figure.milliseconds,
                static_cast<unsigned long long>(figure.steps), perMillion);
    // Workloads of under a million steps and a tenth of a second say too
    // little of the rate to count in the spread.
    if (figure.steps < 1'000'000 && figure.milliseconds < 100) continue;
    if (figure.steps == 0) continue;
    least = least == 0 ? perMillion : std::min(least, perMillion);
    most = std::max(most, perMillion);
  }
  std::printf("spread: %.1fx (target 4x: %s)\n", least == 0 ? 0 : most / least,
              least != 0 && most / least <= 4 ? "MET" : "MISSED");
  return 0;
}
