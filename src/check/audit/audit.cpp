#include "check/audit/audit.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "check/compare/shrink.h"
#include "check/edits/tree_edits.h"
#include "check/run/run.h"
#include "ops/read_tree.h"
#include "query/query_tree.h"

std::vector<Mutant> mutantsOf(std::string_view query, const TableRegistry& tables,
                              std::span<const Table> sheetTables) {
  const std::optional<QueryNode> tree = readQueryTree(query, tables);
  if (!tree) return {};
  std::vector<Mutant> mutants;
  std::unordered_set<std::string> seen{std::string(query)};
  forEachEdit(*tree, query, sheetTables, [&](TreeEdit&& edit) {
    if (!seen.insert(edit.query).second) return;
    mutants.push_back({std::move(edit.query), edit.kind, std::move(edit.change), edit.place.first,
                       edit.place.last});
  });
  return mutants;
}

std::vector<ReferenceAudit> auditSheet(const Sheet& sheet, const AuditOptions& options) {
  std::vector<ReferenceAudit> audits;
  for (const Exercise& exercise : sheet.exercises) {
    const Instance& first = sheet.instances[exercise.instances.front()];
    const AllowedDatabases allowed = allowedDatabases(sheet, exercise);
    const std::string& model = exercise.references.front().query;
    for (std::size_t r = 1; r < exercise.references.size(); ++r) {
      const Reference& other = exercise.references[r];
      const Decision decision =
          decide(allowed, other.query, model, exercise.rows, exercise.columns, options.decide);
      if (decision.kind != DecisionKind::DIFFERS) continue;
      throw SheetError(sheet.path, other.line,
                       "references 1 and " + std::to_string(r + 1) + " of exercise \"" +
                           exercise.id + "\" differ on a database the sheet allows, of " +
                           std::to_string(decision.rows) +
                           (decision.rows == 1 ? " row:\n" : " rows:\n") +
                           tablesText(decision.database, decision.tableNames));
    }
    for (std::size_t r = 0; r < exercise.references.size(); ++r) {
      ReferenceAudit audit;
      audit.exercise = exercise.id;
      audit.reference = r;
      audit.query = exercise.references[r].query;
      for (Mutant& mutant : mutantsOf(audit.query, first.registry, allowed.tables)) {
        MutantAudit result;
        result.mutant = std::move(mutant);
        for (const std::size_t index : exercise.instances) {
          const Instance& instance = sheet.instances[index];
          const Outcome ran = runQuery(result.mutant.query, instance.registry, options.limits);
          if (ran.kind != OutcomeKind::RESULT ||
              resultsDiffer(result.mutant.query, audit.query, instance.registry, exercise.rows,
                            exercise.columns, options.limits)) {
            result.caughtBy.push_back(instance.name);
          }
        }
        if (result.caughtBy.empty()) {
          const Decision decision = decide(allowed, result.mutant.query, audit.query, exercise.rows,
                                           exercise.columns, options.decide);
          result.rows = decision.rows;
          switch (decision.kind) {
            case DecisionKind::DIFFERS:
              result.survival = Survival::SURVIVED;
              result.catchingInput =
                  result.mutant.query +
                  "\n# the fewest rows on which this mutant and the reference differ\n" +
                  tablesText(decision.database, decision.tableNames);
              break;
            case DecisionKind::PROVED:
              result.survival = Survival::EQUIVALENT;
              break;
            case DecisionKind::BOUNDED:
              result.survival = Survival::EQUIVALENT_UP;
              break;
            case DecisionKind::UNDECIDED:
              result.survival = Survival::UNDECIDED;
              break;
          }
        }
        audit.mutants.push_back(std::move(result));
      }
      audits.push_back(std::move(audit));
    }
  }
  return audits;
}
