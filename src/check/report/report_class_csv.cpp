#include "check/report/report_class.h"

namespace {

// A field as CSV writes it: quoted where it holds a comma, a quote or a
// line break (its quotes doubled), and kept from being read as a formula.
std::string field(std::string_view text) {
  std::string value(text);
  if (!value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos)
    value.insert(value.begin(), '\'');
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

std::string gradeBookCsv(const ClassReport& report) {
  std::string csv = "student";
  for (const ExerciseClass& exercise : report.exercises) {
    csv += ',';
    csv += field(exercise.exercise);
  }
  csv += ",total\r\n";
  for (std::size_t student = 0; student < report.students.size(); ++student) {
    csv += field(report.students[student]);
    for (const ExerciseClass& exercise : report.exercises) {
      csv += ',';
      csv += std::to_string(pointsOn(exercise, student));
    }
    csv += ',';
    csv += std::to_string(report.points[student]);
    csv += "\r\n";
  }
  return csv;
}
