#include "check/hints/hints.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "check/hints/repair.h"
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

// The row lines of a printed result: its lines after the schema line,
// the empty line that ends it dropped.
std::vector<std::string_view> printedRows(std::string_view printed) {
  std::vector<std::string_view> rows;
  std::size_t at = printed.find('\n');
  while (at != std::string_view::npos && at + 1 < printed.size()) {
    const std::size_t end = printed.find('\n', at + 1);
    const std::string_view line =
        printed.substr(at + 1, (end == std::string_view::npos ? printed.size() : end) - at - 1);
    if (!line.empty()) rows.push_back(line);
    at = end;
  }
  return rows;
}

// What the decision's database shows: the rows each result has that the
// other lacks, counted as the exercise counts rows.
void showDecided(const Counterexample& example, RowPolicy policy, Shown& shown) {
  std::vector<std::string_view> answer = printedRows(example.answerResult);
  std::vector<std::string_view> reference = printedRows(example.referenceResult);
  const bool sameList = answer == reference;
  std::sort(answer.begin(), answer.end());
  std::sort(reference.begin(), reference.end());
  if (policy == RowPolicy::SET) {
    answer.erase(std::unique(answer.begin(), answer.end()), answer.end());
    reference.erase(std::unique(reference.begin(), reference.end()), reference.end());
  }
  shown.excess = shown.excess ||
                 !std::includes(reference.begin(), reference.end(), answer.begin(), answer.end());
  shown.missing = shown.missing ||
                  !std::includes(answer.begin(), answer.end(), reference.begin(), reference.end());
  shown.order = shown.order || (policy == RowPolicy::LIST && !sameList && answer == reference);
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

// What each kind shows, in a student's words, and its name in reports;
// in ShownKind's order.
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

constexpr bool inKindOrder() {
  for (std::size_t i = 0; i < kShown.size(); ++i) {
    if (static_cast<std::size_t>(kShown[i].kind) != i) return false;
  }
  return static_cast<std::size_t>(ShownKind::ORDER) + 1 == kShown.size();
}
static_assert(inKindOrder(), "kShown holds every ShownKind, in its order");

const ShownEntry& shownEntry(ShownKind kind) { return kShown[static_cast<std::size_t>(kind)]; }

}  // namespace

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

std::string spanText(std::string_view query, TextSpan span) {
  const std::string_view line = withoutByteOrderMark(query);
  if (span.empty() || span.last < span.first || span.first > line.size()) return {};
  return std::string(line.substr(span.first - 1, span.last - span.first + 1));
}

std::optional<Hint> hintOf(const Sheet& sheet, const Exercise& exercise, const WrongAnswer& answer,
                           const DecideOptions& decide) {
  if (exercise.hints <= 0 || exercise.instances.empty()) return std::nullopt;
  if (answer.verdict != Verdict::WRONG_RESULT && answer.verdict != Verdict::WRONG_SCHEMA)
    return std::nullopt;
  Hint hint;
  hint.levels = std::min(exercise.hints, kHintLevels);
  std::optional<Repair> repair;
  const Instance& first = sheet.instances[exercise.instances.front()];
  const std::optional<QueryNode> tree = answer.query.size() <= kRepairedQueryBytes
                                            ? readQueryTree(answer.query, first.registry)
                                            : std::nullopt;
  if (tree) {
    RepairOptions options;
    options.decide = decide;
    // The instances that showed it wrong guide the search.
    for (std::size_t k = 0; k < answer.instances.size() && k < exercise.instances.size(); ++k) {
      const Verdict verdict = answer.instances[k].verdict;
      if (verdict == Verdict::WRONG_RESULT || verdict == Verdict::WRONG_SCHEMA)
        options.witnesses.push_back(&sheet.instances[exercise.instances[k]].registry);
    }
    repair = repairOf(allowedDatabases(sheet, exercise), *tree, answer.query,
                      exercise.references.front().query, exercise.rows, exercise.columns, options);
  }
  if (repair) {
    hint.repairKinds = repair->kinds;
  } else {
    hint.shown = shownKind(shownOf(exercise, answer));
  }
  if (repair) {
    HintPlace where{repair->place, spanText(answer.query, repair->place)};
    if (!where.text.empty()) hint.where = std::move(where);
  }
  if (hint.levels >= 2) {
    std::string kind =
        repair ? repair->kind : std::string(hint.shown ? shownEntry(*hint.shown).sentence : "");
    if (!kind.empty()) hint.kind = std::move(kind);
  }
  if (hint.levels >= 3 && repair) {
    hint.repair = HintRepair{repair->query, repair->right, repair->rows};
  }
  return hint;
}
