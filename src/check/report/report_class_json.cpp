/*
 * Writes a ClassReport as one JSON object through a JsonWriter. classJson emits the class-wide
 * counts, the totals histogram, each exercise, the missed-together matrix and the students who
 * need help, and hands each exercise to exerciseJson. exerciseJson writes the standings and then
 * each mistake group through groupJson, which ends with the group's example answer (exampleJson)
 * and its students (studentsJson). Students are passed as indices into report.students, and an
 * exercise's answers are indexed the same way, so group.example picks both a name and an answer.
 * groupJson, exerciseJson and classJson open and close their own objects, while studentsJson and
 * exampleJson write keys into the object their caller has open.
 */
#include "check/hints/hints.h"
#include "check/report/report_class.h"
#include "check/report/report_json_parts.h"

namespace {

// Writes "students" as the names of members, each an index into report.students; an empty members
// gives an empty array.
void studentsJson(JsonWriter& json, const ClassReport& report,
                  const std::vector<std::size_t>& members) {
  json.key("students").beginArray();
  for (const std::size_t student : members) json.string(report.students[student]);
  json.endArray();
}

// The first instance result of answer whose verdict is ERROR, or nullptr where there is none;
// exampleJson reports only that first error.
const InstanceResult* firstError(const AnswerResult& answer) {
  for (const InstanceResult& result : answer.instances) {
    if (result.verdict == Verdict::ERROR) return &result;
  }
  return nullptr;
}

// The answer that stands for a group: whose it is, the query, its repair
// and where it changes the query, its error, and its smallest tables.
void exampleJson(JsonWriter& json, const ClassReport& report, const ExerciseClass& exercise,
                 const MistakeGroup& group) {
  // exercise.answers holds pointers, and group.example indexes it and report.students alike, so
  // the student named below is the one whose answer this is.
  const AnswerResult& answer = *exercise.answers[group.example];
  json.key("example").beginObject();
  json.key("student").string(report.students[group.example]);
  json.key("query").string(answer.query);
  // A repair exists only where the answer has a mistake and that mistake carries one; without it
  // both "repair" and "where" are written as null.
  const Repair* repair =
      answer.mistake && answer.mistake->repair ? &*answer.mistake->repair : nullptr;
  json.key("repair");
  if (repair != nullptr) {
    json.beginObject();
    json.key("query").string(repair->query);
    json.key("right").string(decisionKindName(repair->right));
    json.key("rows").number(repair->rows);
    json.endObject();
  } else {
    json.null();
  }
  json.key("where");
  // where can be non-empty only with a repair, so repair is not null inside the branch below; an
  // empty span text writes null rather than an object with empty text.
  const std::string where = repair != nullptr ? spanText(answer.query, repair->place) : "";
  if (!where.empty()) {
    json.beginObject();
    json.key("first").number(repair->place.first);
    json.key("last").number(repair->place.last);
    json.key("text").string(where);
    json.endObject();
  } else {
    json.null();
  }
  json.key("error");
  if (const InstanceResult* error = firstError(answer)) {
    json.beginObject();
    json.key("line").string(error->errorLine);
    json.key("column").number(error->errorColumn);
    json.endObject();
  } else {
    json.null();
  }
  json.key("counterexample");
  // counterexampleJson writes null where smallestTablesOf gives nullptr, so "counterexample" is
  // always present.
  counterexampleJson(json, smallestTablesOf(answer), answer.query);
  json.endObject();
}

void groupJson(JsonWriter& json, const ClassReport& report, const ExerciseClass& exercise,
               const MistakeGroup& group) {
  json.beginObject();
  json.key("kind").string(groupKindName(group.kind));
  json.key("edits").beginArray();
  for (const EditKind kind : group.edits) json.string(editKindName(kind));
  json.endArray();
  // shown is null where the group has no shown kind.
  json.key("shown").stringOrNull(group.shown.has_value(),
                                 group.shown ? shownKindName(*group.shown) : "");
  json.key("words").string(group.words);
  // count is the number of members, the same students listed under "students" at the end.
  json.key("count").number(group.members.size());
  json.key("decidedWrong").number(group.decidedWrong);
  json.key("changes").beginArray();
  for (const GroupChange& change : group.changes) {
    json.beginObject();
    json.key("change").string(change.change);
    // A change without a swap writes null for both from and to.
    json.key("from").stringOrNull(change.swap.has_value(), change.swap ? change.swap->from : "");
    json.key("to").stringOrNull(change.swap.has_value(), change.swap ? change.swap->to : "");
    json.key("count").number(change.count);
    json.endObject();
  }
  json.endArray();
  exampleJson(json, report, exercise, group);
  studentsJson(json, report, group.members);
  json.endObject();
}

void exerciseJson(JsonWriter& json, const ClassReport& report, const ExerciseClass& exercise) {
  json.beginObject();
  json.key("exercise").string(exercise.exercise);
  // answers counts the answers given: every entry of exercise.answers less those standing MISSING,
  // so 30 answers with 4 missing gives 26.
  json.key("answers").number(exercise.answers.size() -
                             exercise.standings[standingIndex(Standing::MISSING)]);
  json.key("standings").beginObject();
  // One key per standing, in kStandings order, each the count stored at that standing's index.
  for (const Standing standing : kStandings)
    json.key(standingName(standing)).number(exercise.standings[standingIndex(standing)]);
  json.endObject();
  json.key("wrong").number(exercise.wrong);
  // says is null where the exercise has nothing to say.
  json.key("says").stringOrNull(!exercise.says.empty(), exercise.says);
  json.key("groups").beginArray();
  for (const MistakeGroup& group : exercise.groups) groupJson(json, report, exercise, group);
  json.endArray();
  json.key("apart").beginArray();
  for (const ApartGroup& group : exercise.apart) {
    json.beginObject();
    json.key("kind").string(decisionKindName(group.kind));
    // rows is given only for an UP_TO kind and is null for every other kind.
    json.key("rows").numberOrNull(group.kind == DecisionKind::UP_TO, group.rows);
    json.key("count").number(group.members.size());
    studentsJson(json, report, group.members);
    json.endObject();
  }
  json.endArray();
  json.endObject();
}

}  // namespace

// Writes the whole class report; report.students gives both the count here and, through indices,
// every name written below.
void classJson(JsonWriter& json, const ClassReport& report) {
  json.beginObject();
  json.key("students").number(report.students.size());
  json.key("pointsPossible").number(report.pointsPossible);
  json.key("histogram").beginArray();
  for (const TotalsBin& bin : report.histogram) {
    json.beginObject();
    json.key("from").number(bin.from);
    json.key("to").number(bin.to);
    json.key("students").number(bin.students);
    json.endObject();
  }
  json.endArray();
  json.key("exercises").beginArray();
  for (const ExerciseClass& exercise : report.exercises) exerciseJson(json, report, exercise);
  json.endArray();
  json.key("missedTogether").beginArray();
  // missedTogether is written as a matrix of counts, one inner array per stored row, in stored
  // order.
  for (const std::vector<std::size_t>& row : report.missedTogether) {
    json.beginArray();
    for (const std::size_t count : row) json.number(count);
    json.endArray();
  }
  json.endArray();
  json.key("needHelp").beginArray();
  // needHelp holds student indices; each one's points come from report.points at the same index,
  // and missed lists every exercise for which missed() holds, in report order.
  for (const std::size_t student : report.needHelp) {
    json.beginObject();
    json.key("student").string(report.students[student]);
    json.key("points").number(report.points[student]);
    json.key("missed").beginArray();
    for (const ExerciseClass& exercise : report.exercises) {
      if (missed(exercise, student)) json.string(exercise.exercise);
    }
    json.endArray();
    json.endObject();
  }
  json.endArray();
  json.endObject();
}
