#include "checktool/run_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "check/audit/audit.h"
#include "check/class/class_report.h"
#include "check/grade/checker.h"
#include "check/report/report.h"
#include "check/report/report_class.h"
#include "check/report/report_details.h"
#include "check/sheet/sheet.h"
#include "check/validate/sheet_validation.h"
#include "checktool/check_error.h"
#include "checktool/command_line.h"
#include "checktool/practice_sheet.h"
#include "checktool/progress.h"
#include "checktool/submissions.h"
#include "checktool/whole_file.h"
#include "platform/standard_streams.h"

#ifndef RAEVAL_VERSION
#define RAEVAL_VERSION "0"
#endif

namespace {

// The status of a run whose report is written but grades nothing of an
// answer the clock stopped (the grader ran out of time).
constexpr int kOutOfTimeStatus = 3;
// Gradescope's headline where nothing was graded.
constexpr const char* kNotGraded = "No answer was graded:";

// Writes text to standard output, whole, or raises CheckError.
void write(const std::string& text) {
  const bool whole = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) != 0 || !whole || std::ferror(stdout) != 0)
    throw CheckError("cannot write the report to standard output");
}

void fail(const std::string& message) {
  const std::string line = message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// A run that cannot grade says so on standard error and ends with status
// 2; where it was asked for Gradescope's results, it writes them too,
// headline and message as their output for the course's staff (unless
// standard output is what failed).
int refuse(const std::string& message, const std::string& headline, bool gradescope) {
  fail(message);
  if (gradescope && std::ferror(stdout) == 0) {
    try {
      write(gradescopeRefusal(headline + "\n" + message + "\n"));
    } catch (const CheckError& error) {
      fail("raeval-check: " + std::string(error.what()));
    }
  }
  return 2;
}

std::string readSheetFile(const std::string& path) {
  if (std::filesystem::is_directory(path))
    throw CheckError("cannot read " + path + ": it is a folder");
  return readWholeFile(path);
}

Limits limitsOf(const CheckCommand& command) {
  Limits limits;
  if (command.workLimit) limits.work = static_cast<std::uint64_t>(*command.workLimit);
  // At least a millisecond, and at most what the limit can hold (some 49 days).
  const long long milliseconds = std::llround(command.timeLimitSeconds * 1000);
  limits.milliseconds = static_cast<std::uint32_t>(
      std::clamp<long long>(milliseconds, 1, std::numeric_limits<std::uint32_t>::max()));
  // A value takes 16 bytes; the rows and tables around them are left out.
  limits.values = static_cast<std::uint64_t>(command.memoryLimitMiB) * 1024 * 1024 / 16;
  return limits;
}

SubmissionResult checkSubmission(const Sheet& sheet, const Submission& submission,
                                 const CheckCommand& command, Grader& grader) {
  SubmissionResult result;
  result.name = submission.name;
  result.notes = submission.notes;
  for (const Exercise& exercise : sheet.exercises) {
    if (command.exercise && exercise.id != *command.exercise) continue;
    const Answer* found = nullptr;
    for (const Answer& answer : submission.answers) {
      if (answer.exercise == exercise.id) found = &answer;
    }
    if (found == nullptr) {
      result.answers.push_back(grader.missing(exercise));
    } else if (!found->fault.empty()) {
      result.answers.push_back(grader.faulty(exercise, found->query, found->fault));
    } else {
      result.answers.push_back(grader.check(exercise, found->query));
    }
  }
  for (const Answer& answer : submission.answers) {
    if (sheet.findExercise(answer.exercise) == nullptr)
      result.unknownExercises.push_back({answer.exercise, placeOf(answer)});
  }
  return result;
}

// Raises CheckError where a file the class report would write is one that
// the run reads (the sheet, an answer file): it would be lost.
void refuseOverwritingInputs(const CheckCommand& command) {
  for (const std::string& written : {*command.classReport, gradeBookPath(*command.classReport)}) {
    std::vector<std::string> read = command.answerPaths;
    read.push_back(command.sheetPath);
    for (const std::string& path : read) {
      std::error_code error;
      if (std::filesystem::equivalent(written, path, error))
        throw CheckError("--class-report would write over " + written + ", which this run reads");
    }
  }
}

int check(const Sheet& sheet, const CheckCommand& command) {
  if (command.exercise && sheet.findExercise(*command.exercise) == nullptr)
    throw CheckError("the sheet has no exercise " + *command.exercise);
  const std::vector<Submission> submissions =
      command.batch
          ? readBatch(command.answerPaths, command.exercise)
          : std::vector<Submission>{readSubmission(command.answerPaths, command.exercise)};
  if (command.classReport) refuseOverwritingInputs(command);
  if (command.format == ReportFormat::GRADESCOPE && submissions.size() != 1)
    throw CheckError("--gradescope reports one submission, not " +
                     std::to_string(submissions.size()));
  CheckOptions options;
  options.limits = limitsOf(command);
  if (command.decideRows) {
    options.decide = *command.decideRows > 0;
    options.decideOptions.rows = static_cast<std::size_t>(*command.decideRows);
  }
  if (command.decideWork) {
    options.decideOptions.work = static_cast<std::uint64_t>(*command.decideWork);
  }
  options.mistakes = command.classReport.has_value();
  // Each exercise is made ready once, for every submission.
  Grader grader(sheet, options);
  std::vector<SubmissionResult> results;
  {
    Progress progress(submissions.size());
    for (const Submission& submission : submissions) {
      results.push_back(checkSubmission(sheet, submission, command, grader));
      progress.done(results.size());
    }
  }
  std::optional<ClassReport> classReport;
  if (command.classReport) {
    std::vector<ClassSubmission> students;
    students.reserve(results.size());
    for (const SubmissionResult& result : results)
      students.push_back({result.name, result.answers});
    classReport = classReportOf(sheet, students);
    const std::string gradeBook = gradeBookPath(*command.classReport);
    writeWholeFile(*command.classReport,
                   classPage(sheet, *classReport,
                             std::filesystem::path(gradeBook).filename().generic_string()));
    writeWholeFile(gradeBook, gradeBookCsv(*classReport));
  }
  switch (command.format) {
    case ReportFormat::TEXT:
      write(textReport(sheet, results));
      break;
    case ReportFormat::JSON:
      write(jsonReport(sheet, results, classReport ? &*classReport : nullptr));
      break;
    case ReportFormat::GRADESCOPE:
      // A check the clock stopped is no grade: Gradescope gets none.
      write(anyOutOfTime(results)
                ? gradescopeRefusal(std::string(kNotGraded) + "\n" + outOfTimeNote() + "\n")
                : gradescopeReport(sheet, results.front()));
      break;
  }
  if (anyOutOfTime(results)) return kOutOfTimeStatus;
  return allRight(results) ? 0 : 1;
}

int audit(const Sheet& sheet, const CheckCommand& command) {
  AuditOptions options;
  options.limits = limitsOf(command);
  if (command.decideRows && *command.decideRows > 0) {
    options.decide.rows = static_cast<std::size_t>(*command.decideRows);
  }
  if (command.decideWork) options.decide.work = static_cast<std::uint64_t>(*command.decideWork);
  const std::vector<ReferenceAudit> audits = auditSheet(sheet, options);
  switch (command.format) {
    case ReportFormat::TEXT:
      write(textAuditReport(sheet, audits));
      break;
    case ReportFormat::JSON:
      write(jsonAuditReport(sheet, audits));
      break;
    case ReportFormat::GRADESCOPE:  // parseCheckCommand refuses it with --audit
      throw CheckError("an audit has no Gradescope report");
  }
  return auditClean(audits) ? 0 : 1;
}

// Writes the sheet's practice copy, once it reads as a sheet of its own.
int practice(const Sheet& sheet, std::string_view text, const CheckCommand& command) {
  const std::string copy = practiceSheet(sheet, text);
  try {
    validateSheet(readSheet(copy, command.sheetPath, limitsOf(command)), limitsOf(command));
  } catch (const SheetError& error) {
    throw CheckError("the practice copy does not read as a sheet: " + error.message());
  }
  write(copy);
  return 0;
}

}  // namespace

int runRaevalCheck(int argc, const char* const* argv) {
  useBinaryStandardStreams();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  constexpr const char* kRefused = "The exercise sheet was refused, so no answer was graded:";
  CheckCommand command;
  try {
    command = parseCheckCommand(arguments);
  } catch (const CheckError& error) {
    // Gradescope reads its results file whatever went wrong: a command line
    // that asks for it gets one that says why, for the staff.
    return refuse("raeval-check: " + std::string(error.what()) + "\nTry 'raeval-check --help'.",
                  kNotGraded, asksForGradescope(arguments));
  }
  try {
    if (command.mode == CheckCommand::Mode::HELP) {
      write(checkUsage());
      return 0;
    }
    if (command.mode == CheckCommand::Mode::VERSION) {
      write(std::string("raeval-check ") + RAEVAL_VERSION + "\n");
      return 0;
    }
  } catch (const CheckError& error) {
    fail("raeval-check: " + std::string(error.what()));
    return 2;
  }
  const bool gradescope = command.format == ReportFormat::GRADESCOPE;
  std::optional<Sheet> sheet;
  std::string sheetText;
  try {
    sheetText = readSheetFile(command.sheetPath);
    sheet = readSheet(sheetText, command.sheetPath, limitsOf(command));
    validateSheet(*sheet, limitsOf(command));
  } catch (const SheetError& error) {
    return refuse(error.what(), kRefused, gradescope);
  } catch (const CheckError& error) {
    return refuse("raeval-check: " + std::string(error.what()), kRefused, gradescope);
  } catch (const std::bad_alloc&) {
    return refuse("raeval-check: out of memory", kRefused, gradescope);
  }
  try {
    switch (command.mode) {
      case CheckCommand::Mode::AUDIT:
        return audit(*sheet, command);
      case CheckCommand::Mode::PRACTICE:
        return practice(*sheet, sheetText, command);
      case CheckCommand::Mode::CHECK:
        return check(*sheet, command);
      case CheckCommand::Mode::HELP:
      case CheckCommand::Mode::VERSION:
        break;  // answered before any sheet is read
    }
    return 2;
  } catch (const SheetError& error) {
    return refuse(error.what(), kRefused, gradescope);
  } catch (const CheckError& error) {
    return refuse("raeval-check: " + std::string(error.what()), kNotGraded, gradescope);
  } catch (const std::bad_alloc&) {
    return refuse("raeval-check: out of memory", kNotGraded, gradescope);
  }
}
