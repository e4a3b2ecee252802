/*
 * Grades one answer instance by instance. checkAnswer runs the query on each instance and checks
 * the operator rules on the first run's trace. It then reruns the front reference within the
 * limits, compares the two results, and shrinks a wrong result to a counterexample where the
 * options and the instance allow it. total folds the instance results into points and the verdict
 * that goes first. missingAnswer and faultyAnswer build the same shape without running anything.
 */
#include "check/checker.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "check/compare.h"
#include "check/rules.h"
#include "check/run.h"
#include "check/shrink.h"
#include "query/trace.h"

namespace {

// Rebuilds the shrunk tables, reruns both queries on them, and reports the sizes. For example,
// tables of 10 and 5 rows kept as 2 and 1 give rows 3 and instanceRows 15.
std::optional<Counterexample> shrink(const Exercise& exercise, const Instance& instance,
                                     std::string_view query, const CheckOptions& options) {
  const std::string& reference = exercise.references.front().query;
  const std::vector<Table> whole = tablesNamed(instance.registry, instance.tableNames);
  const RowSelection selection = shrinkDifference(
      whole, query, reference, exercise.rows, exercise.columns, options.limits,
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.shrinkMilliseconds));
  const TableRegistry tables = selectRows(whole, selection);
  const Outcome answer = runQuery(query, tables, options.limits);
  const Outcome expected = runQuery(reference, tables, options.limits);
  // If either side gives no result on the shrunk tables, no counterexample is shown.
  if (answer.kind != OutcomeKind::RESULT || expected.kind != OutcomeKind::RESULT) {
    return std::nullopt;
  }
  Counterexample example;
  example.input = std::string(query) + "\n# the fewest rows of instance " + instance.name +
                  " on which this answer and the reference differ\n" +
                  tablesText(tables, instance.tableNames);
  example.answerResult = printedResult(*answer.result);
  example.referenceResult = printedResult(*expected.result);
  for (const std::vector<std::size_t>& rows : selection) example.rows += rows.size();
  for (const Table& table : whole) example.instanceRows += table.rows.size();
  return example;
}

InstanceResult emptyResult(const Instance& instance, Verdict verdict) {
  InstanceResult result;
  result.instance = instance.name;
  result.visible = instance.visible;
  result.verdict = verdict;
  result.pointsPossible = instance.points;
  return result;
}

// Starts from RIGHT, so an answer with no instances stays right; points add onto what the answer
// already holds.
void total(AnswerResult& answer) {
  answer.verdict = Verdict::RIGHT;
  for (const InstanceResult& result : answer.instances) {
    answer.points += result.points;
    answer.pointsPossible += result.pointsPossible;
    if (precedes(result.verdict, answer.verdict)) answer.verdict = result.verdict;
  }
}

}  // namespace

AnswerResult checkAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                         const CheckOptions& options) {
  AnswerResult answer;
  answer.exercise = exercise.id;
  answer.query = std::string(query);
  for (std::size_t k = 0; k < exercise.instances.size(); ++k) {
    const Instance& instance = sheet.instances[exercise.instances[k]];
    InstanceResult result = emptyResult(instance, Verdict::RIGHT);
    Outcome outcome;
    // Only the first instance is traced, so the rules are decided once.
    if (k == 0) {
      // The rules are decided on what the engine read of the query on the
      // first instance; a broken rule stands for every instance.
      QueryTrace trace;
      outcome = runQuery(query, instance.registry, options.limits, &trace);
      const std::string rule = brokenRule(exercise, trace, outcome.kind == OutcomeKind::RESULT);
      if (!rule.empty()) {
        // Refusal replaces every instance's result; none has been pushed yet because this is k ==
        // 0.
        for (const std::size_t index : exercise.instances) {
          InstanceResult refused = emptyResult(sheet.instances[index], Verdict::NOT_ALLOWED);
          refused.rule = rule;
          answer.instances.push_back(std::move(refused));
        }
        total(answer);
        return answer;
      }
    } else {
      outcome = runQuery(query, instance.registry, options.limits);
    }
    if (outcome.kind == OutcomeKind::ERROR) {
      result.verdict = Verdict::ERROR;
      result.errorLine = outcome.errorLine;
      result.errorColumn = outcome.errorColumn;
    } else if (outcome.kind == OutcomeKind::LIMIT) {
      result.verdict = Verdict::LIMIT;
      result.limit = outcome.limit;
    } else {
      // The sheet's reading ran the reference on every instance; it runs
      // within the limits again.
      const Outcome reference =
          runQuery(exercise.references.front().query, instance.registry, options.limits);
      if (reference.kind != OutcomeKind::RESULT) {
        result.verdict = Verdict::LIMIT;
        // Any reference outcome other than LIMIT, an error included, is reported as the "time"
        // limit.
        result.limit = reference.kind == OutcomeKind::LIMIT ? reference.limit : "time";
      } else {
        // compareResults sets the verdict and fills the row, order and schema details of result.
        compareResults(*outcome.result, *reference.result, exercise.rows, exercise.columns, result);
        if (result.verdict == Verdict::WRONG_RESULT && options.counterexamples &&
            instance.counterexampleShown) {
          // Shrinking reruns both queries many times, so it happens only for wrong results on
          // instances that may show a counterexample.
          result.counterexample = shrink(exercise, instance, query, options);
        }
      }
    }
    if (result.verdict == Verdict::RIGHT) result.points = instance.points;
    answer.instances.push_back(std::move(result));
  }
  total(answer);
  return answer;
}

AnswerResult missingAnswer(const Sheet& sheet, const Exercise& exercise) {
  AnswerResult answer;
  answer.exercise = exercise.id;
  for (const std::size_t index : exercise.instances) {
    answer.instances.push_back(emptyResult(sheet.instances[index], Verdict::MISSING));
  }
  total(answer);
  // Set after total so the verdict is missing whatever precedes ranks, and even with no instances.
  answer.verdict = Verdict::MISSING;
  return answer;
}

AnswerResult faultyAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                          const std::string& fault) {
  AnswerResult answer;
  answer.exercise = exercise.id;
  answer.query = std::string(query);
  for (const std::size_t index : exercise.instances) {
    InstanceResult result = emptyResult(sheet.instances[index], Verdict::ERROR);
    // The fault goes where an engine error line would; errorColumn stays 0.
    result.errorLine = fault;
    answer.instances.push_back(std::move(result));
  }
  total(answer);
  return answer;
}
