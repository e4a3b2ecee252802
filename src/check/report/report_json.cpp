#include <optional>
#include <utility>

#include "check/report/report.h"
#include "check/report/report_details.h"
#include "check/report/shown_text.h"
#include "io/json_writer.h"

namespace {

// Appends ,"key": to json (no comma before the first key of an object).
void key(std::string& json, const char* name) {
  if (json.back() != '{') json += ',';
  appendJsonString(json, name);
  json += ':';
}

void number(std::string& json, const char* name, long long value) {
  key(json, name);
  json += std::to_string(value);
}

void text(std::string& json, const char* name, const std::string& value) {
  key(json, name);
  appendJsonString(json, value);
}

// A text that is null where it does not apply.
void textOrNull(std::string& json, const char* name, bool applies, const std::string& value) {
  key(json, name);
  if (applies) {
    appendJsonString(json, value);
  } else {
    json += "null";
  }
}

void rows(std::string& json, const char* name, const std::vector<RowDifference>& list, bool shown) {
  key(json, name);
  json += '[';
  for (std::size_t i = 0; shown && i < list.size(); ++i) {
    if (i > 0) json += ',';
    json += '{';
    text(json, "row", list[i].text);
    number(json, "count", static_cast<long long>(list[i].count));
    json += '}';
  }
  json += ']';
}

void counterexampleJson(std::string& json, const Counterexample* c) {
  if (c == nullptr) {
    json += "null";
    return;
  }
  json += '{';
  text(json, "input", c->input);
  number(json, "rows", static_cast<long long>(c->rows));
  number(json, "instanceRows", static_cast<long long>(c->instanceRows));
  key(json, "certified");
  json += c->certified ? "true" : "false";
  text(json, "answerResult", c->answerResult);
  text(json, "referenceResult", c->referenceResult);
  json += '}';
}

void instanceJson(std::string& json, const InstanceResult& r, bool shown) {
  json += '{';
  text(json, "instance", r.instance);
  key(json, "visible");
  json += r.visible ? "true" : "false";
  text(json, "verdict", std::string(verdictName(r.verdict)));
  number(json, "points", r.points);
  number(json, "pointsPossible", r.pointsPossible);
  const bool compared = r.verdict == Verdict::RIGHT || r.verdict == Verdict::WRONG_RESULT ||
                        r.verdict == Verdict::WRONG_SCHEMA;
  const bool counted = compared && r.rowsCounted;
  key(json, "answerRows");
  json += counted ? std::to_string(r.answerRows) : "null";
  key(json, "referenceRows");
  json += counted ? std::to_string(r.referenceRows) : "null";
  textOrNull(json, "answerSchema", compared, r.answerSchema);
  textOrNull(json, "referenceSchema", compared, r.referenceSchema);
  rows(json, "missing", r.missing, shown);
  rows(json, "excess", r.excess, shown);
  key(json, "order");
  if (r.order) {
    json += '{';
    number(json, "position", static_cast<long long>(r.order->position));
    textOrNull(json, "answerRow", shown && r.order->answerHasRow, r.order->answerRow);
    textOrNull(json, "referenceRow", shown && r.order->referenceHasRow, r.order->referenceRow);
    json += '}';
  } else {
    json += "null";
  }
  key(json, "error");
  if (r.verdict == Verdict::ERROR) {
    json += '{';
    text(json, "line", r.errorLine);
    number(json, "column", static_cast<long long>(r.errorColumn));
    json += '}';
  } else {
    json += "null";
  }
  textOrNull(json, "rule", r.verdict == Verdict::NOT_ALLOWED, r.rule);
  textOrNull(json, "limit", r.verdict == Verdict::LIMIT, r.limit);
  key(json, "counterexample");
  counterexampleJson(json, r.counterexample && shown ? &*r.counterexample : nullptr);
  json += '}';
}

// The decision of an answer: {"kind","rows","counterexample"}, or null.
void decisionJson(std::string& json, const std::optional<AnswerDecision>& decision) {
  key(json, "decision");
  if (!decision) {
    json += "null";
    return;
  }
  json += '{';
  text(json, "kind", std::string(rightKindName(decision->kind)));
  key(json, "rows");
  json += decision->kind == RightKind::UP_TO || decision->kind == RightKind::WRONG
              ? std::to_string(decision->rows)
              : "null";
  key(json, "counterexample");
  counterexampleJson(json, decision->counterexample ? &*decision->counterexample : nullptr);
  json += '}';
}

// An answer's hints: {"levels","where":{"first","last","text"},"kind",
// "repair":{"query","right","rows"}}, each level past those given null;
// null where the answer has none.
void hintJson(std::string& json, const std::optional<Hint>& hint) {
  key(json, "hints");
  if (!hint) {
    json += "null";
    return;
  }
  json += '{';
  number(json, "levels", hint->levels);
  key(json, "where");
  if (hint->where) {
    json += '{';
    number(json, "first", static_cast<long long>(hint->where->span.first));
    number(json, "last", static_cast<long long>(hint->where->span.last));
    text(json, "text", hint->where->text);
    json += '}';
  } else {
    json += "null";
  }
  textOrNull(json, "kind", hint->kind.has_value(), hint->kind.value_or(""));
  key(json, "repair");
  if (hint->repair) {
    json += '{';
    text(json, "query", hint->repair->query);
    text(json, "right", std::string(rightKindName(hint->repair->right)));
    number(json, "rows", static_cast<long long>(hint->repair->rows));
    json += '}';
  } else {
    json += "null";
  }
  json += '}';
}

void sheetJson(std::string& json, const Sheet& sheet) {
  key(json, "sheet");
  json += '{';
  text(json, "path", sheet.path);
  text(json, "title", sheet.title);
  json += '}';
}

// A Gradescope test's output: its first line, then what the test shows of
// the query (where the answer is given: around the place where reading
// stopped where it did), then details, each line shown by shownLine.
std::string testOutput(const std::string& first, const AnswerResult& answer,
                       const InstanceResult* result, const std::vector<std::string>& details) {
  std::vector<std::string> lines{first};
  if (answer.verdict != Verdict::MISSING) {
    if (result != nullptr && result->verdict == Verdict::ERROR && result->errorColumn > 0) {
      for (std::string& line : caretLines("query: ", answer.query, result->errorColumn))
        lines.push_back(std::move(line));
    } else {
      std::string line = "query: ";
      line += shownLine(answer.query);
      lines.push_back(std::move(line));
    }
  }
  for (const std::string& line : details) lines.push_back(shownLine(line));
  std::string output;
  for (const std::string& line : lines) {
    output += line;
    output += '\n';
  }
  return output;
}

// A hint level's Gradescope test: no points, so the score stays; visible
// now, as it shows no hidden row.
void hintTestJson(std::string& json, const AnswerResult& answer, const HintText& hint,
                  const std::string& testNumber) {
  json += '{';
  text(json, "name", answer.exercise + " " + hint.name);
  text(json, "number", testNumber);
  number(json, "score", 0);
  number(json, "max_score", 0);
  text(json, "output", testOutput(hint.name, answer, nullptr, {hint.says}));
  text(json, "visibility", "visible");
  key(json, "tags");
  json += "[\"hint\"]}";
}

}  // namespace

std::string jsonReport(const Sheet& sheet, const std::vector<SubmissionResult>& submissions) {
  std::string json = "{";
  sheetJson(json, sheet);
  key(json, "submissions");
  json += '[';
  for (std::size_t s = 0; s < submissions.size(); ++s) {
    const SubmissionResult& submission = submissions[s];
    if (s > 0) json += ',';
    json += '{';
    text(json, "name", submission.name);
    number(json, "points", pointsOf(submission));
    number(json, "pointsPossible", pointsPossibleOf(submission));
    long long right = 0;
    for (const AnswerResult& answer : submission.answers) right += answer.verdict == Verdict::RIGHT;
    number(json, "right", right);
    number(json, "exercises", static_cast<long long>(submission.answers.size()));
    key(json, "unknownExercises");
    json += '[';
    for (std::size_t i = 0; i < submission.unknownExercises.size(); ++i) {
      if (i > 0) json += ',';
      appendJsonString(json, submission.unknownExercises[i].id);
    }
    json += ']';
    key(json, "notes");
    json += '[';
    for (std::size_t i = 0; i < submission.notes.size(); ++i) {
      if (i > 0) json += ',';
      appendJsonString(json, submission.notes[i]);
    }
    json += ']';
    key(json, "answers");
    json += '[';
    for (std::size_t a = 0; a < submission.answers.size(); ++a) {
      const AnswerResult& answer = submission.answers[a];
      if (a > 0) json += ',';
      json += '{';
      text(json, "exercise", answer.exercise);
      textOrNull(json, "query", answer.verdict != Verdict::MISSING, answer.query);
      text(json, "verdict", std::string(verdictName(answer.verdict)));
      number(json, "points", answer.points);
      number(json, "pointsPossible", answer.pointsPossible);
      key(json, "instances");
      json += '[';
      const Exercise* exercise = sheet.findExercise(answer.exercise);
      for (std::size_t i = 0; i < answer.instances.size(); ++i) {
        if (i > 0) json += ',';
        const InstanceResult& r = answer.instances[i];
        const Instance* instance = exercise == nullptr ? nullptr : instanceOf(sheet, *exercise, r);
        instanceJson(json, r, rowsShown(instance, r));
      }
      json += ']';
      decisionJson(json, answer.decision);
      const bool decides = answer.decisionPoints.has_value();
      key(json, "decisionPoints");
      json += decides ? std::to_string(answer.decisionPoints->points) : "null";
      key(json, "decisionPointsPossible");
      json += decides ? std::to_string(answer.decisionPoints->pointsPossible) : "null";
      hintJson(json, answer.hint);
      json += '}';
    }
    json += "]}";
  }
  json += ']';
  key(json, "exercises");
  json += '[';
  long long points = 0;
  long long possible = 0;
  const std::vector<ExerciseTotals> totals = exerciseTotals(submissions);
  for (std::size_t i = 0; i < totals.size(); ++i) {
    if (i > 0) json += ',';
    json += '{';
    text(json, "exercise", totals[i].exercise);
    number(json, "answers", static_cast<long long>(totals[i].answers));
    number(json, "right", static_cast<long long>(totals[i].right));
    number(json, "points", totals[i].points);
    number(json, "pointsPossible", totals[i].pointsPossible);
    json += '}';
    points += totals[i].points;
    possible += totals[i].pointsPossible;
  }
  json += ']';
  key(json, "totals");
  json += '{';
  number(json, "submissions", static_cast<long long>(submissions.size()));
  number(json, "allRight", static_cast<long long>(submissionsAllRight(submissions)));
  number(json, "points", points);
  number(json, "pointsPossible", possible);
  json += "}}\n";
  return json;
}

std::string gradescopeReport(const Sheet& sheet, const SubmissionResult& submission) {
  std::string json = "{";
  number(json, "score", pointsOf(submission));
  long long right = 0;
  for (const AnswerResult& answer : submission.answers) right += answer.verdict == Verdict::RIGHT;
  text(json, "output",
       (sheet.title.empty() ? sheet.path : sheet.title) + ": " +
           pointsText(pointsOf(submission), pointsPossibleOf(submission)) + ", " +
           std::to_string(right) + " of " + std::to_string(submission.answers.size()) +
           (submission.answers.size() == 1 ? " exercise" : " exercises") + " right.");
  key(json, "tests");
  json += '[';
  bool first = true;
  for (std::size_t a = 0; a < submission.answers.size(); ++a) {
    const AnswerResult& answer = submission.answers[a];
    const Exercise* exercise = sheet.findExercise(answer.exercise);
    for (std::size_t i = 0; i < answer.instances.size(); ++i) {
      const InstanceResult& r = answer.instances[i];
      const Instance* instance = exercise == nullptr ? nullptr : instanceOf(sheet, *exercise, r);
      if (!first) json += ',';
      first = false;
      json += '{';
      text(json, "name",
           answer.exercise + " on " + r.instance + " (" + (r.visible ? "visible" : "hidden") + ")");
      text(json, "number", std::to_string(a + 1) + "." + std::to_string(i + 1));
      number(json, "score", r.points);
      number(json, "max_score", r.pointsPossible);
      text(json, "status", r.verdict == Verdict::RIGHT ? "passed" : "failed");
      std::string first(verdictName(r.verdict));
      if (r.verdict == Verdict::MISSING) first += ": no answer to " + answer.exercise;
      text(json, "output",
           testOutput(first, answer, &r, verdictDetails(r, rowsShown(instance, r))));
      text(json, "visibility", r.visible ? "visible" : "after_due_date");
      key(json, "tags");
      json += '[';
      appendJsonString(json, std::string(verdictName(r.verdict)));
      json += "]}";
    }
    // The decision's test, with the exercise's decision points: it passes
    // where it earns them. It shows no hidden rows.
    if (answer.decisionPoints) {
      const DecisionTest test = decisionTest(answer);
      const DecisionPoints& points = *answer.decisionPoints;
      if (!first) json += ',';
      first = false;
      json += '{';
      text(json, "name", answer.exercise + " on " + kDecisionTestName);
      text(json, "number",
           std::to_string(a + 1) + "." + std::to_string(answer.instances.size() + 1));
      number(json, "score", points.points);
      number(json, "max_score", points.pointsPossible);
      text(json, "status", points.earned ? "passed" : "failed");
      text(json, "output", testOutput(test.verdict, answer, nullptr, test.details));
      text(json, "visibility", "visible");
      key(json, "tags");
      json += '[';
      if (answer.decision)
        appendJsonString(json, std::string(rightKindName(answer.decision->kind)));
      json += "]}";
    }
    if (answer.hint) {
      const std::size_t tests = answer.instances.size() + (answer.decisionPoints ? 1 : 0);
      const std::vector<HintText> hints = hintTexts(*answer.hint);
      for (std::size_t h = 0; h < hints.size(); ++h) {
        if (!first) json += ',';
        first = false;
        hintTestJson(json, answer, hints[h],
                     std::to_string(a + 1) + "." + std::to_string(tests + h + 1));
      }
    }
  }
  json += "]}\n";
  return json;
}

std::string gradescopeRefusal(const std::string& output) {
  std::string json = "{";
  number(json, "score", 0);
  text(json, "output", output);
  key(json, "tests");
  json += "[]}\n";
  return json;
}

std::string verdictTableJson() {
  std::string json = "[";
  for (const VerdictEntry& entry : kVerdicts) {
    if (json.size() > 1) json += ',';
    json += '{';
    text(json, "name", std::string(entry.name));
    number(json, "precedence", entry.precedence);
    text(json, "says", std::string(entry.says));
    json += '}';
  }
  return json + "]";
}

std::string rightKindTableJson() {
  std::string json = "[";
  for (const RightKindEntry& entry : kRightKinds) {
    if (json.size() > 1) json += ',';
    json += '{';
    text(json, "name", std::string(entry.name));
    text(json, "says", std::string(entry.says));
    text(json, "means", std::string(entry.means));
    key(json, "earnsPoints");
    json += entry.earnsPoints ? "true" : "false";
    json += '}';
  }
  return json + "]";
}
