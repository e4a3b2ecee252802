/*
 * Groups one exercise's wrong answers by a key of kind, repair edit kinds, shown kind and words,
 * and collects the right answers that a decision bounded or left undecided. mistakeGroupsOf reads
 * each answer's standing and builds its key with keyOf. A map from key to group index keeps the
 * groups in first-met order until the final size sort. For repair groups it tallies each distinct
 * change string, then picks the example member by the top change and by exampleRank, which rests
 * on smallestTablesOf. Members are indices into the answers span.
 */
#include "check/class/mistake_groups.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

#include "check/class/standing.h"

namespace {

// What tells one group from another: its kind and what it is of.
struct GroupKey {
  GroupKind kind = GroupKind::REPAIR;
  std::vector<EditKind> edits;
  std::optional<ShownKind> shown;
  std::string words;

  // std::tie compares field by field, so two answers share a group only when kind, the edit kinds
  // in order, shown kind and words all match.
  bool operator<(const GroupKey& other) const {
    return std::tie(kind, edits, shown, words) <
           std::tie(other.kind, other.edits, other.shown, other.words);
  }
};

// The first instance of answer with verdict, which an answer of that
// verdict has.
const InstanceResult* firstWith(const AnswerResult& answer, Verdict verdict) {
  for (const InstanceResult& result : answer.instances) {
    // Returns the first match in instance order, or nullptr when no instance has that verdict, as
    // for a decided-wrong answer whose instances are all right.
    if (result.verdict == verdict) return &result;
  }
  return nullptr;
}

GroupKey keyOf(const AnswerResult& answer, Standing standing) {
  GroupKey key;
  // result may be nullptr, but only the error, rule and limit branches read it; there a missing
  // instance leaves words empty, so such answers group together.
  const InstanceResult* result = firstWith(answer, answer.verdict);
  switch (standing) {
    case Standing::ERROR:
      key.kind = GroupKind::ERROR;
      if (result != nullptr) key.words = result->errorLine;
      break;
    case Standing::NOT_ALLOWED:
      key.kind = GroupKind::NOT_ALLOWED;
      if (result != nullptr) key.words = result->rule;
      break;
    case Standing::LIMIT:
      key.kind = GroupKind::LIMIT;
      if (result != nullptr) key.words = result->limit;
      break;
    case Standing::DECIDED_WRONG:
    case Standing::WRONG_ON_INSTANCE:
      // A repair takes precedence over shown tables; an answer with neither falls in
      // NOTHING_SHOWN, which carries no words.
      if (answer.mistake && answer.mistake->repair) {
        key.kind = GroupKind::REPAIR;
        key.edits = answer.mistake->repair->kinds;
        key.words = answer.mistake->repair->kind;
      } else if (answer.mistake && answer.mistake->shown) {
        key.kind = GroupKind::SHOWN;
        key.shown = answer.mistake->shown;
        key.words = shownSentence(*key.shown);
      } else {
        key.kind = GroupKind::NOTHING_SHOWN;
      }
      break;
    case Standing::RIGHT:
    // Callers pass only wrong standings, so these keep the default key.
    case Standing::MISSING:
      break;
  }
  return key;
}

// The change an answer's repair makes, "; " between two.
GroupChange changeOf(const Repair& repair) {
  GroupChange change;
  for (const std::string& one : repair.changes) {
    if (!change.change.empty()) change.change += "; ";
    change.change += one;
  }
  // swap is set only for a repair of exactly one swap, which saysOf needs to write "wrote X where
  // Y was meant".
  if (repair.swaps.size() == 1) change.swap = repair.swaps.front();
  return change;
}

// How well an answer stands for its group: fewer rows shown first, then
// the shorter query; no rows shown goes last.
std::pair<std::size_t, std::size_t> exampleRank(const AnswerResult& answer) {
  const Counterexample* smallest = smallestTablesOf(answer);
  // Answers with no tables rank at the largest size_t and lose to any with tables; ties on rows go
  // to the shorter query.
  return {smallest == nullptr ? std::numeric_limits<std::size_t>::max() : smallest->rows,
          answer.query.size()};
}

}  // namespace

const Counterexample* smallestTablesOf(const AnswerResult& answer) {
  const Counterexample* smallest = nullptr;
  const auto consider = [&](const std::optional<Counterexample>& example) {
    // Strict < keeps the first of equal-size tables, instances before the decision; the pointer
    // refers into answer.
    if (example && (smallest == nullptr || example->rows < smallest->rows)) smallest = &*example;
  };
  for (const InstanceResult& result : answer.instances) consider(result.counterexample);
  if (answer.decision) consider(answer.decision->counterexample);
  return smallest;
}

std::vector<MistakeGroup> mistakeGroupsOf(std::span<const AnswerResult* const> answers) {
  std::map<GroupKey, std::size_t> found;  // the key's place in groups
  std::vector<MistakeGroup> groups;
  for (std::size_t student = 0; student < answers.size(); ++student) {
    const AnswerResult* answer = answers[student];
    if (answer == nullptr) continue;
    const Standing standing = standingOf(*answer);
    if (!isWrong(standing)) continue;
    GroupKey key = keyOf(*answer, standing);
    // try_emplace records groups.size() as the new group's index just before the push, so
    // at->second indexes groups whether or not the key is new.
    const auto [at, added] = found.try_emplace(key, groups.size());
    if (added) {
      MistakeGroup group;
      group.kind = key.kind;
      group.edits = key.edits;
      group.shown = key.shown;
      group.words = key.words;
      groups.push_back(std::move(group));
    }
    MistakeGroup& group = groups[at->second];
    group.members.push_back(student);
    if (standing == Standing::DECIDED_WRONG) ++group.decidedWrong;
    if (group.kind == GroupKind::REPAIR) {
      // keyOf makes a REPAIR key only when mistake and repair are both present, and this
      // dereference depends on that.
      GroupChange change = changeOf(*answer->mistake->repair);
      const auto same =
          std::find_if(group.changes.begin(), group.changes.end(),
                       [&](const GroupChange& c) { return c.change == change.change; });
      // Changes merge on their joined string alone, and the first swap seen is kept: three members
      // with "LT -> LTE" and two with another change give counts 3 and 2.
      if (same == group.changes.end()) {
        change.count = 1;
        group.changes.push_back(std::move(change));
      } else {
        ++same->count;
      }
    }
  }
  for (MistakeGroup& group : groups) {
    // Stable, so equal counts keep first-seen order and front is the most-made change.
    std::stable_sort(group.changes.begin(), group.changes.end(),
                     [](const GroupChange& a, const GroupChange& b) { return a.count > b.count; });
    // Outside REPAIR groups changes is empty, so every member stands.
    const auto stands = [&](std::size_t student) {
      return group.changes.empty() ||
             changeOf(*answers[student]->mistake->repair).change == group.changes.front().change;
    };
    // Starts from the first member, who may not make the top change; the loop moves to the first
    // member who does, then to any with a strictly better rank, so ties keep class order.
    group.example = group.members.front();
    for (const std::size_t student : group.members) {
      if (stands(student) && (!stands(group.example) || exampleRank(*answers[student]) <
                                                            exampleRank(*answers[group.example])))
        group.example = student;
    }
  }
  // Largest group first; stable, so groups of equal size stay in first-met order.
  std::stable_sort(groups.begin(), groups.end(), [](const MistakeGroup& a, const MistakeGroup& b) {
    return a.members.size() > b.members.size();
  });
  return groups;
}

std::vector<ApartGroup> apartGroupsOf(std::span<const AnswerResult* const> answers) {
  std::map<std::size_t, ApartGroup> upTo;
  ApartGroup undecided;
  undecided.kind = DecisionKind::UNDECIDED;
  for (std::size_t student = 0; student < answers.size(); ++student) {
    const AnswerResult* answer = answers[student];
    // Only right answers with a decision count, and PROVED and WRONG decisions make no group.
    if (answer == nullptr || answer->verdict != Verdict::RIGHT || !answer->decision) continue;
    switch (answer->decision->kind) {
      case DecisionKind::UP_TO: {
        // std::map keeps the UP_TO groups in ascending rows, the fewest-rows-first order the
        // result needs.
        ApartGroup& group = upTo[answer->decision->rows];
        group.kind = DecisionKind::UP_TO;
        group.rows = answer->decision->rows;
        group.members.push_back(student);
        break;
      }
      case DecisionKind::UNDECIDED:
        undecided.members.push_back(student);
        break;
      case DecisionKind::PROVED:
      case DecisionKind::WRONG:
        break;
    }
  }
  std::vector<ApartGroup> groups;
  groups.reserve(upTo.size() + 1);
  for (auto& [rows, group] : upTo) groups.push_back(std::move(group));
  // The undecided group comes last, and only when it has members.
  if (!undecided.members.empty()) groups.push_back(std::move(undecided));
  return groups;
}

std::string_view groupKindName(GroupKind kind) {
  switch (kind) {
    case GroupKind::REPAIR:
      return "repair";
    case GroupKind::SHOWN:
      return "shown";
    case GroupKind::NOTHING_SHOWN:
      return "nothing-shown";
    case GroupKind::ERROR:
      return "error";
    case GroupKind::NOT_ALLOWED:
      return "not-allowed";
    case GroupKind::LIMIT:
      return "limit";
  }
  return {};
}
