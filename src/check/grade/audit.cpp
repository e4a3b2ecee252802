/*
 * Makes one-edit mutants of each reference query by rewriting its text, then checks whether the
 * sheet's instances catch them. mutantsOf reads the query's tree and walks it with formMutants,
 * which hands each SELECT's condition to MutantMaker::condition. Every edit goes through splice
 * and add, which drop the unchanged query and any text already made. auditSheet first requires
 * every reference of an exercise to agree with the first one. It then runs each mutant on every
 * instance, and where no instance catches it, asks decide whether it differs on some allowed
 * database.
 */
#include "check/grade/audit.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/compare/shrink.h"
#include "check/sheet/run.h"
#include "ops/read_tree.h"
#include "query/keywords.h"
#include "query/query_tree.h"

namespace {

// Offsets of a node's span in the query (its columns count from 1), end
// excluded.
template <class Node>
std::size_t beginOf(const Node& node) {
  // span.first counts from 1, so 1 is taken off to give a 0-based offset; span.last, the node's
  // last column, then serves as the exclusive end.
  return node.span.first - 1;
}
template <class Node>
std::size_t endOf(const Node& node) {
  return node.span.last;
}

class MutantMaker {
 public:
  explicit MutantMaker(std::string_view query) : query_(query) {}

  // The list is moved out, so this is meant to be called once, after every edit has been made.
  std::vector<Mutant> take() { return std::move(mutants_); }

  // The query with [begin, end) replaced by text.
  void splice(std::size_t begin, std::size_t end, const std::string& text, std::string change) {
    // begin and end are 0-based offsets with begin <= end; for "x GT 1", replacing [2, 4) with
    // "GTE" gives "x GTE 1".
    std::string mutated =
        std::string(query_.substr(0, begin)) + text + std::string(query_.substr(end));
    add(std::move(mutated), std::move(change), begin, end);
  }

  void add(std::string mutated, std::string change, std::size_t begin, std::size_t end) {
    // A duplicate keeps the first change text recorded for it, so the order of the splice calls
    // decides which description survives.
    if (mutated == query_) return;
    for (const Mutant& other : mutants_) {
      if (other.query == mutated) return;
    }
    // The place is stored as 1-based columns. [2, 4) becomes columns 3 to 4, and an empty range
    // still gets one column, so last never comes before first.
    mutants_.push_back(
        {std::move(mutated), std::move(change), begin + 1, std::max(begin + 1, end)});
  }

  std::string text(std::size_t begin, std::size_t end) const {
    return std::string(query_.substr(begin, end - begin));
  }
  // The text of a node, as the query holds it.
  template <class Node>
  std::string text(const Node& node) const {
    return text(beginOf(node), endOf(node));
  }

  // The mutants of one condition and each of its parts. join is whether the
  // SELECT reads a PRODUCT; dropSelect is the text that stands for the
  // whole SELECT without its condition (its operand).
  void condition(const ConditionNode& node, bool join, bool root, std::size_t selectBegin,
                 std::size_t selectEnd, const std::string& operand) {
    // The return comes before the recursion below, so a kind that conditionKeywordOf does not know
    // gets no edits, and neither do its operands.
    const ConditionKeyword* const form = conditionKeywordOf(node.kind);
    if (form == nullptr) return;
    // The from kinds are distinct, so at most one pair matches a node.
    static constexpr std::array<std::pair<ConditionKind, ConditionKind>, 8> kNeighbours = {{
        {ConditionKind::GT, ConditionKind::GTE},
        {ConditionKind::GTE, ConditionKind::GT},
        {ConditionKind::LT, ConditionKind::LTE},
        {ConditionKind::LTE, ConditionKind::LT},
        {ConditionKind::EQ, ConditionKind::NEQ},
        {ConditionKind::NEQ, ConditionKind::EQ},
        {ConditionKind::AND, ConditionKind::OR},
        {ConditionKind::OR, ConditionKind::AND},
    }};
    for (const auto& [from, to] : kNeighbours) {
      if (node.kind != from) continue;
      const std::string replacement(keywordName(to));
      // Only the text from the node's start through its keyword is rewritten; the operands stay as
      // written.
      splice(beginOf(node), node.keyword.last, replacement,
             std::string(keywordName(from)) + " -> " + replacement);
    }
    // A comparison is a condition whose arguments are not themselves conditions.
    const bool comparison = !form->argumentsAreConditions;
    if (node.kind == ConditionKind::AND) {
      // k is the index of the dropped operand. The whole AND's text becomes the kept operand's
      // text, and the edit is labelled a join condition dropped when the SELECT reads a PRODUCT
      // and the dropped side is an EQ between attributes.
      for (std::size_t k = 0; k < 2; ++k) {
        const ConditionNode& kept = node.operands[1 - k];
        const ConditionNode& dropped = node.operands[k];
        const bool joinCondition = join && isJoinCondition(dropped);
        splice(beginOf(node), endOf(node), text(kept),
               joinCondition ? "join condition dropped" : "AND operand dropped");
      }
    }
    // Only the whole condition can be dropped this way: the SELECT's entire span is replaced by
    // its operand's text, leaving the PRODUCT unfiltered.
    if (root && join && isJoinCondition(node)) {
      splice(selectBegin, selectEnd, operand, "join condition dropped");
    }
    // NOT is removed by writing its operand alone. Otherwise NOT( ) is wrapped around each
    // comparison and around the whole condition, but never around an inner AND or OR.
    if (node.kind == ConditionKind::NOT) {
      splice(beginOf(node), endOf(node), text(node.operands[0]), "NOT removed");
    } else if (comparison || root) {
      splice(beginOf(node), endOf(node), "NOT(" + text(node) + ")", "NOT added");
    }
    // Parts are visited with root false, so the whole-condition edits are made once, at the top.
    for (const ConditionNode& part : node.operands) {
      condition(part, join, false, selectBegin, selectEnd, operand);
    }
  }

  // An EQ between two attributes.
  static bool isJoinCondition(const ConditionNode& node) {
    // Exactly two operands, both attributes; an EQ with a constant is no join condition.
    return node.kind == ConditionKind::EQ && node.operands.size() == 2 &&
           node.operands[0].kind == ConditionKind::ATTRIBUTE &&
           node.operands[1].kind == ConditionKind::ATTRIBUTE;
  }

 private:
  std::string_view query_;
  std::vector<Mutant> mutants_;
};

std::string joinNames(const std::vector<std::string>& names) {
  std::string text;
  // For {"a", "b", "c"} this gives "a, b, c".
  for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : "") + names[i];
  return text;
}

// The mutants of node and of every node inside it, in the order of their
// places in the query.
void formMutants(const QueryNode& node, MutantMaker& maker) {
  // A node with no operands, such as a table, gives no edits.
  if (node.operands.empty()) return;
  const QueryNode& first = node.operands.front();
  if (node.form == OperatorKind::PROJECT) {
    maker.splice(beginOf(node), endOf(node), maker.text(first), "PROJECT left out");
    // The names written: an empty one has no place and is no mistake's.
    std::vector<const NameNode*> written;
    for (const NameNode& name : node.names) {
      // A name with an empty span has no place in the text to rewrite.
      if (!name.span.empty()) written.push_back(&name);
    }
    if (!written.empty()) {
      // The list's place runs from the first written name to the end of the last one, so commas
      // and spaces between names are rewritten as ", " by joinNames.
      const std::size_t listBegin = written.front()->span.first - 1;
      const std::size_t listEnd = written.back()->span.last;
      std::vector<std::string> names;
      for (const NameNode* name : written) names.push_back(name->text);
      // Names are dropped only where there are at least two, so no mutant has an empty list; each
      // name dropped gives one mutant.
      if (names.size() > 1) {
        for (std::size_t i = 0; i < names.size(); ++i) {
          std::vector<std::string> fewer = names;
          fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
          maker.splice(listBegin, listEnd, joinNames(fewer), "PROJECT without " + names[i]);
        }
      }
      // Each attribute of the operand's schema that is not yet named is appended at the end, one
      // mutant each.
      for (const Attribute& attribute : first.schema) {
        if (std::find(names.begin(), names.end(), attribute.name()) != names.end()) continue;
        std::vector<std::string> more = names;
        more.push_back(attribute.name());
        maker.splice(listBegin, listEnd, joinNames(more),
                     "PROJECT with " + attribute.name() + " too");
      }
    }
  } else if ((node.form == OperatorKind::MINUS || node.form == OperatorKind::UNION) &&
             node.operands.size() == 2) {
    const QueryNode& second = node.operands[1];
    if (node.form == OperatorKind::MINUS) {
      // The span from the first operand's start to the second's end becomes: second, the text
      // between them, then first.
      maker.splice(
          beginOf(first), endOf(second),
          maker.text(second) + maker.text(endOf(first), beginOf(second)) + maker.text(first),
          "MINUS operands swapped");
    }
    // UNION and MINUS trade keywords; only the node's start through its keyword is rewritten.
    const std::string keyword(operatorKeyword(*node.form));
    const std::string other(operatorKeyword(
        node.form == OperatorKind::MINUS ? OperatorKind::UNION : OperatorKind::MINUS));
    maker.splice(beginOf(node), node.keyword.last, other, keyword + " -> " + other);
  } else if (node.form == OperatorKind::SELECT && node.condition) {
    // The SELECT's span and its operand's text let condition drop a whole join condition.
    maker.condition(*node.condition, first.form == OperatorKind::PRODUCT, true, beginOf(node),
                    endOf(node), maker.text(first));
  }
  // A node's own edits come before its operands', which keeps the mutants in the order of their
  // places; the recursion depth follows the tree's depth.
  for (const QueryNode& operand : node.operands) formMutants(operand, maker);
}

}  // namespace

std::vector<Mutant> mutantsOf(std::string_view query, const TableRegistry& tables) {
  // A query the reader cannot read yields no mutants.
  const std::optional<QueryNode> tree = readQueryTree(query, tables);
  if (!tree) return {};
  MutantMaker maker(query);
  formMutants(*tree, maker);
  return maker.take();
}

std::vector<ReferenceAudit> auditSheet(const Sheet& sheet, const AuditOptions& options) {
  std::vector<ReferenceAudit> audits;
  for (const Exercise& exercise : sheet.exercises) {
    // The first instance's registry is used to read every reference's tree.
    const Instance& first = sheet.instances[exercise.instances.front()];
    const AllowedDatabases allowed = allowedDatabases(sheet, exercise);
    const std::string& model = exercise.references.front().query;
    // Each later reference is decided against the first. Only a DIFFERS decision stops the sheet,
    // with an error that shows the database found; the other kinds pass.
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
      for (Mutant& mutant : mutantsOf(audit.query, first.registry)) {
        MutantAudit result;
        result.mutant = std::move(mutant);
        for (const std::size_t index : exercise.instances) {
          const Instance& instance = sheet.instances[index];
          const Outcome ran = runQuery(result.mutant.query, instance.registry, options.limits);
          // An instance catches a mutant when the mutant's run gives no result, or gives a result
          // that differs from the reference's there.
          if (ran.kind != OutcomeKind::RESULT ||
              resultsDiffer(result.mutant.query, audit.query, instance.registry, exercise.rows,
                            exercise.columns, options.limits)) {
            result.caughtBy.push_back(instance.name);
          }
        }
        // Only a mutant that no instance caught is decided over the allowed databases.
        if (result.caughtBy.empty()) {
          const Decision decision = decide(allowed, result.mutant.query, audit.query, exercise.rows,
                                           exercise.columns, options.decide);
          result.rows = decision.rows;
          // PROVED maps to EQUIVALENT, BOUNDED to EQUIVALENT_UP, and UNDECIDED stays UNDECIDED.
          // Only DIFFERS gives a catching input: the mutant's text, a '#' line, then the tables on
          // which it differs.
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
