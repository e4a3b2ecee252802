/*
 * Turns raeval-check's argument list into a CheckCommand and supplies the small helpers around it.
 * parseCheckCommand reads the arguments in one pass. It separates operands from options, whose
 * values come after '=' or as the next argument, and reads numbers through two strict decimal
 * readers. It then checks which operands and options the chosen mode allows. Every refusal is
 * thrown as a CheckError. gradeBookPath names the CSV that sits beside a class-report page,
 * asksForGradescope scans for the flag without parsing, and checkUsage returns the help text.
 */
#include "checktool/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "checktool/check_error.h"

namespace {

// A text shorter than prefix compares unequal, so a short argument is simply not a match.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The most any whole-number option takes: every count the checker keeps
// from one holds it with room to spare.
constexpr long long kMostWhole = 999'999'999'999;
// The most seconds --time-limit takes: its milliseconds fit the 32 bits the
// limit is kept in.
constexpr double kMostSeconds = 4'294'967;

// most is the cap as printed in the message, so it has to be kept equal to the constant it stands
// for.
[[noreturn]] void refuseAbove(const std::string& option, const std::string& most,
                              const std::string& text) {
  throw CheckError(option + " needs a number up to " + most + ", not '" + text + "'");
}

// A positive decimal number, whole or with a fraction: "2", "0.5", up to
// kMostSeconds.
double positiveSeconds(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // strtod alone would accept a sign, leading spaces, exponents, hex and "inf"; allowing only
  // digits and dots rules these out, and requiring end to reach the text's end refuses "1.2.3" or
  // "." where strtod stops early.
  const bool digitsOnly = text.find_first_not_of("0123456789.") == std::string::npos;
  // ERANGE is let through: a run of digits too long for a double overflows to a huge value, which
  // the cap below then refuses with the "up to" message.
  if (text.empty() || !digitsOnly || end != text.c_str() + text.size() ||
      (errno != 0 && errno != ERANGE) || std::isnan(value) || value <= 0)
    throw CheckError(option + " needs a positive number, not '" + text + "'");
  // The cap is 4294967 because 4294967 s is 4294967000 ms, below 2^32 = 4294967296, while 4294968
  // s would not fit.
  if (value > kMostSeconds) refuseAbove(option, "4294967", text);
  return value;
}

// A positive whole number in decimal digits, up to kMostWhole.
long long positiveWholeNumber(const std::string& option, const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    throw CheckError(option + " needs a positive whole number, not '" + text + "'");
  long long value = 0;
  // The cap is checked after each digit, so value stays below ten times kMostWhole plus 9 and
  // never overflows long long, however long the text. "1000000000000" is refused at its thirteenth
  // digit. Leading zeros pass, so "007" gives 7.
  for (const char digit : text) {
    value = value * 10 + (digit - '0');
    if (value > kMostWhole) refuseAbove(option, "999999999999", text);
  }
  // Zero is caught only after the loop, so "0" and "000" both end here, with the same message as a
  // non-number.
  if (value == 0) throw CheckError(option + " needs a positive whole number, not '" + text + "'");
  return value;
}

}  // namespace

CheckCommand parseCheckCommand(const std::vector<std::string>& arguments) {
  CheckCommand command;
  std::vector<std::string> operands;
  bool formatGiven = false;
  // Repeating the same format is accepted; only two different ones conflict, so "--json --json"
  // passes while "--json --gradescope" throws.
  auto setFormat = [&](ReportFormat format) {
    if (formatGiven && command.format != format)
      throw CheckError("--json and --gradescope exclude each other");
    formatGiven = true;
    command.format = format;
  };
  bool modeGiven = false;
  // Like setFormat: a mode flag may repeat, but AUDIT and PRACTICE together throw.
  auto setMode = [&](CheckCommand::Mode mode) {
    if (modeGiven && command.mode != mode)
      throw CheckError("--audit and --practice exclude each other");
    modeGiven = true;
    command.mode = mode;
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and everything after "--" are operands, so a path beginning with a dash can be
    // given after "--".
    if (optionsEnded || !startsWith(argument, "-") || argument == "-") {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = argument;
    std::optional<std::string> value;
    // The split is at the first '=', so a value may itself hold '='; a value given this way to an
    // option that takes none is refused below.
    if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const bool takesValue = name == "--work-limit" || name == "--memory-limit" ||
                            name == "--time-limit" || name == "--exercise" ||
                            name == "--decide-rows" || name == "--decide-work" ||
                            name == "--class-report";
    // Otherwise the next argument is the value whatever it looks like, so "--exercise --json" sets
    // the exercise to "--json"; an option that is the last argument throws.
    if (takesValue && !value) {
      if (i + 1 == arguments.size()) throw CheckError(name + " needs a value");
      value = arguments[++i];
    }
    if (!takesValue && value) throw CheckError(name + " takes no value");
    // Help and version return at once, before the operand checks, so "--help" needs no SHEET and
    // later arguments go unread; errors in arguments before it still throw.
    if (name == "--help" || name == "-h") {
      command.mode = CheckCommand::Mode::HELP;
      return command;
    } else if (name == "--version") {
      command.mode = CheckCommand::Mode::VERSION;
      return command;
    } else if (name == "--audit") {
      setMode(CheckCommand::Mode::AUDIT);
    } else if (name == "--practice") {
      setMode(CheckCommand::Mode::PRACTICE);
    } else if (name == "--json") {
      setFormat(ReportFormat::JSON);
    } else if (name == "--gradescope") {
      setFormat(ReportFormat::GRADESCOPE);
    } else if (name == "--batch") {
      command.batch = true;
    } else if (name == "--exercise") {
      if (value->empty()) throw CheckError("--exercise needs an exercise id");
      command.exercise = *value;
    } else if (name == "--work-limit") {
      command.workLimit = positiveWholeNumber(name, *value);
    } else if (name == "--time-limit") {
      command.timeLimitSeconds = positiveSeconds(name, *value);
    } else if (name == "--memory-limit") {
      command.memoryLimitMiB = positiveWholeNumber(name, *value);
    } else if (name == "--decide-rows") {
      // Only the exact text "0" means no decision; "00" goes to positiveWholeNumber, which refuses
      // zero.
      command.decideRows = *value == "0" ? 0 : positiveWholeNumber(name, *value);
    } else if (name == "--decide-work") {
      command.decideWork = positiveWholeNumber(name, *value);
    } else if (name == "--class-report") {
      if (value->empty()) throw CheckError("--class-report needs a file name");
      command.classReport = *value;
    } else {
      throw CheckError("unknown option " + name);
    }
  }
  // The first operand is always the sheet; the rest are answers, or folders with --batch.
  if (operands.empty()) throw CheckError("no SHEET given");
  command.sheetPath = operands.front();
  command.answerPaths.assign(operands.begin() + 1, operands.end());
  switch (command.mode) {
    case CheckCommand::Mode::AUDIT:
      if (!command.answerPaths.empty()) throw CheckError("--audit takes a SHEET and no ANSWER");
      // AUDIT allows --json but not --gradescope, while PRACTICE below refuses either one, tested
      // through formatGiven rather than the final format.
      if (command.batch || command.exercise || command.format == ReportFormat::GRADESCOPE)
        throw CheckError("--audit takes no --batch, --exercise or --gradescope");
      if (command.classReport) throw CheckError("--audit takes no --class-report");
      break;
    case CheckCommand::Mode::PRACTICE:
      if (!command.answerPaths.empty()) throw CheckError("--practice takes a SHEET and no ANSWER");
      if (command.batch || command.exercise || formatGiven)
        throw CheckError("--practice takes no --batch, --exercise, --json or --gradescope");
      if (command.classReport) throw CheckError("--practice takes no --class-report");
      break;
    case CheckCommand::Mode::CHECK:
      if (command.answerPaths.empty()) throw CheckError("no ANSWER given");
      // --class-report can go with the default format or with --json, whose report then gains its
      // "class" section, but not with --gradescope.
      if (command.classReport && command.format == ReportFormat::GRADESCOPE)
        throw CheckError("--class-report and --gradescope exclude each other");
      break;
    case CheckCommand::Mode::HELP:
    case CheckCommand::Mode::VERSION:
      break;  // returned as soon as read
  }
  return command;
}

std::string gradeBookPath(const std::string& htmlPath) {
  const std::string ending = ".html";
  // "class.html" gives "class.csv". A name that is only ".html", or lacks that exact lowercase
  // ending, keeps its whole text and gains ".csv", so "out" gives "out.csv".
  if (htmlPath.size() > ending.size() &&
      htmlPath.compare(htmlPath.size() - ending.size(), ending.size(), ending) == 0)
    return htmlPath.substr(0, htmlPath.size() - ending.size()) + ".csv";
  return htmlPath + ".csv";
}

// Scans the raw arguments without parsing them and stops at "--" as parseCheckCommand does, so it
// gives an answer even for a command line that parseCheckCommand refuses; only the exact text
// "--gradescope" counts.
bool asksForGradescope(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--gradescope") return true;
  }
  return false;
}

std::string checkUsage() {
  // The raw string keeps the text exactly as printed; the options and mode restrictions it
  // describes have to match what parseCheckCommand reads and refuses.
  return R"(Usage: raeval-check [OPTIONS] SHEET ANSWER...
       raeval-check --batch [OPTIONS] SHEET FOLDER...
       raeval-check --audit [--json] SHEET
       raeval-check --practice SHEET

Checks answers to the exercises of a sheet: each answer runs on every
instance of its exercise beside the exercise's reference, and gets one
verdict per instance: right, wrong-result, wrong-schema, error,
not-allowed, limit or missing.

An ANSWER is a raeval input file (its first line is the query; its
exercise is its file name less .txt), an .answers file (a line "=== ID"
and the query below it, for each exercise), or a folder holding such
files. All the ANSWERs of a run make one submission; with --batch, each
FOLDER holds submissions, one per folder or .answers file in it.

Options:
  --audit              check the sheet itself: make the usual mistakes in
                       each reference and list those no instance catches
  --practice           write the sheet as a student's copy for checking
                       answers on their own machine: without its hidden
                       instances, the exercises that have only hidden ones
                       and its comment (the references stay: the check
                       needs them)
  --batch              each FOLDER holds one submission per entry
  --exercise ID        check exercise ID only; a .txt answer answers it
  --json               write the report as JSON
  --gradescope         write Gradescope's results.json
  --class-report FILE  also write what the class got wrong as a page, FILE
                       (one HTML file), each wrong answer grouped by its
                       mistake, and the points per student per exercise
                       beside it (FILE less .html, plus .csv); with --json,
                       the same facts in the report's "class" section
  --work-limit N       the steps of work of one evaluation (default
                       200000000): each row an operator steps over, builds
                       or merges counts one, as does each comparison past a
                       condition's first on a row; past it, the verdict is
                       limit
  --memory-limit MIB   for one evaluation (default 320)
  --time-limit SECONDS for one evaluation, a safety net for work the steps
                       count poorly (default 60)
  --decide-rows N      decide answers the instances accept on every database
                       of up to N rows the sheet allows (default 5; 0: no
                       decision)
  --decide-work N      the steps of work that search may take for one
                       answer (default 600000): each row count tried for
                       a table, value tried for a cell and database made
                       counts one; a search cut short says the size it
                       finished
  --help               print this help and exit
  --version            print the version and exit

Exit status: 0 when every answer is right (or the audit found no mutant
that every instance accepts), 1 when some answer is not right (or some
mutant escapes), 2 for a bad command line, a file that cannot be read or
a refused sheet.
)";
}
