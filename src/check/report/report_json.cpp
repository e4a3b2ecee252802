/*
 * Writes checking results as JSON in two shapes: jsonReport emits the whole batch (the sheet, each
 * submission with its answers and instances, per-exercise totals and an optional class report),
 * and gradescopeReport emits one submission as Gradescope's results.json, with tests for the
 * instances, the decision, the hint levels and the staff notes. Both take their words from
 * report_details (verdictDetails, decisionTest, hintTexts, counterexample headings), so JSON
 * readers and the text reports say the same things. Whether an instance's rows are shown is worked
 * out per instance through instanceOf and rowsShown and passed down, so its missing, excess and
 * order rows and its counterexample appear only where shown. gradescopeRefusal and
 * verdictTableJson each build a document of their own.
 */
#include <optional>
#include <utility>

#include "check/hints/step_words.h"
#include "check/report/report.h"
#include "check/report/report_class.h"
#include "check/report/report_details.h"
#include "check/report/report_json_parts.h"
#include "check/report/shown_text.h"
#include "check/run/run.h"
#include "io/json_writer.h"

namespace {

// A list that is not shown still writes its key as an empty array, so readers see the same keys
// either way.
void rows(JsonWriter& json, const char* name, const std::vector<RowDifference>& list, bool shown) {
  json.key(name).beginArray();
  for (std::size_t i = 0; shown && i < list.size(); ++i) {
    json.beginObject();
    json.key("row").string(list[i].text);
    json.key("count").number(list[i].count);
    json.endObject();
  }
  json.endArray();
}

void lines(JsonWriter& json, const char* name, const std::vector<std::string>& list) {
  json.key(name).beginArray();
  for (const std::string& line : list) json.string(line);
  json.endArray();
}

// Every key is written for every verdict, null where it does not apply, so each instance object
// has the same shape.
void instanceJson(JsonWriter& json, const InstanceResult& r, bool shown, std::string_view query) {
  json.beginObject();
  json.key("instance").string(r.instance);
  json.key("visible").boolean(r.visible);
  json.key("verdict").string(verdictName(r.verdict));
  json.key("points").number(r.points);
  json.key("pointsPossible").number(r.pointsPossible);
  // Only verdicts that compared results carry schemas; row counts also need rowsCounted.
  const bool compared = r.verdict == Verdict::RIGHT || r.verdict == Verdict::WRONG_RESULT ||
                        r.verdict == Verdict::WRONG_SCHEMA;
  const bool counted = compared && r.rowsCounted;
  json.key("answerRows").numberOrNull(counted, r.answerRows);
  json.key("referenceRows").numberOrNull(counted, r.referenceRows);
  json.key("answerSchema").stringOrNull(compared, r.answerSchema);
  json.key("referenceSchema").stringOrNull(compared, r.referenceSchema);
  rows(json, "missing", r.missing, shown);
  rows(json, "excess", r.excess, shown);
  json.key("order");
  if (r.order) {
    json.beginObject();
    json.key("position").number(r.order->position);
    // An order row is null where rows are hidden or that side has no row at the position.
    json.key("answerRow").stringOrNull(shown && r.order->answerHasRow, r.order->answerRow);
    json.key("referenceRow").stringOrNull(shown && r.order->referenceHasRow, r.order->referenceRow);
    json.endObject();
  } else {
    json.null();
  }
  json.key("error");
  if (r.verdict == Verdict::ERROR) {
    json.beginObject();
    json.key("line").string(r.errorLine);
    json.key("column").number(r.errorColumn);
    json.endObject();
  } else {
    json.null();
  }
  json.key("rule").stringOrNull(r.verdict == Verdict::NOT_ALLOWED, r.rule);
  json.key("limit").stringOrNull(r.verdict == Verdict::LIMIT, r.limit);
  json.key("counterexample");
  // The counterexample is null where rows are hidden, through shownCounterexample.
  counterexampleJson(json, shownCounterexample(r, shown), query);
  lines(json, "details", verdictDetails(r, shown));
  json.endObject();
}

// The decision of an answer: {"kind","rows","counterexample"}, or null;
// its words are its test's (decisionTestJson).
void decisionJson(JsonWriter& json, const std::optional<AnswerDecision>& decision,
                  std::string_view query) {
  json.key("decision");
  if (!decision) {
    json.null();
    return;
  }
  json.beginObject();
  json.key("kind").string(decisionKindName(decision->kind));
  // rows is given only for the UP_TO and WRONG kinds.
  json.key("rows").numberOrNull(
      decision->kind == DecisionKind::UP_TO || decision->kind == DecisionKind::WRONG,
      decision->rows);
  json.key("counterexample");
  counterexampleJson(json, decision->counterexample ? &*decision->counterexample : nullptr, query);
  json.endObject();
}

// The decision's test, where the decision is on: {"name","verdict",
// "earned","details"}, its words as the other reports say them; null where
// the decision is off.
void decisionTestJson(JsonWriter& json, const AnswerResult& answer, std::size_t references) {
  json.key("decisionTest");
  // This keys on decisionPoints, not on decision, so an answer with decision points but no
  // decision still gets a "not tried" test.
  if (!answer.decisionPoints) {
    json.null();
    return;
  }
  const DecisionTest test = decisionTest(answer, references);
  json.beginObject();
  json.key("name").string(kDecisionTestName);
  json.key("verdict").string(test.verdict);
  json.key("earned").boolean(test.earned);
  lines(json, "details", test.details);
  json.endObject();
}

// An answer's hints: {"levels","where":{"first","last","text"},"kind",
// "kinds","repair":{"query","right","rows","says","means"},"step":{"kind",
// "first","last","row","missing","instance"},"texts":[{"name","says"}]},
// each level past those given null (kinds empty), and the step where none
// was found; null where the answer has none. The repair's says and means
// are its kind of right's words (verdict.h) for its rows.
void hintJson(JsonWriter& json, const std::optional<Hint>& hint) {
  json.key("hints");
  if (!hint) {
    json.null();
    return;
  }
  json.beginObject();
  json.key("levels").number(hint->levels);
  json.key("where");
  if (hint->where) {
    json.beginObject();
    json.key("first").number(hint->where->span.first);
    json.key("last").number(hint->where->span.last);
    json.key("text").string(hint->where->text);
    json.endObject();
  } else {
    json.null();
  }
  json.key("kind").stringOrNull(hint->kind.has_value(), hint->kind.value_or(""));
  json.key("kinds").beginArray();
  // Kind names are listed only where level 2 was given; otherwise kinds is an empty array.
  if (hint->levels >= 2) {
    for (const std::string_view name : kindNames(*hint)) json.string(name);
  }
  json.endArray();
  json.key("repair");
  if (hint->repair) {
    json.beginObject();
    json.key("query").string(hint->repair->query);
    json.key("right").string(decisionKindName(hint->repair->right));
    json.key("rows").number(hint->repair->rows);
    // says and means are the same words the text reports use for this kind and row count.
    const DecisionKindWords words = decisionKindWords(hint->repair->right, hint->repair->rows);
    json.key("says").string(words.says);
    json.key("means").string(words.means);
    json.endObject();
  } else {
    json.null();
  }
  json.key("step");
  if (hint->step) {
    json.beginObject();
    json.key("kind").string(stepKindName(hint->step->kind));
    json.key("first").number(hint->step->span.first);
    json.key("last").number(hint->step->span.last);
    json.key("row").string(hint->step->row);
    // missing tells whether the step's kind explains a missing row rather than an excess one, by
    // explainsMissingRow.
    json.key("missing").boolean(explainsMissingRow(hint->step->kind));
    // instance is null where the step names none.
    json.key("instance").stringOrNull(!hint->step->instance.empty(), hint->step->instance);
    json.endObject();
  } else {
    json.null();
  }
  json.key("texts").beginArray();
  for (const HintText& text : hintTexts(*hint)) {
    json.beginObject();
    json.key("name").string(text.name);
    json.key("says").string(text.says);
    json.endObject();
  }
  json.endArray();
  json.endObject();
}

void sheetJson(JsonWriter& json, const Sheet& sheet) {
  json.key("sheet").beginObject();
  json.key("path").string(sheet.path);
  json.key("title").string(sheet.title);
  json.endObject();
}

void answerJson(JsonWriter& json, const Sheet& sheet, const AnswerResult& answer) {
  json.beginObject();
  json.key("exercise").string(answer.exercise);
  // The query is null for a missing answer.
  json.key("query").stringOrNull(answer.verdict != Verdict::MISSING, answer.query);
  json.key("verdict").string(verdictName(answer.verdict));
  json.key("points").number(answer.points);
  json.key("pointsPossible").number(answer.pointsPossible);
  json.key("instances").beginArray();
  // An exercise the sheet lacks gives null instances, so rowsShown then shows only visible
  // results' rows.
  const Exercise* exercise = sheet.findExercise(answer.exercise);
  for (const InstanceResult& r : answer.instances) {
    const Instance* instance = exercise == nullptr ? nullptr : instanceOf(sheet, *exercise, r);
    instanceJson(json, r, rowsShown(instance, r), answer.query);
  }
  json.endArray();
  decisionJson(json, answer.decision, answer.query);
  const bool decides = answer.decisionPoints.has_value();
  // Both decision point keys are null where the answer has no decision points.
  json.key("decisionPoints").numberOrNull(decides, decides ? answer.decisionPoints->points : 0);
  json.key("decisionPointsPossible")
      .numberOrNull(decides, decides ? answer.decisionPoints->pointsPossible : 0);
  // An unknown exercise counts as having one reference, so decisionTest names no reference.
  decisionTestJson(json, answer, exercise == nullptr ? 1 : exercise->references.size());
  hintJson(json, answer.hint);
  json.key("reference")
      .numberOrNull(answer.reference.has_value(), answer.reference.value_or(0) + 1);
  json.key("staffNotes").beginArray();
  for (const std::string& note : staffNoteTexts(sheet, answer)) json.string(note);
  json.endArray();
  // outOfTime is the staff note where the clock stopped the check, else null.
  json.key("outOfTime").stringOrNull(answer.outOfTime, answer.outOfTime ? outOfTimeNote() : "");
  json.endObject();
}

void submissionJson(JsonWriter& json, const Sheet& sheet, const SubmissionResult& submission) {
  json.beginObject();
  json.key("name").string(submission.name);
  json.key("points").number(pointsOf(submission));
  json.key("pointsPossible").number(pointsPossibleOf(submission));
  long long right = 0;
  // Adds 1 per RIGHT answer through the conversion of bool to integer.
  for (const AnswerResult& answer : submission.answers) right += answer.verdict == Verdict::RIGHT;
  json.key("right").number(right);
  json.key("exercises").number(submission.answers.size());
  json.key("unknownExercises").beginArray();
  for (const auto& unknown : submission.unknownExercises) json.string(unknown.id);
  json.endArray();
  json.key("notes").beginArray();
  for (const std::string& note : submission.notes) json.string(note);
  json.endArray();
  json.key("answers").beginArray();
  for (const AnswerResult& answer : submission.answers) answerJson(json, sheet, answer);
  json.endArray();
  json.endObject();
}

// A Gradescope test's output: its first line, then what the test shows of
// the query (where the answer is given: around the place where reading
// stopped where it did), then details, each line shown by shownLine.
std::string testOutput(const std::string& first, const AnswerResult& answer,
                       const InstanceResult* result, const std::vector<std::string>& details) {
  std::vector<std::string> lines{first};
  if (answer.verdict != Verdict::MISSING) {
    // Only for an error with a known column does caretLines mark where reading stopped; otherwise
    // the query is shown as one line through shownLine.
    if (result != nullptr && result->verdict == Verdict::ERROR && result->errorColumn > 0) {
      for (std::string& line : caretLines("query: ", answer.query, result->errorColumn))
        lines.push_back(std::move(line));
    } else {
      std::string line = "query: ";
      line += shownLine(answer.query);
      lines.push_back(std::move(line));
    }
  }
  // Every detail line also passes through shownLine.
  for (const std::string& line : details) lines.push_back(shownLine(line));
  std::string output;
  for (const std::string& line : lines) {
    output += line;
    // Each line ends with a newline, the last one too.
    output += '\n';
  }
  return output;
}

// One test of Gradescope's results.json.
struct GradescopeTest {
  std::string name;
  std::string number;  // "E.I"
  long long score = 0;
  long long maxScore = 0;
  // "passed" or "failed"; none where empty (a hint neither passes nor
  // fails).
  std::string_view status;
  std::string output;
  std::string_view visibility;
  std::string_view tag;  // none where empty
};

void gradescopeTest(JsonWriter& json, const GradescopeTest& test) {
  json.beginObject();
  json.key("name").string(test.name);
  json.key("number").string(test.number);
  json.key("score").number(test.score);
  json.key("max_score").number(test.maxScore);
  // The status key is left out, not written as null, where empty; tags holds at most one tag.
  if (!test.status.empty()) json.key("status").string(test.status);
  json.key("output").string(test.output);
  json.key("visibility").string(test.visibility);
  json.key("tags").beginArray();
  if (!test.tag.empty()) json.string(test.tag);
  json.endArray();
  json.endObject();
}

}  // namespace

// Writes null for a null counterexample; otherwise the runnable input, its sizes, both printed
// results and the headings the text reports put above them; missing and excess are always listed
// here.
void counterexampleJson(JsonWriter& json, const Counterexample* c, std::string_view query) {
  if (c == nullptr) {
    json.null();
    return;
  }
  json.beginObject();
  json.key("input").string(counterexampleInput(*c, query));
  json.key("rows").number(c->rows);
  json.key("instanceRows").number(c->instanceRows);
  json.key("certified").boolean(c->certified);
  json.key("answerResult").string(printedResult(Relation(c->answerResult)));
  json.key("referenceResult").string(printedResult(Relation(c->referenceResult)));
  json.key("heading").string(counterexampleHeading(*c));
  json.key("answerHeading").string(kAnswerGives);
  json.key("referenceHeading").string(kReferenceGives);
  rows(json, "missing", c->missing, true);
  rows(json, "excess", c->excess, true);
  json.endObject();
}

std::string jsonReport(const Sheet& sheet, const std::vector<SubmissionResult>& submissions,
                       const ClassReport* classReport) {
  // Writes the batch report: the sheet, each submission, per-exercise totals, the batch totals
  // summed from those, and the class report or null.
  JsonWriter json;
  json.beginObject();
  sheetJson(json, sheet);
  json.key("submissions").beginArray();
  for (const SubmissionResult& submission : submissions) submissionJson(json, sheet, submission);
  json.endArray();
  json.key("exercises").beginArray();
  // The batch totals are summed from the per-exercise totals as they are written, in long long.
  long long points = 0;
  long long possible = 0;
  for (const ExerciseTotals& totals : exerciseTotals(submissions)) {
    json.beginObject();
    json.key("exercise").string(totals.exercise);
    json.key("answers").number(totals.answers);
    json.key("right").number(totals.right);
    json.key("points").number(totals.points);
    json.key("pointsPossible").number(totals.pointsPossible);
    json.endObject();
    points += totals.points;
    possible += totals.pointsPossible;
  }
  json.endArray();
  json.key("totals").beginObject();
  json.key("submissions").number(submissions.size());
  json.key("allRight").number(submissionsAllRight(submissions));
  json.key("points").number(points);
  json.key("pointsPossible").number(possible);
  json.endObject();
  json.key("class");
  if (classReport != nullptr) {
    classJson(json, *classReport);
  } else {
    json.null();
  }
  json.endObject();
  // The writer is taken as an rvalue to get its text; a newline ends the report.
  return std::move(json).take() + "\n";
}

// score is the submission's points, and output is a summary such as "Title: 7/10 points, 3 of 4
// exercises right.", with the sheet's path where it has no title.
std::string gradescopeReport(const Sheet& sheet, const SubmissionResult& submission) {
  JsonWriter json;
  json.beginObject();
  json.key("score").number(pointsOf(submission));
  long long right = 0;
  for (const AnswerResult& answer : submission.answers) right += answer.verdict == Verdict::RIGHT;
  json.key("output").string(
      (sheet.title.empty() ? sheet.path : sheet.title) + ": " +
      pointsText(pointsOf(submission), pointsPossibleOf(submission)) + ", " +
      std::to_string(right) + " of " + std::to_string(submission.answers.size()) +
      (submission.answers.size() == 1 ? " exercise" : " exercises") + " right.");
  json.key("tests").beginArray();
  for (std::size_t a = 0; a < submission.answers.size(); ++a) {
    const AnswerResult& answer = submission.answers[a];
    const Exercise* exercise = sheet.findExercise(answer.exercise);
    // Test numbers are "answer.test", both one-based: the first instance of the second answer is
    // "2.1".
    const auto number = [&](std::size_t test) {
      return std::to_string(a + 1) + "." + std::to_string(test + 1);
    };
    for (std::size_t i = 0; i < answer.instances.size(); ++i) {
      const InstanceResult& r = answer.instances[i];
      const Instance* instance = exercise == nullptr ? nullptr : instanceOf(sheet, *exercise, r);
      std::string first(verdictName(r.verdict));
      // A missing answer's test names the exercise it lacks.
      if (r.verdict == Verdict::MISSING) first += ": no answer to " + answer.exercise;
      const bool shown = rowsShown(instance, r);
      std::vector<std::string> details = verdictDetails(r, shown);
      counterexampleLines(details, shownCounterexample(r, shown), answer.query);
      gradescopeTest(
          json,
          {answer.exercise + " on " + r.instance + " (" + (r.visible ? "visible" : "hidden") + ")",
           number(i), r.points, r.pointsPossible, r.verdict == Verdict::RIGHT ? "passed" : "failed",
           testOutput(first, answer, &r, details), r.visible ? "visible" : "after_due_date",
           verdictName(r.verdict)});
    }
    // The decision's test, with the exercise's decision points: it passes
    // where it earns them. It shows no hidden rows.
    if (answer.decisionPoints) {
      const DecisionTest test =
          decisionTest(answer, exercise == nullptr ? 1 : exercise->references.size());
      const DecisionPoints& points = *answer.decisionPoints;
      std::vector<std::string> details = test.details;
      counterexampleLines(details, test.counterexample, answer.query);
      // The decision test takes the number after the last instance: with 3 instances it is "E.4".
      gradescopeTest(json,
                     {answer.exercise + " on " + kDecisionTestName, number(answer.instances.size()),
                      points.points, points.pointsPossible, test.earned ? "passed" : "failed",
                      testOutput(test.verdict, answer, nullptr, details), "visible",
                      answer.decision ? decisionKindName(answer.decision->kind) : ""});
    }
    // tests counts this answer's tests written so far, so the hint and staff note numbers follow
    // on without gaps.
    std::size_t tests = answer.instances.size() + (answer.decisionPoints ? 1 : 0);
    if (answer.hint) {
      const std::vector<HintText> hints = hintTexts(*answer.hint);
      // A level's test has no points, so the score stays; it is visible
      // now, as it shows no hidden row.
      for (std::size_t h = 0; h < hints.size(); ++h) {
        // Hint tests score 0 of 0 and have no status.
        gradescopeTest(
            json, {answer.exercise + " " + hints[h].name, number(tests + h), 0, 0, "",
                   testOutput(hints[h].name, answer, nullptr, {hints[h].says}), "visible", "hint"});
      }
      tests += hints.size();
    }
    // A staff note is a test no student ever sees: no points, hidden.
    for (const std::string& note : staffNoteTexts(sheet, answer)) {
      // Staff notes continue the numbering; their output is the note alone, without the query.
      gradescopeTest(json, {answer.exercise + " " + kStaffNoteName, number(tests++), 0, 0, "", note,
                            "hidden", "staff-note"});
    }
  }
  json.endArray();
  json.endObject();
  return std::move(json).take() + "\n";
}

// A refusal has a zero score, hidden output and an empty tests array.
std::string gradescopeRefusal(const std::string& output) {
  JsonWriter json;
  json.beginObject();
  json.key("score").number(0);
  json.key("visibility").string("hidden");
  json.key("output").string(output);
  json.key("tests").beginArray().endArray();
  json.endObject();
  return std::move(json).take() + "\n";
}

// The verdict table as a JSON array, one object per kVerdicts entry in its order; unlike the
// reports, it has no trailing newline.
std::string verdictTableJson() {
  JsonWriter json;
  json.beginArray();
  for (const VerdictEntry& entry : kVerdicts) {
    json.beginObject();
    json.key("name").string(entry.name);
    json.key("precedence").number(entry.precedence);
    json.key("says").string(entry.says);
    json.endObject();
  }
  json.endArray();
  return std::move(json).take();
}
