#include "check/validate/sheet_validation.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/compare/compare.h"
#include "check/grade/checker.h"
#include "check/run/run.h"
#include "check/sheet/rules.h"
#include "check/sheet/sheet_schema.h"
#include "query/trace.h"

namespace {

std::string quoted(const std::string& text) { return '"' + text + '"'; }

// Every reference must run on every instance, and all of them must agree
// with the first under the exercise's policies.
void validateExercise(const Sheet& sheet, const Exercise& exercise, const Limits& limits) {
  const auto fail = [&](std::size_t line, const std::string& message) {
    throw SheetError(sheet.path, line, message);
  };
  for (const std::size_t index : exercise.instances) {
    const Instance& instance = sheet.instances[index];
    std::vector<Outcome> outcomes;
    for (std::size_t r = 0; r < exercise.references.size(); ++r) {
      const Reference& reference = exercise.references[r];
      QueryTrace trace;
      Outcome outcome = runQuery(reference.query, instance.registry, limits, &trace);
      const std::string which = "reference " + std::to_string(r + 1) + " of exercise " +
                                quoted(exercise.id) + " on instance " + quoted(instance.name);
      if (outcome.kind == OutcomeKind::ERROR) {
        fail(reference.line, which + ": " + outcome.errorLine + " (at column " +
                                 std::to_string(outcome.errorColumn) + ")");
      }
      if (outcome.kind == OutcomeKind::LIMIT) {
        fail(reference.line,
             which + (outcome.limit == "clock" ? ": " + std::string(kOutOfTime)
                                               : ": runs past the " + outcome.limit + " limit"));
      }
      const std::string rule = brokenRule(exercise, trace, true);
      if (!rule.empty()) {
        std::string message = which;
        message += ": breaks its own rule: ";
        message += rule;
        fail(reference.line, message);
      }
      if (r > 0) {
        InstanceResult compared;
        compareResults(*outcome.result, *outcomes.front().result, exercise.rows, exercise.columns,
                       compared);
        if (compared.verdict != Verdict::RIGHT) {
          fail(reference.line, "references 1 and " + std::to_string(r + 1) + " of exercise " +
                                   quoted(exercise.id) + " disagree on instance " +
                                   quoted(instance.name) + " (" +
                                   std::string(verdictName(compared.verdict)) + ")");
        }
      }
      outcomes.push_back(std::move(outcome));
    }
  }
}

// An instance must hold the schema's tables where there is one, each row as
// its table's header says (as many values, each of its column's kind), and
// keep the constraints: the decision's databases are of that kind, and an
// instance outside them could tell two answers apart that the decision
// calls equal. A row's fault, and a check a row breaks, are refused at the
// row's line.
void checkInstance(const Sheet& sheet, const Instance& instance) {
  const auto refuse = [&](std::size_t line, const std::string& message) {
    throw SheetError(sheet.path, line, "instance " + quoted(instance.name) + " " + message);
  };
  if (sheet.schemaLine != 0) {
    const std::string difference =
        schemaDifference(sheet.schema, instance.registry, instance.tableNames, "the schema");
    if (!difference.empty()) refuse(instance.line, "does not agree with the schema: " + difference);
  }
  for (std::size_t t = 0; t < instance.tableNames.size(); ++t) {
    std::size_t row = 0;
    const std::string difference =
        rowDifference(*instance.registry.findTable(instance.tableNames[t]), row);
    if (!difference.empty()) {
      refuse(instance.tableLines[t] + 1 + row,
             "has a row that differs from its header: " + difference);
    }
  }
  std::size_t line = 0;
  std::optional<BrokenRow> row;
  const std::string broken = brokenConstraint(instance.registry, sheet.constraints, line, &row);
  if (broken.empty()) return;
  // A check is broken by a row: refused at the row's line.
  std::size_t at = instance.line;
  for (std::size_t t = 0; row && t < instance.tableNames.size(); ++t) {
    if (instance.tableNames[t] == row->table) at = instance.tableLines[t] + 1 + row->row;
  }
  refuse(at, "breaks the " + broken + " (line " + std::to_string(line) + ")");
}

// Without a schema, the decision takes an exercise's first instance's tables
// for every database's: each of its instances must declare the same ones,
// with the same headers.
void checkAgainstFirstInstance(const Sheet& sheet, const Exercise& exercise) {
  if (sheet.schemaLine != 0) return;
  const Instance& first = sheet.instances[exercise.instances.front()];
  std::vector<Table> tables;
  for (const std::string& name : first.tableNames) {
    tables.push_back(first.registry.findTable(name)->withoutRows());
  }
  for (const std::size_t index : exercise.instances) {
    const Instance& instance = sheet.instances[index];
    const std::string difference = schemaDifference(tables, instance.registry, instance.tableNames,
                                                    "instance " + quoted(first.name));
    if (!difference.empty()) {
      throw SheetError(sheet.path, instance.line,
                       "instance " + quoted(instance.name) + " does not agree with instance " +
                           quoted(first.name) + ", the first of exercise " + quoted(exercise.id) +
                           ": " + difference);
    }
  }
}

}  // namespace

void validateSheet(const Sheet& sheet, const Limits& limits) {
  for (const Instance& instance : sheet.instances) checkInstance(sheet, instance);
  for (const Exercise& exercise : sheet.exercises) checkAgainstFirstInstance(sheet, exercise);
  for (const Exercise& exercise : sheet.exercises) validateExercise(sheet, exercise, limits);
}
