#include "check/grade/checker.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "check/compare/compare.h"
#include "check/compare/shrink.h"
#include "check/decide/answer_decisions.h"
#include "check/run/run.h"
#include "check/sheet/constraints.h"
#include "check/sheet/rules.h"
#include "model/evaluation_budget.h"
#include "model/relation.h"
#include "query/trace.h"

namespace {

// The counterexample of a database on which query and reference differ:
// its tables (names in sheet order), both results on them, and the rows
// the answer lacks and has too many of, compared as the exercise compares
// them.
std::optional<Counterexample> exampleOn(const TableRegistry& database,
                                        const std::vector<std::string>& names,
                                        const TreeQuery& query, const TreeQuery& reference,
                                        const Exercise& exercise, const Limits& limits) {
  const Outcome answer = runTree(query, database, limits);
  const Outcome expected = runTree(reference, database, limits);
  if (answer.kind != OutcomeKind::RESULT || expected.kind != OutcomeKind::RESULT) {
    return std::nullopt;
  }
  Counterexample example;
  example.tables = tablesNamed(database, names);
  example.answerResult = ownTable(*answer.result);
  example.referenceResult = ownTable(*expected.result);
  for (const Table& table : example.tables) example.rows += table.rowCount();
  InstanceResult compared;
  compareResults(*answer.result, *expected.result, exercise.rows, exercise.columns, compared);
  example.missing = std::move(compared.missing);
  example.excess = std::move(compared.excess);
  return example;
}

// The rows of the instance's tables in all.
std::size_t rowsOf(const Instance& instance) {
  std::size_t rows = 0;
  for (const std::string& name : instance.tableNames) {
    rows += instance.registry.findTable(name)->rowCount();
  }
  return rows;
}

// The counterexample of a decision that found query wrong against
// reference, where a report may show its database: and where it holds an
// instance's rows in another order, that instance's name and rows.
std::optional<Counterexample> decidedExample(const Decision& decision, const TreeQuery& query,
                                             const TreeQuery& reference, const Exercise& exercise,
                                             const Limits& limits) {
  if (decision.kind != DecisionKind::WRONG || !databaseShown(decision)) return std::nullopt;
  std::optional<Counterexample> example =
      exampleOn(decision.database, decision.tableNames, query, reference, exercise, limits);
  if (!example) return example;
  example->certified = decision.certified;
  if (decision.instance != nullptr) {
    example->instance = decision.instance->name;
    example->instanceRows = rowsOf(*decision.instance);
    example->reordered = true;
  }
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
  answer.points = 0;
  answer.pointsPossible = 0;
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
                decisionKindEntry(answer.decision->kind).earnsPoints;
  if (test.earned) test.points = test.pointsPossible;
  answer.points += test.points;
  answer.pointsPossible += test.pointsPossible;
  answer.decisionPoints = test;
}

// Whether decision says right on a database that one of answer's
// wrong-result instances is.
bool contradicts(const AnswerDecision& decision, const PreparedExercise& exercise,
                 const AnswerResult& answer) {
  if (decision.kind == DecisionKind::PROVED) return true;
  if (decision.kind != DecisionKind::UP_TO) return false;
  for (std::size_t k = 0; k < answer.instances.size(); ++k) {
    if (answer.instances[k].verdict != Verdict::WRONG_RESULT) continue;
    if (rowsOf(exercise.instance(k)) <= decision.rows) return true;
  }
  return false;
}

// One answer as its check goes: its text, its tree (made once, against
// the allowed tables, where it reads on them), its runs on the instances,
// and its decisions against the references (made once, each searched only
// as far as asked, and shared by the verdict, the counterexamples, the
// hints and the repairs). A budget of work for the whole answer would be
// held here and handed to each of them.
class AnswerCheck {
 public:
  AnswerCheck(PreparedExercise& exercise, std::string_view query, const CheckOptions& options)
      : exercise_(exercise),
        query_(query),
        options_(options),
        tree_(readTreeQuery(query, exercise.headers())) {}

  // The answer's verdict on each instance, against the first reference
  // (the references agree on every instance); an answer whose reading
  // breaks a rule gets no result here, and rule tells why.
  std::vector<InstanceResult> runInstances(std::string& rule) {
    const Exercise& exercise = exercise_.exercise();
    std::vector<InstanceResult> results;
    for (std::size_t k = 0; k < exercise.instances.size(); ++k) {
      const Instance& instance = exercise_.instance(k);
      InstanceResult result = emptyResult(instance, Verdict::RIGHT);
      Outcome outcome;
      if (k == 0) {
        // The rules are decided on what the engine read of the query on
        // the first instance; a broken rule stands for every instance.
        QueryTrace trace;
        outcome = runQuery(query_, instance.registry, options_.limits, &trace);
        rule = brokenRule(exercise, trace, outcome.kind == OutcomeKind::RESULT);
        if (!rule.empty()) return {};
      } else if (tree_ && exercise_.fits(k)) {
        outcome = runTree(*tree_, instance.registry, options_.limits);
        // An error is placed in the query line by raeval's own reading.
        if (outcome.kind == OutcomeKind::ERROR) {
          outcome = runQuery(query_, instance.registry, options_.limits);
        }
      } else {
        outcome = runQuery(query_, instance.registry, options_.limits);
      }
      if (outcome.kind == OutcomeKind::ERROR) {
        result.verdict = Verdict::ERROR;
        result.errorLine = outcome.errorLine;
        result.errorColumn = outcome.errorColumn;
      } else if (outcome.kind == OutcomeKind::LIMIT) {
        if (!wrongSchemaWithoutRows(k, result)) {
          result.verdict = Verdict::LIMIT;
          result.limit = outcome.limit;
        }
      } else {
        compareOnInstance(*outcome.result, k, 0, result);
      }
      if (result.verdict == Verdict::RIGHT) result.points = instance.points;
      results.push_back(std::move(result));
      runs_.push_back(std::move(outcome));
    }
    return results;
  }

  // The instances' comparisons made again against reference r, where it is
  // not the first: the same verdicts, the reference's rows and schema.
  void compareAgainst(std::size_t r, std::vector<InstanceResult>& results) {
    if (r == 0) return;
    for (std::size_t k = 0; k < results.size() && k < runs_.size(); ++k) {
      if (!runs_[k].result) continue;
      InstanceResult& result = results[k];
      const Verdict verdict = result.verdict;
      const int points = result.points;
      result.missing.clear();
      result.excess.clear();
      result.order.reset();
      compareOnInstance(*runs_[k].result, k, r, result);
      result.verdict = verdict;
      result.points = points;
    }
  }

  // The answer's tree, where it reads on the allowed tables.
  const TreeQuery* tree() const { return tree_ ? &*tree_ : nullptr; }

  // The decisions, where the answer reads on the allowed tables.
  AnswerDecisions* decisions() {
    if (!tree_) return nullptr;
    if (!decisions_) decisions_.emplace(exercise_, *tree_, options_.decideOptions);
    return &*decisions_;
  }

  // The fewest rows of the k-th instance on which the answer and reference
  // r differ, keeping the sheet's constraints; replaced by a database the
  // decision makes where one of fewer rows exists, and certified where the
  // decision finished every smaller size.
  std::optional<Counterexample> shrink(std::size_t k, std::size_t r) {
    const Exercise& exercise = exercise_.exercise();
    const Instance& instance = exercise_.instance(k);
    // The trees that run on the instance's tables: the answer's and the
    // reference's, or, on tables not the allowed ones, read on them.
    std::optional<TreeQuery> ownAnswer;
    std::optional<TreeQuery> ownReference;
    const TreeQuery* answer = tree_ ? &*tree_ : nullptr;
    const TreeQuery* reference = exercise_.reference(r);
    if (!exercise_.fits(k) || answer == nullptr || reference == nullptr) {
      ownAnswer = readTreeQuery(query_, instance.registry);
      ownReference = readTreeQuery(exercise.references[r].query, instance.registry);
      if (!ownAnswer || !ownReference) return std::nullopt;
      answer = &*ownAnswer;
      reference = &*ownReference;
    }
    const std::vector<Table> whole = tablesNamed(instance.registry, instance.tableNames);
    const RowSelection selection = shrinkDifference(
        whole, *answer, *reference, exercise.rows, exercise.columns,
        exercise_.allowed().constraints, options_.limits, options_.shrinkEvaluations);
    std::optional<Counterexample> example =
        exampleOn(selectRows(whole, selection), instance.tableNames, *answer, *reference, exercise,
                  options_.limits);
    if (!example) return example;
    example->instance = instance.name;
    example->instanceRows = rowsOf(instance);
    AnswerDecisions* decisions = options_.decide ? this->decisions() : nullptr;
    if (decisions == nullptr || example->rows == 0 || exercise_.reference(r) == nullptr) {
      example->certified = example->rows == 0;
      return example;
    }
    const Decision& decision = decisions->against(r, example->rows - 1);
    if (decision.kind == DecisionKind::WRONG && decision.rows < example->rows) {
      std::optional<Counterexample> smaller =
          decidedExample(decision, *tree_, *exercise_.reference(r), exercise, options_.limits);
      if (smaller) return smaller;
    }
    example->certified = noneSmaller(decision, example->rows);
    return example;
  }

 private:
  // Compares the answer's result on the k-th instance with reference r's
  // there.
  void compareOnInstance(const Relation& answer, std::size_t k, std::size_t r,
                         InstanceResult& result) {
    const Exercise& exercise = exercise_.exercise();
    const Outcome& reference = exercise_.result(r, k);
    if (reference.kind != OutcomeKind::RESULT) {
      result.verdict = Verdict::LIMIT;
      result.limit = reference.kind == OutcomeKind::LIMIT ? reference.limit : "time";
      return;
    }
    compareResults(answer, *reference.result, exercise.rows, exercise.columns, result);
  }

  // Whether the answer's schema, found without its rows (its tree's, or
  // its run on the instance's tables emptied), disagrees with the
  // reference's; result then gets the verdict wrong-schema with both
  // schemas, its rows uncounted. A result's schema never depends on the
  // rows.
  bool wrongSchemaWithoutRows(std::size_t k, InstanceResult& result) {
    const Exercise& exercise = exercise_.exercise();
    const Outcome& reference = exercise_.result(0, k);
    if (reference.kind != OutcomeKind::RESULT) return false;
    std::string name;
    Schema schema;
    if (tree_ && exercise_.fits(k)) {
      name = tree_->resultName();
      schema = tree_->resultSchema();
    } else {
      const Outcome empty = runQuery(query_, emptyTables(exercise_.instance(k)), options_.limits);
      if (empty.kind != OutcomeKind::RESULT) return false;
      name = empty.result->name();
      schema = empty.result->schema();
    }
    if (schemasAgree(schema, reference.result->schema(), exercise.columns)) return false;
    result.verdict = Verdict::WRONG_SCHEMA;
    result.answerSchema = printedSchema(name, schema);
    result.referenceSchema = printedSchema(reference.result->name(), reference.result->schema());
    result.rowsCounted = false;
    return true;
  }

  PreparedExercise& exercise_;
  std::string_view query_;
  const CheckOptions& options_;
  std::optional<TreeQuery> tree_;
  std::vector<Outcome> runs_;
  std::optional<AnswerDecisions> decisions_;
};

}  // namespace

Grader::Grader(const Sheet& sheet, const CheckOptions& options)
    : sheet_(sheet), options_(options), prepared_(sheet.exercises.size()) {}

Grader::~Grader() = default;

PreparedExercise& Grader::prepared(const Exercise& exercise) {
  // The exercise is one of the sheet's.
  std::size_t at = 0;
  while (&sheet_.exercises.at(at) != &exercise) ++at;
  std::unique_ptr<PreparedExercise>& made = prepared_[at];
  if (!made) {
    made = std::make_unique<PreparedExercise>(sheet_, exercise, options_.limits,
                                              options_.decideOptions);
  }
  return *made;
}

AnswerResult Grader::unrun(const Exercise& exercise, std::string_view query, Verdict verdict,
                           const std::string& explanation) {
  AnswerResult answer;
  answer.exercise = exercise.id;
  answer.query = std::string(query);
  for (const std::size_t index : exercise.instances) {
    InstanceResult result = emptyResult(sheet_.instances[index], verdict);
    (verdict == Verdict::NOT_ALLOWED ? result.rule : result.errorLine) = explanation;
    answer.instances.push_back(std::move(result));
  }
  total(answer);
  answer.verdict = verdict;
  countDecision(answer, exercise, options_);
  if (options_.decide) answer.staffNotes = prepared(exercise).differences();
  return answer;
}

AnswerResult Grader::check(const Exercise& exercise, std::string_view query) {
  const std::uint64_t clockStops = EvaluationBudget::clockStops();
  AnswerResult answer = checked(exercise, query);
  answer.outOfTime = EvaluationBudget::clockStops() != clockStops;
  return answer;
}

AnswerResult Grader::checked(const Exercise& exercise, std::string_view query) {
  PreparedExercise& prepared = this->prepared(exercise);
  AnswerCheck check(prepared, query, options_);
  AnswerResult answer;
  answer.exercise = exercise.id;
  answer.query = std::string(query);
  std::string rule;
  answer.instances = check.runInstances(rule);
  if (!rule.empty()) return unrun(exercise, query, Verdict::NOT_ALLOWED, rule);
  total(answer);
  // The instances whose rows may be shown and that show the answer wrong:
  // each gets its smallest tables.
  std::vector<std::size_t> shown;
  for (std::size_t k = 0; k < answer.instances.size(); ++k) {
    if (options_.counterexamples && answer.instances[k].verdict == Verdict::WRONG_RESULT &&
        prepared.instance(k).counterexampleShown) {
      shown.push_back(k);
    }
  }
  if (!options_.decide) {
    for (const std::size_t k : shown) answer.instances[k].counterexample = check.shrink(k, 0);
    if (options_.mistakes) {
      WrongAnswer wrong;
      wrong.query = answer.query;
      wrong.verdict = answer.verdict;
      wrong.instances = answer.instances;
      answer.mistake = mistakeOf(prepared, wrong, nullptr);
    }
    return answer;
  }
  answer.staffNotes = prepared.differences();
  // A wrong result with nothing to open: only hidden rows show it.
  const bool wrongUnseen =
      options_.counterexamples && answer.verdict == Verdict::WRONG_RESULT && shown.empty();
  const bool hinted = exercise.hints > 0 && (answer.verdict == Verdict::WRONG_RESULT ||
                                             answer.verdict == Verdict::WRONG_SCHEMA);
  const bool decided = answer.verdict == Verdict::RIGHT || wrongUnseen;
  AnswerDecisions* decisions = decided || hinted || !shown.empty() ? check.decisions() : nullptr;
  const std::size_t nearest = decisions != nullptr ? decisions->nearest() : 0;
  if (decisions != nullptr) {
    answer.reference = nearest;
    check.compareAgainst(nearest, answer.instances);
  }
  for (const std::size_t k : shown) {
    answer.instances[k].counterexample = check.shrink(k, nearest);
  }
  if (decided) {
    AnswerDecision result;
    if (decisions != nullptr) {
      const Decision& decision = decisions->against(nearest);
      result.kind = decision.kind;
      result.rows = decision.rows;
      result.cutShort = decision.cutShort;
      result.finished = decision.finished;
      result.counterexample = decidedExample(decision, *check.tree(), *prepared.reference(nearest),
                                             exercise, options_.limits);
      result.rowsHidden = decision.kind == DecisionKind::WRONG && !databaseShown(decision);
    }
    answer.decision = result;
    if (result.kind == DecisionKind::WRONG) answer.verdict = Verdict::WRONG_RESULT;
    // An instance the sheet holds differs: a decision that says right on
    // every database it is one of would contradict it, and says nothing.
    if (wrongUnseen && contradicts(*answer.decision, prepared, answer)) {
      answer.decision = AnswerDecision{};
    }
  }
  countDecision(answer, exercise, options_);
  WrongAnswer wrong;
  wrong.query = answer.query;
  wrong.tree = check.tree();
  wrong.verdict = answer.verdict;
  wrong.instances = answer.instances;
  if (answer.decision && answer.decision->counterexample)
    wrong.decided = &*answer.decision->counterexample;
  wrong.reference = nearest;
  const bool wrongNow =
      answer.verdict == Verdict::WRONG_RESULT || answer.verdict == Verdict::WRONG_SCHEMA;
  if (decisions != nullptr && exercise.hints > 0 && wrongNow) {
    wrong.decision = &decisions->against(nearest);
  }
  if (options_.mistakes) {
    // The staff's mistake is searched whatever hints the exercise gives,
    // against the answer's nearest reference; the answer's own report
    // (its reference, its instances, its hint) stays as without it.
    WrongAnswer forStaff = wrong;
    AnswerDecisions* all = wrongNow && forStaff.decision == nullptr ? check.decisions() : nullptr;
    if (all != nullptr) {
      forStaff.reference = all->nearest();
      forStaff.decision = &all->against(forStaff.reference);
    }
    answer.mistake = mistakeOf(prepared, forStaff, &options_.decideOptions);
    if (answer.mistake) answer.hint = hintOf(prepared, wrong, *answer.mistake);
  } else {
    answer.hint = hintOf(prepared, wrong, options_.decideOptions);
  }
  return answer;
}

AnswerResult Grader::missing(const Exercise& exercise) {
  return unrun(exercise, "", Verdict::MISSING, "");
}

AnswerResult Grader::faulty(const Exercise& exercise, std::string_view query,
                            const std::string& fault) {
  return unrun(exercise, query, Verdict::ERROR, fault);
}

AnswerResult checkAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                         const CheckOptions& options) {
  return Grader(sheet, options).check(exercise, query);
}

AnswerResult missingAnswer(const Sheet& sheet, const Exercise& exercise,
                           const CheckOptions& options) {
  return Grader(sheet, options).missing(exercise);
}

AnswerResult faultyAnswer(const Sheet& sheet, const Exercise& exercise, std::string_view query,
                          const std::string& fault, const CheckOptions& options) {
  return Grader(sheet, options).faulty(exercise, query, fault);
}
