// The command line of raeval-check.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class ReportFormat { TEXT, JSON, GRADESCOPE };

// What one run is asked to do. A run checks one submission made of every
// ANSWER argument, or, with batch, one submission per entry of each ANSWER
// folder; or audits the sheet; or writes its practice copy; or prints the
// help or the version.
struct CheckCommand {
  enum class Mode { CHECK, AUDIT, PRACTICE, HELP, VERSION } mode = Mode::CHECK;
  ReportFormat format = ReportFormat::TEXT;
  bool batch = false;
  std::string sheetPath;
  std::vector<std::string> answerPaths;
  std::optional<std::string> exercise;
  // For one evaluation of an answer on one instance: its steps of work (the
  // checker's own default where not given), its memory, and the time, a
  // safety net only.
  std::optional<long long> workLimit;
  long long memoryLimitMiB = 320;
  double timeLimitSeconds = 60;
  // The size up to which the decision tries every database (0: answers are
  // not decided); the decision's own default where not given.
  std::optional<long long> decideRows;
  // The steps of work the decision's search may take for one answer; the
  // decision's own default where not given.
  std::optional<long long> decideWork;
  // Where the class report's page goes (its CSV beside it: gradeBookPath),
  // where one is asked for.
  std::optional<std::string> classReport;
};

// The grade book's CSV beside the class report's page at htmlPath: its
// ".html" ending made ".csv", or ".csv" added where it has none.
std::string gradeBookPath(const std::string& htmlPath);

// Reads the arguments after the program's name. Options and operands may
// come in any order; "--" ends the options; an option's value is the next
// argument or follows "=" ("--work-limit=1000000"). Raises CheckError with the
// message to print for a bad command line (an unknown option, a missing or
// malformed value, a missing SHEET or ANSWER, two formats).
CheckCommand parseCheckCommand(const std::vector<std::string>& arguments);

// Whether the arguments ask for Gradescope's results, whether or not they
// read: "--gradescope" stands among the options (before any "--").
bool asksForGradescope(const std::vector<std::string>& arguments);

// The text of --help.
std::string checkUsage();
