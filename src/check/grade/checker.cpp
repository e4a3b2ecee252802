#include "check/grade/checker.h"

#include <algorithm>
#include <utility>

#include "check/compare/compare.h"
#include "check/compare/shrink.h"
#include "check/decide/decide.h"
#include "check/run/run.h"
#include "check/sheet/constraints.h"
#include "check/sheet/rules.h"
#include "model/relation.h"
#include "query/trace.h"

namespace {

// The counterexample of a database on which query and the exercise's
// reference differ, its rows compared as the exercise compares them.
std::optional<Counterexample> exampleOn(const TableRegistry& tables,
                                        const std::vector<std::string>& names,
                                        std::string_view query, const Exercise& exercise,
                                        const std::string& comment, const Limits& limits) {
  const Outcome answer = runQuery(query, tables, limits);
  const Outcome expected = runQuery(exercise.references.front().query, tables, limits);
  if (answer.kind != OutcomeKind::RESULT || expected.kind != OutcomeKind::RESULT) {
    return std::nullopt;
  }
  Counterexample example;
  example.input = std::string(query) + "\n# " + comment + "\n" + tablesText(tables, names);
  example.answerResult = printedResult(*answer.result);
  example.referenceResult = printedResult(*expected.result);
  InstanceResult compared;
  compareResults(*answer.result, *expected.result, exercise.rows, exercise.columns, compared);
  example.missing = std::move(compared.missing);
  example.excess = std::move(compared.excess);
  for (const std::string& name : names)
    example.rows += Relation(*tables.findTable(name)).rowCount();
  return example;
}

// The instance's tables with their schemas and no row.
TableRegistry emptyTables(const Instance& instance) {
  TableRegistry empty;
  for (const std::string& name : instance.tableNames) {
    empty.registerTable(instance.registry.findTable(name)->withoutRows());
  }
  return empty;
}

// Whether the answer's schema, found without its rows (on the instance's
// tables emptied), disagrees with the reference's; result then gets the
// verdict wrong-schema with both schemas, its rows uncounted. A result's
// schema never depends on the rows.
bool wrongSchemaWithoutRows(const Exercise& exercise, const Instance& instance,
                            std::string_view query, const Limits& limits, InstanceResult& result) {
  const TableRegistry empty = emptyTables(instance);
  const Outcome answer = runQuery(query, empty, limits);
  const Outcome reference = runQuery(exercise.references.front().query, empty, limits);
  if (answer.kind != OutcomeKind::RESULT || reference.kind != OutcomeKind::RESULT) return false;
  InstanceResult compared;
  compareResults(*answer.result, *reference.result, exercise.rows, exercise.columns, compared);
  if (compared.verdict != Verdict::WRONG_SCHEMA) return false;
  result.verdict = Verdict::WRONG_SCHEMA;
  result.answerSchema = compared.answerSchema;
  result.referenceSchema = compared.referenceSchema;
  result.rowsCounted = false;
  return true;
}

// The fewest rows of the instance on which query and the reference differ,
// keeping the sheet's constraints; replaced by a database the decision
// makes where one of fewer rows exists, and certified where none does.
std::optional<Counterexample> shrink(const Sheet& sheet, const Exercise& exercise,
                                     const Instance& instance, std::string_view query,
                                     const CheckOptions& options) {
  const std::string& reference = exercise.references.front().query;
  const AllowedDatabases allowed = allowedDatabases(sheet, exercise);
  const std::vector<Table> whole = tablesNamed(instance.registry, instance.tableNames);
  const RowSelection selection =
      shrinkDifference(whole, query, reference, exercise.rows, exercise.columns,
                       allowed.constraints, options.limits, options.shrinkEvaluations);
  std::optional<Counterexample> example =
      exampleOn(selectRows(whole, selection), instance.tableNames, query, exercise,
                "the fewest rows of instance " + instance.name +
                    " on which this answer and the reference differ",
                options.limits);
  if (!example) return example;
  for (const Table& table : whole) example->instanceRows += table.rowCount();
  if (!options.decide || example->rows == 0) {
    example->certified = example->rows == 0;
    return example;
  }
  DecideOptions search = options.decideOptions;
  search.rows = example->rows - 1;
  const Decision decision =
      decide(allowed, query, reference, exercise.rows, exercise.columns, search);
  if (decision.kind == DecisionKind::DIFFERS && decision.rows < example->rows) {
    std::optional<Counterexample> smaller =
        exampleOn(decision.database, decision.tableNames, query, exercise,
                  "the fewest rows on which this answer and the reference differ", options.limits);
    if (smaller) {
      smaller->certified = true;
      return smaller;
    }
  }
  example->certified =
      decision.kind == DecisionKind::PROVED || decision.kind == DecisionKind::DIFFERS ||
      (decision.kind == DecisionKind::BOUNDED && decision.rows + 1 >= example->rows);
  return example;
}

// The decision on an answer that every instance accepts, or that only
// instances whose rows are not shown refute.
AnswerDecision decideAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                            const CheckOptions& options) {
  AnswerDecision result;
  const std::string& reference = exercise.references.front().query;
  const Decision decision = decide(allowedDatabases(sheet, exercise), query, reference,
                                   exercise.rows, exercise.columns, options.decideOptions);
  switch (decision.kind) {
    case DecisionKind::PROVED:
      result.kind = RightKind::PROVED;
      break;
    case DecisionKind::BOUNDED:
      result.kind = RightKind::UP_TO;
      result.rows = decision.rows;
      result.cutShort = decision.cutShort;
      break;
    case DecisionKind::DIFFERS:
      result.kind = RightKind::WRONG;
      result.rows = decision.rows;
      result.counterexample = exampleOn(
          decision.database, decision.tableNames, query, exercise,
          "the fewest rows on which this answer and the reference differ", options.limits);
      if (result.counterexample) result.counterexample->certified = decision.certified;
      break;
    case DecisionKind::UNDECIDED:
      break;
  }
  return result;
}

// Whether decision says right on a database that one of answer's
// wrong-result instances is.
bool contradicts(const AnswerDecision& decision, const Sheet& sheet, const Exercise& exercise,
                 const AnswerResult& answer) {
  if (decision.kind == RightKind::PROVED) return true;
  if (decision.kind != RightKind::UP_TO) return false;
  for (std::size_t k = 0; k < answer.instances.size(); ++k) {
    if (answer.instances[k].verdict != Verdict::WRONG_RESULT) continue;
    const Instance& instance = sheet.instances[exercise.instances[k]];
    std::size_t rows = 0;
    for (const std::string& name : instance.tableNames) {
      rows += instance.registry.findTable(name)->rowCount();
    }
    if (rows <= decision.rows) return true;
  }
  return false;
}

InstanceResult emptyResult(const Instance& instance, Verdict verdict) {
  InstanceResult result;
  result.instance = instance.name;
  result.visible = instance.visible;
  result.verdict = verdict;
  result.pointsPossible = instance.points;
  return result;
}

void total(AnswerResult& answer) {
  answer.verdict = Verdict::RIGHT;
  for (const InstanceResult& result : answer.instances) {
    answer.points += result.points;
    answer.pointsPossible += result.pointsPossible;
    if (precedes(result.verdict, answer.verdict)) answer.verdict = result.verdict;
  }
}

// Counts the decision's test into answer where options decide; answer's
// verdict and decision are final.
void countDecision(AnswerResult& answer, const Exercise& exercise, const CheckOptions& options) {
  if (!options.decide) return;
  DecisionPoints test;
  test.pointsPossible = exercise.decisionPoints;
  test.earned = answer.verdict == Verdict::RIGHT && answer.decision &&
                rightKindEntry(answer.decision->kind).earnsPoints;
  if (test.earned) test.points = test.pointsPossible;
  answer.points += test.points;
  answer.pointsPossible += test.pointsPossible;
  answer.decisionPoints = test;
}

// The answer whose every instance takes verdict without being run, each with
// the same explanation: the rule broken (not-allowed), or the answer's fault
// (error); a missing answer has none.
AnswerResult unrunAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                         Verdict verdict, const std::string& explanation,
                         const CheckOptions& options) {
  AnswerResult answer;
  answer.exercise = exercise.id;
  answer.query = std::string(query);
  for (const std::size_t index : exercise.instances) {
    InstanceResult result = emptyResult(sheet.instances[index], verdict);
    (verdict == Verdict::NOT_ALLOWED ? result.rule : result.errorLine) = explanation;
    answer.instances.push_back(std::move(result));
  }
  total(answer);
  answer.verdict = verdict;
  countDecision(answer, exercise, options);
  return answer;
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
    if (k == 0) {
      // The rules are decided on what the engine read of the query on the
      // first instance; a broken rule stands for every instance.
      QueryTrace trace;
      outcome = runQuery(query, instance.registry, options.limits, &trace);
      const std::string rule = brokenRule(exercise, trace, outcome.kind == OutcomeKind::RESULT);
      if (!rule.empty()) {
        return unrunAnswer(sheet, exercise, query, Verdict::NOT_ALLOWED, rule, options);
      }
    } else {
      outcome = runQuery(query, instance.registry, options.limits);
    }
    if (outcome.kind == OutcomeKind::ERROR) {
      result.verdict = Verdict::ERROR;
      result.errorLine = outcome.errorLine;
      result.errorColumn = outcome.errorColumn;
    } else if (outcome.kind == OutcomeKind::LIMIT) {
      if (!wrongSchemaWithoutRows(exercise, instance, query, options.limits, result)) {
        result.verdict = Verdict::LIMIT;
        result.limit = outcome.limit;
      }
    } else {
      // The sheet's reading ran the reference on every instance; it runs
      // within the limits again.
      const Outcome reference =
          runQuery(exercise.references.front().query, instance.registry, options.limits);
      if (reference.kind != OutcomeKind::RESULT) {
        result.verdict = Verdict::LIMIT;
        result.limit = reference.kind == OutcomeKind::LIMIT ? reference.limit : "time";
      } else {
        compareResults(*outcome.result, *reference.result, exercise.rows, exercise.columns, result);
        if (result.verdict == Verdict::WRONG_RESULT && options.counterexamples &&
            instance.counterexampleShown) {
          result.counterexample = shrink(sheet, exercise, instance, query, options);
        }
      }
    }
    if (result.verdict == Verdict::RIGHT) result.points = instance.points;
    answer.instances.push_back(std::move(result));
  }
  total(answer);
  if (!options.decide) return answer;
  // A wrong result with nothing to open: only hidden rows show it.
  const bool wrongUnseen =
      options.counterexamples && answer.verdict == Verdict::WRONG_RESULT &&
      std::none_of(answer.instances.begin(), answer.instances.end(), [](const InstanceResult& r) {
        return r.verdict == Verdict::WRONG_RESULT && r.counterexample;
      });
  if (answer.verdict == Verdict::RIGHT || wrongUnseen) {
    answer.decision = decideAnswer(sheet, exercise, query, options);
    if (answer.decision->kind == RightKind::WRONG) answer.verdict = Verdict::WRONG_RESULT;
    // An instance the sheet holds differs: a decision that says right on
    // every database it is one of would contradict it, and says nothing.
    if (wrongUnseen && contradicts(*answer.decision, sheet, exercise, answer)) {
      answer.decision = AnswerDecision{};
    }
  }
  countDecision(answer, exercise, options);
  WrongAnswer wrong{answer.query, answer.verdict, answer.instances, nullptr};
  if (answer.decision && answer.decision->counterexample)
    wrong.decided = &*answer.decision->counterexample;
  answer.hint = hintOf(sheet, exercise, wrong, options.decideOptions);
  return answer;
}

AnswerResult missingAnswer(const Sheet& sheet, const Exercise& exercise,
                           const CheckOptions& options) {
  return unrunAnswer(sheet, exercise, "", Verdict::MISSING, "", options);
}

AnswerResult faultyAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                          const std::string& fault, const CheckOptions& options) {
  return unrunAnswer(sheet, exercise, query, Verdict::ERROR, fault, options);
}
