#include "check/validate/sheet_validation.h"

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
        fail(reference.line, which + ": runs past the " + outcome.limit + " limit");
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

// With a schema, an instance must hold its tables and keep its
// constraints.
void checkAgainstSchema(const Sheet& sheet, const Instance& instance) {
  if (sheet.schemaLine == 0) return;
  const std::string difference =
      schemaDifference(sheet.schema, instance.registry, instance.tableNames);
  if (!difference.empty()) {
    throw SheetError(
        sheet.path, instance.line,
        "instance " + quoted(instance.name) + " does not agree with the schema: " + difference);
  }
  std::size_t line = 0;
  const std::string broken = brokenConstraint(instance.registry, sheet.constraints, line);
  if (!broken.empty()) {
    throw SheetError(sheet.path, instance.line,
                     "instance " + quoted(instance.name) + " breaks the " + broken + " (line " +
                         std::to_string(line) + ")");
  }
}

}  // namespace

void validateSheet(const Sheet& sheet, const Limits& limits) {
  for (const Instance& instance : sheet.instances) checkAgainstSchema(sheet, instance);
  for (const Exercise& exercise : sheet.exercises) validateExercise(sheet, exercise, limits);
}
