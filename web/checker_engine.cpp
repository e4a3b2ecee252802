// The checker's entry points for the page, in an engine of their own that the
// page loads when a sheet is opened (engine.cpp holds the runner's, which the
// first visit loads). raevalSheet and raevalCheck: an exercise sheet read, and
// an answer checked by the checker's own core, for the page's exercises. The
// caller owns the input; what a call leaves stays valid until the next call of
// either entry.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "check/grade/checker.h"
#include "check/hints/hints.h"
#include "check/report/report.h"
#include "check/sheet/sheet.h"
#include "check/validate/sheet_validation.h"
#include "io/json_writer.h"

namespace {

// The sheet last read, kept while the page checks answers to it.
struct LastSheet {
  std::string text;
  std::optional<Sheet> sheet;
  // Its grader, which makes each exercise ready once for every answer.
  std::optional<Grader> grader;
  std::string json;  // what raevalSheet or raevalCheck returned last
};

LastSheet& lastSheet() {
  static LastSheet kept;
  return kept;
}

// The sheet with this text, read anew only when the text changed. Raises
// SheetError as readSheet and validateSheet do.
const Sheet& sheetOf(std::string_view text) {
  LastSheet& kept = lastSheet();
  if (!kept.sheet || kept.text != text) {
    kept.grader.reset();
    kept.sheet.reset();
    Sheet sheet = readSheet(text, "sheet");
    validateSheet(sheet);
    kept.sheet = std::move(sheet);
    kept.grader.emplace(*kept.sheet);
    kept.text = std::string(text);
  }
  return *kept.sheet;
}

// What the page shows of a sheet: its title, introduction, exercises, the
// tables of its visible instances only (a hidden one is named, its tables
// stay out of the page's view), and the verdicts its checks can give, from
// the checker's table (verdictTableJson in check/report/report.h).
std::string describeSheet(const Sheet& sheet) {
  JsonWriter json;
  json.beginObject();
  json.key("title").string(sheet.title);
  json.key("text").string(sheet.text);
  json.key("instances").beginArray();
  for (const Instance& instance : sheet.instances) {
    json.beginObject();
    json.key("name").string(instance.name);
    json.key("visible").boolean(instance.visible);
    json.key("points").number(instance.points);
    json.key("tables").stringOrNull(instance.visible, instance.tablesText);
    json.endObject();
  }
  json.endArray();
  json.key("exercises").beginArray();
  for (const Exercise& exercise : sheet.exercises) {
    json.beginObject();
    json.key("id").string(exercise.id);
    json.key("text").string(exercise.text);
    json.key("instances").beginArray();
    for (const std::size_t index : exercise.instances) json.number(index);
    json.endArray();
    json.endObject();
  }
  json.endArray();
  json.key("verdicts").raw(verdictTableJson());
  json.key("error").null();
  json.endObject();
  return std::move(json).take();
}

// {"error": message}.
std::string errorJson(const std::string& message) {
  JsonWriter json;
  json.beginObject();
  json.key("error").string(message);
  json.endObject();
  return std::move(json).take();
}

// Sets the JSON at raevalSheetJson() to what make returns, or to
// {"error": "LINE: message"} where make raises SheetError. Returns 0, or 1
// when memory ran out (the JSON is then empty and the sheet read forgotten).
template <class Make>
int keepSheetJson(const Make& make) {
  std::string& json = lastSheet().json;
  try {
    json = make();
  } catch (const SheetError& error) {
    json = errorJson(std::to_string(error.line()) + ": " + error.message());
  } catch (const std::bad_alloc&) {
    lastSheet().grader.reset();
    lastSheet().sheet.reset();
    json = std::string();
    return 1;
  }
  return 0;
}

}  // namespace

extern "C" {

// Reads the sheet of size bytes at text; the JSON at raevalSheetJson() is
// describeSheet's, or {"error": "LINE: message"} when the sheet is refused.
// Returns 0, or 1 when memory ran out (the JSON is then empty).
EMSCRIPTEN_KEEPALIVE int raevalSheet(const char* text, std::size_t size) {
  return keepSheetJson([&] { return describeSheet(sheetOf(std::string_view(text, size))); });
}

// Checks query as the answer to the exercise of that id in the sheet: the
// JSON at raevalSheetJson() is the checker's JSON report (check/report/report.h)
// of one submission that answers that exercise, with counterexamples, or
// {"error": ...} when the sheet is refused or has no such exercise.
// Returns 0, or 1 when memory ran out (the JSON is then empty).
EMSCRIPTEN_KEEPALIVE int raevalCheck(const char* text, std::size_t size, const char* id,
                                     std::size_t idSize, const char* query, std::size_t querySize) {
  return keepSheetJson([&] {
    const Sheet& sheet = sheetOf(std::string_view(text, size));
    const Exercise* exercise = sheet.findExercise(std::string_view(id, idSize));
    if (exercise == nullptr) return errorJson("no exercise " + std::string(id, idSize));
    SubmissionResult submission;
    submission.name = "page";
    submission.answers.push_back(
        lastSheet().grader->check(*exercise, std::string_view(query, querySize)));
    return jsonReport(sheet, {submission});
  });
}

// The JSON at raevalSheetJson() is the name of every kind of mistake a
// hint may say (check/hints/hints.h, hintKindNames), for the page's help.
// Returns 0, or 1 when memory ran out.
EMSCRIPTEN_KEEPALIVE int raevalHintKinds() {
  return keepSheetJson([] {
    JsonWriter json;
    json.beginArray();
    for (const std::string_view name : hintKindNames()) json.string(name);
    json.endArray();
    return std::move(json).take();
  });
}

EMSCRIPTEN_KEEPALIVE const char* raevalSheetJson() { return lastSheet().json.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t raevalSheetJsonSize() { return lastSheet().json.size(); }

}  // extern "C"
