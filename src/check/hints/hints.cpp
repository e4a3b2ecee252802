#include "check/hints/hints.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "check/compare/compare.h"
#include "check/hints/repair.h"
#include "check/hints/step_words.h"
#include "check/run/run.h"
#include "model/relation.h"
#include "model/table.h"
#include "ops/read_tree.h"
#include "text/byte_order_mark.h"

namespace {

// What the smallest tables showed of a wrong answer, where no repair says
// what kind of mistake it is.
struct Shown {
  bool excess = false;   // the answer gives rows the reference does not
  bool missing = false;  // the reference gives rows the answer does not
  bool order = false;    // the same rows in another order
  bool columns = false;  // other columns
};

// What the decision's database shows: the rows each result has that the
// other lacks, counted as the exercise counts rows.
void showDecided(const Counterexample& example, RowPolicy policy, Shown& shown) {
  InstanceResult compared;
  compareRows(Relation(example.answerResult), Relation(example.referenceResult), policy, compared);
  shown.excess = shown.excess || !compared.excess.empty();
  shown.missing = shown.missing || !compared.missing.empty();
  shown.order =
      shown.order || (compared.order && compared.excess.empty() && compared.missing.empty());
}

Shown shownOf(const Exercise& exercise, const WrongAnswer& answer) {
  Shown shown;
  for (const InstanceResult& result : answer.instances) {
    if (result.verdict == Verdict::WRONG_SCHEMA) shown.columns = true;
    if (result.verdict != Verdict::WRONG_RESULT) continue;
    shown.excess = shown.excess || !result.excess.empty();
    shown.missing = shown.missing || !result.missing.empty();
    shown.order = shown.order || (result.order && result.excess.empty() && result.missing.empty());
  }
  if (answer.decided != nullptr) showDecided(*answer.decided, exercise.rows, shown);
  return shown;
}

// The kind of mistake, from what was shown; nothing where nothing was.
std::optional<ShownKind> shownKind(const Shown& shown) {
  if (shown.columns) return ShownKind::COLUMNS;
  if (shown.excess && shown.missing) return ShownKind::EXTRA_AND_MISSING;
  if (shown.excess) return ShownKind::EXTRA;
  if (shown.missing) return ShownKind::MISSING;
  if (shown.order) return ShownKind::ORDER;
  return std::nullopt;
}

// What each kind shows, in a student's words, and its name in reports.
struct ShownEntry {
  ShownKind kind;
  std::string_view name;
  std::string_view sentence;
};
constexpr std::array<ShownEntry, 5> kShown = {{
    {ShownKind::COLUMNS, "other-columns", "the answer's columns are not the ones asked for"},
    {ShownKind::EXTRA_AND_MISSING, "rows-extra-and-missing",
     "the answer gives rows it should not, and lacks rows it should give"},
    {ShownKind::EXTRA, "rows-extra", "the answer gives rows it should not"},
    {ShownKind::MISSING, "rows-missing", "the answer lacks rows it should give"},
    {ShownKind::ORDER, "rows-order", "the answer's rows are right, in another order"},
}};

static_assert(everyKindListed(kShown, ShownKind::ORDER,
                              [](const ShownEntry& entry) { return entry.kind; }),
              "every shown kind has its entry in kShown");

// The entry of kind (every kind has one, checked above).
const ShownEntry& shownEntry(ShownKind kind) {
  for (const ShownEntry& entry : kShown) {
    if (entry.kind == kind) return entry;
  }
  return kShown.back();
}

// The PROJECT or RENAME that gives the answer its columns, where one does:
// below the SELECTs, UNIONs and MINUSes at the top, which keep their first
// operand's columns.
const QueryNode* columnsGiven(const QueryNode& tree) {
  const QueryNode* node = &tree;
  while ((node->form == OperatorKind::SELECT || node->form == OperatorKind::UNION ||
          node->form == OperatorKind::MINUS) &&
         !node->operands.empty()) {
    node = &node->operands.front();
  }
  const bool names = node->form == OperatorKind::PROJECT || node->form == OperatorKind::RENAME;
  return names && !node->names.empty() && !node->names.front().span.empty() &&
                 !node->names.back().span.empty()
             ? node
             : nullptr;
}

// The columns by name ("sid, sname"), each with its type where the names
// alone do not tell two lists apart.
std::string columnsText(const Schema& schema, bool types) {
  std::string text;
  for (const Attribute& attribute : schema) {
    text += (text.empty() ? "" : ", ") + attribute.name();
    if (types) text += attribute.isChar() ? " (a text)" : " (a number)";
  }
  return text;
}

// The columns the answer gives and those asked for, in a sentence.
std::string columnsSentence(const Schema& answer, const Schema& reference) {
  const bool sameNames =
      std::equal(answer.begin(), answer.end(), reference.begin(), reference.end(),
                 [](const Attribute& a, const Attribute& b) { return a.name() == b.name(); });
  return std::string(shownSentence(ShownKind::COLUMNS)) + ": it gives " +
         columnsText(answer, sameNames) + ", and the columns asked for are " +
         columnsText(reference, sameNames);
}

// The tables of a counterexample, by name.
TableRegistry tablesOf(const Counterexample& example) {
  TableRegistry tables;
  for (const Table& table : example.tables) tables.registerTable(table);
  return tables;
}

// The counterexample of the fewest rows the answer shows, the instances'
// first, then the decision's; and the instance's name (empty for the
// decision's).
std::pair<const Counterexample*, std::string> smallestShown(const WrongAnswer& answer) {
  std::pair<const Counterexample*, std::string> smallest{nullptr, ""};
  for (const InstanceResult& result : answer.instances) {
    const Counterexample* example = result.counterexample ? &*result.counterexample : nullptr;
    if (example != nullptr && (smallest.first == nullptr || example->rows < smallest.first->rows))
      smallest = {example, result.instance};
  }
  if (answer.decided != nullptr &&
      (smallest.first == nullptr || answer.decided->rows < smallest.first->rows))
    smallest = {answer.decided, ""};
  return smallest;
}

}  // namespace

std::string_view shownSentence(ShownKind kind) { return shownEntry(kind).sentence; }

std::string_view shownKindName(ShownKind kind) { return shownEntry(kind).name; }

std::vector<std::string_view> kindNames(const Hint& hint) {
  std::vector<std::string_view> names;
  for (const EditKind kind : hint.repairKinds) names.push_back(editKindName(kind));
  if (hint.shown) names.push_back(shownEntry(*hint.shown).name);
  return names;
}

std::vector<std::string_view> hintKindNames() {
  std::vector<std::string_view> names = editKindNames();
  for (const ShownEntry& entry : kShown) names.push_back(entry.name);
  return names;
}

std::optional<StepFound> stepOf(const Exercise& exercise, const WrongAnswer& answer) {
  const auto [example, instance] = smallestShown(answer);
  if (example == nullptr) return std::nullopt;
  const TableRegistry tables = tablesOf(*example);
  const std::optional<QueryNode> tree = readQueryTree(answer.query, tables);
  const std::optional<QueryNode> reference =
      readQueryTree(exercise.references[answer.reference].query, tables);
  if (!tree || !reference) return std::nullopt;
  const std::optional<WrongStep> step =
      wrongStepOf(*tree, *reference, tables, exercise.columns, Limits{});
  if (!step) return std::nullopt;
  HintStep found{step->kind, step->span, step->place, printedRow(step->row), instance};
  return StepFound{std::move(found), stepSentence(*step, answer.query)};
}

std::optional<Mistake> mistakeOf(const PreparedExercise& exercise, const WrongAnswer& answer,
                                 const DecideOptions* decide) {
  const Exercise& sheetExercise = exercise.exercise();
  if (sheetExercise.instances.empty()) return std::nullopt;
  if (answer.verdict != Verdict::WRONG_RESULT && answer.verdict != Verdict::WRONG_SCHEMA)
    return std::nullopt;
  Mistake mistake;
  const TreeQuery* reference = exercise.reference(answer.reference);
  if (decide != nullptr && answer.tree != nullptr && answer.decision != nullptr &&
      reference != nullptr && answer.query.size() <= kRepairedQueryBytes) {
    RepairOptions options;
    options.decide = *decide;
    // The instance the student sees, and those that showed the answer
    // wrong, guide the search.
    std::vector<bool> wrong;
    for (const InstanceResult& result : answer.instances) {
      wrong.push_back(result.verdict == Verdict::WRONG_RESULT ||
                      result.verdict == Verdict::WRONG_SCHEMA);
    }
    options.witnesses = repairWitnesses(exercise, answer.reference, wrong);
    const AllowedDatabases& allowed = exercise.allowed();
    mistake.repair = repairOf(allowed, *answer.tree, answer.query, *answer.decision, *reference,
                              sheetExercise.rows, sheetExercise.columns, options);
  }
  if (!mistake.repair) mistake.shown = shownKind(shownOf(sheetExercise, answer));
  return mistake;
}

std::optional<Hint> hintOf(const PreparedExercise& exercise, const WrongAnswer& answer,
                           const Mistake& mistake) {
  const Exercise& sheetExercise = exercise.exercise();
  if (sheetExercise.hints <= 0) return std::nullopt;
  Hint hint;
  hint.levels = std::min(sheetExercise.hints, kHintLevels);
  const std::optional<Repair>& repair = mistake.repair;
  const TreeQuery* reference = exercise.reference(answer.reference);
  if (repair) {
    hint.repairKinds = repair->kinds;
  } else {
    hint.shown = mistake.shown;
  }
  std::string stepWords;
  if (answer.tree != nullptr && answer.query.size() <= kRepairedQueryBytes) {
    if (std::optional<StepFound> step = stepOf(sheetExercise, answer)) {
      hint.step = std::move(step->step);
      stepWords = std::move(step->sentence);
    }
  }
  // The repair's place, unless it is the whole query (a change of every
  // part: the step says more), else the step's; for other columns where
  // neither is found, the list of the PROJECT or RENAME that gives them.
  const bool whole = repair && spanText(answer.query, repair->place).size() >=
                                   withoutByteOrderMark(answer.query).size();
  std::optional<TextSpan> place = repair && !(whole && hint.step) ? std::optional(repair->place)
                                  : hint.step                     ? std::optional(hint.step->place)
                                                                  : std::nullopt;
  std::string kind = repair      ? repair->kind
                     : hint.step ? std::string()
                                 : std::string(hint.shown ? shownSentence(*hint.shown) : "");
  if (!repair && !hint.step && hint.shown == ShownKind::COLUMNS && answer.tree != nullptr) {
    const QueryNode* given = columnsGiven(answer.tree->tree());
    if (given != nullptr)
      place = TextSpan{given->names.front().span.first, given->names.back().span.last};
    if (reference != nullptr)
      kind = columnsSentence(answer.tree->resultSchema(), reference->resultSchema());
  }
  if (place) {
    HintPlace where{*place, spanText(answer.query, *place)};
    if (!where.text.empty()) hint.where = std::move(where);
  }
  if (hint.levels >= 2) {
    if (!stepWords.empty()) kind += (kind.empty() ? "" : "; ") + stepWords;
    if (!kind.empty()) hint.kind = std::move(kind);
  }
  if (hint.levels >= 3 && repair) {
    hint.repair = HintRepair{repair->query, repair->right, repair->rows};
  }
  return hint;
}

std::optional<Hint> hintOf(const PreparedExercise& exercise, const WrongAnswer& answer,
                           const DecideOptions& decide) {
  if (exercise.exercise().hints <= 0) return std::nullopt;
  const std::optional<Mistake> mistake = mistakeOf(exercise, answer, &decide);
  return mistake ? hintOf(exercise, answer, *mistake) : std::nullopt;
}
