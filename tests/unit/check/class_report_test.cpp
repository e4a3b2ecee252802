// The class report's grouping: on classes of random answers, every wrong
// answer lands in exactly one group, the groups' counts add up to the
// exercise's wrong answers (counted here from the verdicts alone), each
// group's members share its kind and no two groups share one; the kinds
// come from the repair whatever hints the sheet gives, and grading for the
// class report leaves every student's report as it was.
#include "check/class/class_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "check/grade/checker.h"
#include "check/sheet/sheet.h"
#include "random_queries.h"

namespace {

const char* const kPairSheet = R"(=== sheet Pairs
--- hints 1
=== instance seen visible
A(a int, b int)
0, 1
1, 2
2, 2
3, 0

B(b int, c int)
1, 0
2, 3

=== instance kept hidden
A(a int, b int)
3, 3
2, 1
0, 0

B(b int, c int)
3, 1
0, 2
0, 3

=== exercise above
--- reference PROJECT(SELECT(A, GT(a, 1)), b)
=== exercise apart
--- reference MINUS(PROJECT(A, b), PROJECT(B, b))
--- forbid UNION
--- hints none
)";

// The class's students' results: their names and their answers.
struct Class {
  std::vector<std::string> names;
  std::vector<std::vector<AnswerResult>> results;

  std::vector<ClassSubmission> submissions() const {
    std::vector<ClassSubmission> made;
    for (std::size_t s = 0; s < names.size(); ++s) made.push_back({names[s], results[s]});
    return made;
  }
};

// A random answer: a random query, now and then broken (an error), or no
// answer at all, or one its file holds with a fault.
AnswerResult randomAnswer(RandomQueries& random, const Sheet& sheet, const Exercise& exercise,
                          const CheckOptions& options) {
  switch (random.below(10)) {
    case 0:
      return missingAnswer(sheet, exercise, options);
    case 1:
      return faultyAnswer(
          sheet, exercise, "PROJECT(A, b)",
          std::string("c.answers:") + std::to_string(random.below(3) + 1) + ": a fault", options);
    case 2: {
      std::string query = random.pairQuery();
      query.erase(random.below(query.size()), 1);
      return checkAnswer(sheet, exercise, query, options);
    }
    case 3:
      return checkAnswer(sheet, exercise, exercise.references.front().query, options);
    default:
      return checkAnswer(sheet, exercise, random.pairQuery(), options);
  }
}

// What tells one group from another, read off a member's answer as the
// grouping is documented: the verdict, and the repair's kinds and words,
// what the tables showed, or the first failing instance's line, rule or
// limit.
std::tuple<int, std::vector<EditKind>, int, std::string> kindOf(const AnswerResult& answer) {
  const auto line = [&](Verdict verdict) -> std::string {
    for (const InstanceResult& r : answer.instances) {
      if (r.verdict != verdict) continue;
      if (verdict == Verdict::ERROR) return r.errorLine;
      if (verdict == Verdict::NOT_ALLOWED) return r.rule;
      return r.limit;
    }
    return "";
  };
  switch (answer.verdict) {
    case Verdict::ERROR:
    case Verdict::NOT_ALLOWED:
    case Verdict::LIMIT:
      return {static_cast<int>(answer.verdict), {}, -1, line(answer.verdict)};
    case Verdict::RIGHT:
    case Verdict::WRONG_RESULT:
    case Verdict::WRONG_SCHEMA:
    case Verdict::MISSING:
      break;
  }
  if (answer.mistake && answer.mistake->repair)
    return {-1, answer.mistake->repair->kinds, -1, answer.mistake->repair->kind};
  if (answer.mistake && answer.mistake->shown)
    return {-2, {}, static_cast<int>(*answer.mistake->shown), ""};
  return {-3, {}, -1, ""};
}

TEST(ClassReport, EveryWrongAnswerLandsInExactlyOneGroupOfItsOwnKind) {
  const Sheet sheet = readSheet(kPairSheet, "pairs.sheet");
  CheckOptions options;
  options.mistakes = true;
  std::size_t groupsSeen = 0;
  std::size_t wrongSeen = 0;
  for (const std::uint64_t seed : {1, 2, 3}) {
    RandomQueries random(seed);
    Class made;
    for (int student = 0; student < 40; ++student) {
      made.names.push_back(std::string("s") + std::to_string(seed) + std::string("-") +
                           std::to_string(student));
      made.results.emplace_back();
      for (const Exercise& exercise : sheet.exercises)
        made.results.back().push_back(randomAnswer(random, sheet, exercise, options));
    }
    const std::vector<ClassSubmission> submissions = made.submissions();
    const ClassReport report = classReportOf(sheet, submissions);
    ASSERT_EQ(report.exercises.size(), sheet.exercises.size());
    for (std::size_t e = 0; e < report.exercises.size(); ++e) {
      const ExerciseClass& exercise = report.exercises[e];
      std::vector<int> groupsOf(made.names.size(), 0);
      std::size_t counted = 0;
      std::set<std::tuple<int, std::vector<EditKind>, int, std::string>> kinds;
      for (const MistakeGroup& group : exercise.groups) {
        ASSERT_FALSE(group.members.empty());
        counted += group.members.size();
        const auto kind = kindOf(made.results[group.members.front()][e]);
        EXPECT_TRUE(kinds.insert(kind).second) << "two groups of one kind: " << group.words;
        EXPECT_NE(std::find(group.members.begin(), group.members.end(), group.example),
                  group.members.end());
        std::size_t decided = 0;
        for (const std::size_t student : group.members) {
          const AnswerResult& answer = made.results[student][e];
          decided +=
              answer.verdict == Verdict::WRONG_RESULT &&
              std::all_of(answer.instances.begin(), answer.instances.end(),
                          [](const InstanceResult& r) { return r.verdict == Verdict::RIGHT; });
          ++groupsOf[student];
          EXPECT_EQ(kindOf(made.results[student][e]), kind)
              << made.results[student][e].query << " in the group of " << group.words;
        }
        EXPECT_EQ(group.decidedWrong, decided) << group.words;
      }
      for (std::size_t i = 1; i < exercise.groups.size(); ++i)
        EXPECT_GE(exercise.groups[i - 1].members.size(), exercise.groups[i].members.size());
      std::size_t wrong = 0;
      for (std::size_t student = 0; student < made.names.size(); ++student) {
        const Verdict verdict = made.results[student][e].verdict;
        const bool isWrongAnswer = verdict != Verdict::RIGHT && verdict != Verdict::MISSING;
        wrong += isWrongAnswer;
        EXPECT_EQ(groupsOf[student], isWrongAnswer ? 1 : 0)
            << made.results[student][e].query << " (" << verdictName(verdict) << ")";
      }
      EXPECT_EQ(counted, wrong);
      EXPECT_EQ(exercise.wrong, wrong);
      std::size_t standings = 0;
      for (const std::size_t n : exercise.standings) standings += n;
      EXPECT_EQ(standings, made.names.size());
      for (const ApartGroup& apart : exercise.apart) {
        for (const std::size_t student : apart.members)
          EXPECT_EQ(made.results[student][e].verdict, Verdict::RIGHT);
      }
      groupsSeen += exercise.groups.size();
      wrongSeen += wrong;
    }
  }
  // The random classes are worth something only if they hold many wrong
  // answers of several kinds.
  EXPECT_GT(wrongSeen, 100U);
  EXPECT_GT(groupsSeen, 20U);
}

const char* const kAgeSheet = R"(=== sheet Ages
=== instance people visible
P(name char(8), age int)
'Ann', 30
'Bob', 39
'Cid', 45

=== exercise young
--- reference PROJECT(SELECT(P, LT(age, 40)), name)
--- hints none
)";

// The sheet gives no hints; the class report's groups still come from the
// repair, whose swap says what was written and what was meant.
TEST(ClassReport, GroupsComeFromTheRepairWhateverHintsTheSheetGives) {
  const Sheet sheet = readSheet(kAgeSheet, "ages.sheet");
  CheckOptions options;
  options.mistakes = true;
  Class made;
  const std::vector<std::string> answers = {
      "PROJECT(SELECT(P, LT(age, 39)), name)", "PROJECT(SELECT(P, LT(age, 39)), name)",
      "PROJECT(SELECT(P, GTE(age, 40)), name)", "PROJECT(SELECT(P, LT(age, 40)), name)",
      "PROJECT(SELECT(P, LT(age, 39)), name)"};
  for (const std::string& answer : answers) {
    made.names.push_back(std::string("student ") + std::to_string(made.names.size()));
    made.results.push_back({checkAnswer(sheet, sheet.exercises[0], answer, options)});
    EXPECT_FALSE(made.results.back().front().hint) << "the sheet gives no hint: " << answer;
  }
  const std::vector<ClassSubmission> submissions = made.submissions();
  const ClassReport report = classReportOf(sheet, submissions);
  ASSERT_EQ(report.exercises.size(), 1U);
  const ExerciseClass& exercise = report.exercises[0];
  ASSERT_EQ(exercise.groups.size(), 2U);
  const MistakeGroup& boundary = exercise.groups[0];
  EXPECT_EQ(boundary.kind, GroupKind::REPAIR);
  EXPECT_EQ(boundary.edits, std::vector<EditKind>{EditKind::BOUNDARY});
  EXPECT_EQ(boundary.members, (std::vector<std::size_t>{0, 1, 4}));
  ASSERT_FALSE(boundary.changes.empty());
  const GroupChange& change = boundary.changes.front();
  EXPECT_EQ(change.count, 3U);
  ASSERT_TRUE(change.swap);
  EXPECT_EQ(swapChange(*change.swap), change.change);
  EXPECT_EQ(exercise.says, "3 of 5 wrote " + change.swap->from + " where " + change.swap->to +
                               " was meant (a comparison's boundary)");
  EXPECT_EQ(exercise.groups[1].edits, std::vector<EditKind>{EditKind::COMPARISON});
  EXPECT_EQ(exercise.standings[standingIndex(Standing::RIGHT)], 1U);
}

// An answer right on every instance that the decision shows wrong stands
// apart from one an instance refutes.
TEST(ClassReport, TheDecisionsWrongAnswersStandApart) {
  const Sheet sheet = readSheet(kAgeSheet, "ages.sheet");
  CheckOptions options;
  options.mistakes = true;
  // No one of the instance is 40: the instance accepts the first.
  const AnswerResult decided =
      checkAnswer(sheet, sheet.exercises[0], "PROJECT(SELECT(P, LT(age, 41)), name)", options);
  const AnswerResult refuted =
      checkAnswer(sheet, sheet.exercises[0], "PROJECT(SELECT(P, LT(age, 35)), name)", options);
  EXPECT_EQ(standingOf(decided), Standing::DECIDED_WRONG);
  EXPECT_EQ(standingOf(refuted), Standing::WRONG_ON_INSTANCE);
  EXPECT_EQ(standingOf(missingAnswer(sheet, sheet.exercises[0], options)), Standing::MISSING);
}

}  // namespace
