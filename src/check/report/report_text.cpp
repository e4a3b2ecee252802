/*
 * Builds the plain-text report of a checking run from the sheet and the results of each
 * submission. For each submission it lists every answer's verdict and points, and then each
 * instance's details and counterexample. It adds the decision test, hints, answers to unknown
 * exercises and a total. With two or more submissions it appends totals per exercise and a grand
 * total. Staff notes, gathered from every answer and kept once each, come last. The whole text
 * then passes through controlBytesShown, so no raw control byte from a query or answer reaches the
 * terminal.
 */
#include <algorithm>

#include "check/report/report.h"
#include "check/report/report_details.h"

namespace {

// An empty line gets no prefix, so indented blocks leave no trailing blanks: with prefix "    " an
// empty line adds just "\n".
void addLine(std::string& out, const std::string& prefix, const std::string& line) {
  if (!line.empty()) out += prefix + line;
  out += '\n';
}

std::string visibility(bool visible) { return visible ? "visible" : "hidden"; }

// text with each control byte but the newline and the tab written as \xHH,
// so that an answer's bytes cannot blank or rewrite a terminal's lines.
std::string controlBytesShown(const std::string& text) {
  constexpr const char* kHex = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Escapes bytes 0x00 to 0x1F other than newline and tab, and also 0x7F. Bytes from 0x80 up
    // pass through, so multi-byte UTF-8 sequences stay whole. For example, ESC (0x1B) becomes
    // "\x1B": high nibble 1, low nibble B.
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    } else {
      shown += c;
    }
  }
  return shown;
}

// The staff notes, once each, after everything else: for the course's
// staff, who read this report.
std::string staffNotesText(const Sheet& sheet, const std::vector<SubmissionResult>& submissions) {
  std::vector<std::string> notes;
  for (const SubmissionResult& submission : submissions) {
    for (const AnswerResult& answer : submission.answers) {
      // The linear search keeps the first-seen order of the notes and drops exact duplicates, so a
      // note repeated by many answers or submissions prints once.
      for (std::string& note : staffNoteTexts(sheet, answer)) {
        if (std::find(notes.begin(), notes.end(), note) == notes.end())
          notes.push_back(std::move(note));
      }
    }
  }
  std::string out;
  for (const std::string& note : notes) {
    out += '\n';
    out += kStaffNoteName;
    out += ", for the course's staff only:\n";
    // Each line of a note is indented by two blanks, and its empty lines stay empty.
    for (const std::string& line : indentedLines(note, "  ")) addLine(out, "", line);
  }
  return out;
}

}  // namespace

// The sum of the points each answer earned, as an int, over all answers of the submission; 0 when
// it has none.
int pointsOf(const SubmissionResult& submission) {
  int points = 0;
  for (const AnswerResult& answer : submission.answers) points += answer.points;
  return points;
}

int pointsPossibleOf(const SubmissionResult& submission) {
  int points = 0;
  for (const AnswerResult& answer : submission.answers) points += answer.pointsPossible;
  return points;
}

// This is vacuously true for no submissions, or for submissions without answers; any verdict other
// than RIGHT makes it false.
bool allRight(const std::vector<SubmissionResult>& submissions) {
  for (const SubmissionResult& submission : submissions) {
    for (const AnswerResult& answer : submission.answers) {
      if (answer.verdict != Verdict::RIGHT) return false;
    }
  }
  return true;
}

// True as soon as one answer of any submission carries the out-of-time flag.
bool anyOutOfTime(const std::vector<SubmissionResult>& submissions) {
  for (const SubmissionResult& submission : submissions) {
    for (const AnswerResult& answer : submission.answers) {
      if (answer.outOfTime) return true;
    }
  }
  return false;
}

std::string textReport(const Sheet& sheet, const std::vector<SubmissionResult>& submissions) {
  // The sheet heading shows only the path when the title is empty, and otherwise "title (path)".
  std::string out =
      "Sheet: " + (sheet.title.empty() ? sheet.path : sheet.title + " (" + sheet.path + ")") + "\n";
  for (const SubmissionResult& submission : submissions) {
    out += "\nSubmission: " + submission.name + "\n";
    for (const std::string& note : submission.notes) out += "note: " + note + "\n";
    // Counts only RIGHT verdicts of this submission, for its Total line.
    int right = 0;
    for (const AnswerResult& answer : submission.answers) {
      if (answer.verdict == Verdict::RIGHT) ++right;
      out += answer.exercise + ": " + std::string(verdictName(answer.verdict)) + ", " +
             pointsText(answer.points, answer.pointsPossible) + "\n";
      if (answer.outOfTime) out += "  " + outOfTimeNote() + "\n";
      // A missing answer shows only its verdict line and out-of-time note: no query, instances,
      // decision test or hints.
      if (answer.verdict == Verdict::MISSING) continue;
      // An empty query prints as "  query:" with no trailing blank.
      out += answer.query.empty() ? "  query:\n" : "  query: " + answer.query + "\n";
      const Exercise* exercise = sheet.findExercise(answer.exercise);
      for (const InstanceResult& instance : answer.instances) {
        out += "  " + instance.instance + " (" + visibility(instance.visible) +
               "): " + std::string(verdictName(instance.verdict)) + ", " +
               pointsText(instance.points, instance.pointsPossible) + "\n";
        // When the sheet has no exercise of this id, no sheet instance is looked up and a null is
        // passed on.
        const Instance* sheetInstance =
            exercise == nullptr ? nullptr : instanceOf(sheet, *exercise, instance);
        const bool shown = rowsShown(sheetInstance, instance);
        std::vector<std::string> lines = verdictDetails(instance, shown);
        counterexampleLines(lines, shownCounterexample(instance, shown), answer.query);
        for (const std::string& line : lines) addLine(out, "    ", line);
      }
      if (answer.decisionPoints) {
        const DecisionTest test =
            decisionTest(answer, exercise == nullptr ? 1 : exercise->references.size());
        out += "  " + std::string(kDecisionTestName) + ": " + test.verdict + ", " +
               pointsText(answer.decisionPoints->points, answer.decisionPoints->pointsPossible) +
               "\n";
        std::vector<std::string> lines = test.details;
        counterexampleLines(lines, test.counterexample, answer.query);
        for (const std::string& line : lines) addLine(out, "    ", line);
      }
      if (answer.hint) {
        for (const HintText& hint : hintTexts(*answer.hint))
          out += "  " + hint.name + ": " + hint.says + "\n";
      }
    }
    // Answers to ids the sheet lacks are listed after the checked answers and before the Total
    // line.
    for (const UnknownExercise& unknown : submission.unknownExercises)
      out += unknown.place + ": " + unknown.id +
             ": an answer to no exercise of the sheet, not checked\n";
    // The noun follows the count: "1 of 1 exercise right", but "2 of 3 exercises right".
    out += "Total: " + pointsText(pointsOf(submission), pointsPossibleOf(submission)) + ", " +
           std::to_string(right) + " of " + std::to_string(submission.answers.size()) +
           (submission.answers.size() == 1 ? " exercise" : " exercises") + " right\n";
  }
  // With one submission or none, the cross-submission summary is skipped; staff notes and escaping
  // still apply.
  if (submissions.size() < 2) return controlBytesShown(out + staffNotesText(sheet, submissions));

  out += "\nExercises:\n";
  // These grand totals are summed as long long across all exercise totals.
  long long points = 0;
  long long possible = 0;
  for (const ExerciseTotals& t : exerciseTotals(submissions)) {
    out += t.exercise + ": " + std::to_string(t.right) + " right of " + std::to_string(t.answers) +
           (t.answers == 1 ? " answer, " : " answers, ") + pointsText(t.points, t.pointsPossible) +
           "\n";
    points += t.points;
    possible += t.pointsPossible;
  }
  out += "Total: " + std::to_string(submissions.size()) + " submissions, " +
         std::to_string(submissionsAllRight(submissions)) + " all right, " +
         pointsText(points, possible) + "\n";
  return controlBytesShown(out + staffNotesText(sheet, submissions));
}
