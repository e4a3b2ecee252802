/*
 * Makes the one-edit mutants of each reference and audits them against the exercise's instances.
 * mutantsOf keeps only edits whose text and tree are new. caughtBy compares a mutant with
 * reference r's stored result on each instance. auditSheet drives both for each reference and
 * sends each readable mutant that no instance catches to decide. PreparedExercise supplies the
 * instances, stored results, allowed tables and headers for all three. An exercise whose
 * references differ stops the whole audit with SheetError.
 */
#include "check/audit/audit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "check/compare/compare.h"
#include "check/compare/shrink.h"
#include "check/decide/prepared_exercise.h"
#include "check/edits/tree_edits.h"
#include "check/run/run.h"
#include "model/query_error.h"
#include "ops/read_tree.h"

std::vector<Mutant> mutantsOf(const QueryNode& tree, std::string_view query,
                              std::span<const Table> sheetTables) {
  std::vector<Mutant> mutants;
  // The same text reads as the same tree: only a new text is compared
  // with the trees kept.
  std::unordered_set<std::string> seen{std::string(query)};
  forEachEdit(tree, query, sheetTables, [&](TreeEdit&& edit) {
    // The cheap text check runs first; the tree comparisons against the original and every kept
    // mutant grow with the number of mutants.
    if (!seen.insert(edit.query).second || sameQuery(edit.tree, tree)) return;
    const bool kept = std::any_of(mutants.begin(), mutants.end(), [&](const Mutant& other) {
      return sameQuery(other.tree, edit.tree);
    });
    if (kept) return;
    // The edit's place gives the changed columns in the query text.
    mutants.push_back({std::move(edit.tree), std::move(edit.query), edit.kind,
                       std::move(edit.change), edit.place.first, edit.place.last});
  });
  return mutants;
}

std::vector<Mutant> mutantsOf(std::string_view query, const TableRegistry& tables,
                              std::span<const Table> sheetTables) {
  const std::optional<QueryNode> tree = readQueryTree(query, tables);
  // A query that does not read has no mutants.
  if (!tree) return {};
  return mutantsOf(*tree, query, sheetTables);
}

namespace {

// The instances that catch the mutant (made against the allowed tables,
// where it reads on them): each runs it once, beside reference r's result.
std::vector<std::string> caughtBy(const PreparedExercise& exercise, std::size_t r,
                                  const Mutant& mutant, const TreeQuery* tree,
                                  const Limits& limits) {
  const Exercise& sheetExercise = exercise.exercise();
  std::vector<std::string> caught;
  for (std::size_t k = 0; k < sheetExercise.instances.size(); ++k) {
    const Instance& instance = exercise.instance(k);
    const Outcome& expected = exercise.result(r, k);
    // On tables not the allowed ones, the mutant's text is read on them.
    std::optional<TreeQuery> own;
    // Instances whose tables are not the allowed ones get the mutant's text read afresh on their
    // own registry; a failed read leaves runs null.
    if (!exercise.fits(k)) own = readTreeQuery(mutant.query, instance.registry);
    const TreeQuery* runs = exercise.fits(k) ? tree : own ? &*own : nullptr;
    // An instance catches the mutant when it has no tree there, when the reference had no result
    // there, or when the comparison is anything but AGREE.
    const bool differs = runs == nullptr || !expected.result ||
                         compareWith(*runs, instance.registry, *expected.result, sheetExercise.rows,
                                     sheetExercise.columns, limits) != Comparison::AGREE;
    if (differs) caught.push_back(instance.name);
  }
  return caught;
}

}  // namespace

std::vector<ReferenceAudit> auditSheet(const Sheet& sheet, const AuditOptions& options) {
  std::vector<ReferenceAudit> audits;
  for (const Exercise& exercise : sheet.exercises) {
    PreparedExercise prepared(sheet, exercise, options.limits, options.decide);
    const std::vector<ReferenceDifference>& differences = prepared.differences();
    // Only the first difference is reported, at its reference's line.
    if (!differences.empty()) {
      const ReferenceDifference& first = differences.front();
      throw SheetError(sheet.path, exercise.references[first.reference].line,
                       differenceText(exercise, first));
    }
    for (std::size_t r = 0; r < exercise.references.size(); ++r) {
      ReferenceAudit audit;
      audit.exercise = exercise.id;
      audit.reference = r;
      audit.query = exercise.references[r].query;
      const TreeQuery* reference = prepared.reference(r);
      // A reference with no tree keeps an audit with no mutants.
      if (reference == nullptr) {
        audits.push_back(std::move(audit));
        continue;
      }
      for (Mutant& mutant : mutantsOf(reference->tree(), audit.query, prepared.allowed().tables)) {
        MutantAudit result;
        std::optional<TreeQuery> tree;
        try {
          // Construction can throw QueryError; the tree then stays empty, and caughtBy counts
          // every instance with allowed tables as catching it.
          tree.emplace(mutant.tree, prepared.headers());
        } catch (const QueryError&) {
          // A mutant that does not read errs on every instance.
        }
        result.mutant = std::move(mutant);
        result.caughtBy =
            caughtBy(prepared, r, result.mutant, tree ? &*tree : nullptr, options.limits);
        // Only mutants that are uncaught and readable reach decide; caught mutants keep decided
        // empty.
        if (result.caughtBy.empty() && tree) {
          const Decision decision = decide(prepared.allowed(), *tree, *reference, exercise.rows,
                                           exercise.columns, options.decide);
          result.decided = decision.kind;
          result.rows = decision.rows;
          if (decision.kind == DecisionKind::WRONG) {
            // A null instance means the database was made by the decision, so the instance phrase
            // is left out.
            const std::string from =
                decision.instance == nullptr
                    ? ""
                    : " of instance " + decision.instance->name + ", in another order,";
            result.catchingInput = result.mutant.query + "\n# the fewest rows" + from +
                                   " on which this mutant and the reference differ\n" +
                                   tablesText(tablesNamed(decision.database, decision.tableNames));
          }
        } else if (result.caughtBy.empty()) {
          result.decided = DecisionKind::UNDECIDED;
        }
        audit.mutants.push_back(std::move(result));
      }
      audits.push_back(std::move(audit));
    }
  }
  return audits;
}
