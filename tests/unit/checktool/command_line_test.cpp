/*
 * Tests the check tool's command line: parseCheckCommand turns an argument list into a
 * CheckCommand or throws a CheckError, and asksForGradescope reads the raw arguments on its own.
 * Refusals are checked by their exact message text, so changing a message means changing these
 * tables. Values are read both as --option=value and as --option value, and everything after -- is
 * taken as a file name.
 */
#include "checktool/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checktool/check_error.h"

namespace {

using Arguments = std::vector<std::string>;

// The first positional is the sheet and the rest are answers, wherever options fall between them.
// After --, "--b.txt" is an answer, not an option. Options not given stay unset, and batch stays
// false.
TEST(CheckCommandLine, ReadsOptionsAnywhereAndBothValueForms) {
  const CheckCommand command = parseCheckCommand(
      {"s.sheet", "--time-limit=0.5", "a.txt", "--memory-limit", "64", "--json", "--", "--b.txt"});
  EXPECT_EQ(command.mode, CheckCommand::Mode::CHECK);
  EXPECT_EQ(command.format, ReportFormat::JSON);
  EXPECT_EQ(command.sheetPath, "s.sheet");
  EXPECT_EQ(command.answerPaths, (Arguments{"a.txt", "--b.txt"}));
  EXPECT_DOUBLE_EQ(command.timeLimitSeconds, 0.5);
  EXPECT_EQ(command.memoryLimitMiB, 64);
  EXPECT_FALSE(command.batch);
  EXPECT_FALSE(command.exercise.has_value());
  EXPECT_FALSE(command.decideRows.has_value());
  EXPECT_FALSE(command.workLimit.has_value());
  EXPECT_EQ(parseCheckCommand({"--work-limit", "7000", "s.sheet", "a"}).workLimit, 7000);
  // --decide-rows takes 0, though its refusal message asks for a positive whole number and
  // --work-limit=0 is refused further down.
  EXPECT_EQ(parseCheckCommand({"--decide-rows=0", "s.sheet", "a"}).decideRows, 0);
  EXPECT_EQ(parseCheckCommand({"--decide-rows", "6", "s.sheet", "a"}).decideRows, 6);
}

TEST(CheckCommandLine, HelpAndVersionWinOverWhatFollows) {
  // HELP wins even with an unknown option after it, which would otherwise be refused as -x is in
  // the last test.
  EXPECT_EQ(parseCheckCommand({"--help", "--nonsense"}).mode, CheckCommand::Mode::HELP);
  EXPECT_EQ(parseCheckCommand({"-h"}).mode, CheckCommand::Mode::HELP);
  EXPECT_EQ(parseCheckCommand({"--version"}).mode, CheckCommand::Mode::VERSION);
}

// Each numeric option at the most it takes, and past it: a value that would
// overflow what the checker keeps is refused, never wrapped or clamped.
TEST(CheckCommandLine, RefusesNumbersPastWhatTheLimitsHold) {
  // The tops are inclusive: 4294967 seconds, and 999999999999 for each whole-number limit.
  EXPECT_DOUBLE_EQ(parseCheckCommand({"--time-limit=4294967", "s", "a"}).timeLimitSeconds, 4294967);
  EXPECT_DOUBLE_EQ(parseCheckCommand({"--time-limit=0.0001", "s", "a"}).timeLimitSeconds, 0.0001);
  EXPECT_EQ(parseCheckCommand({"--work-limit=999999999999", "s", "a"}).workLimit, 999999999999);
  // Leading zeros don't count against the bound: thirteen digits still read as 64.
  EXPECT_EQ(parseCheckCommand({"--memory-limit=0000000000064", "s", "a"}).memoryLimitMiB, 64);
  EXPECT_EQ(parseCheckCommand({"--decide-rows=999999999999", "s", "a"}).decideRows, 999999999999);
  EXPECT_EQ(parseCheckCommand({"--decide-work=999999999999", "s", "a"}).decideWork, 999999999999);
  // Four hundred nines lie past any integer or double range, and the message still quotes the
  // whole text.
  const std::string huge(400, '9');
  // 4294967.5 is refused though it is only half past the top. The values past the unsigned and
  // signed 64-bit ranges must be refused, not read as wrapped values.
  const std::pair<std::string, std::string> cases[] = {
      {"--time-limit=4294967.5", "--time-limit needs a number up to 4294967, not '4294967.5'"},
      {"--time-limit=9300000000000000",
       "--time-limit needs a number up to 4294967, not '9300000000000000'"},
      {"--time-limit=" + huge, "--time-limit needs a number up to 4294967, not '" + huge + "'"},
      {"--work-limit=1000000000000",
       "--work-limit needs a number up to 999999999999, not '1000000000000'"},
      {"--work-limit=18446744073709551617",
       "--work-limit needs a number up to 999999999999, not '18446744073709551617'"},
      {"--memory-limit=" + huge,
       "--memory-limit needs a number up to 999999999999, not '" + huge + "'"},
      {"--decide-rows=9223372036854775808",
       "--decide-rows needs a number up to 999999999999, not '9223372036854775808'"},
      {"--decide-work=99999999999999999999",
       "--decide-work needs a number up to 999999999999, not '99999999999999999999'"},
  };
  // Each option must throw a CheckError with exactly that message. If one parses, ADD_FAILURE
  // records it and the loop goes on.
  for (const auto& [option, message] : cases) {
    try {
      parseCheckCommand({option, "s.sheet", "a"});
      ADD_FAILURE() << "accepted: " << option;
    } catch (const CheckError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

// --practice needs the sheet and no answer, and still takes a memory limit.
TEST(CheckCommandLine, PracticeTakesTheSheetAlone) {
  const CheckCommand command = parseCheckCommand({"--practice", "--memory-limit=8", "s.sheet"});
  EXPECT_EQ(command.mode, CheckCommand::Mode::PRACTICE);
  EXPECT_EQ(command.sheetPath, "s.sheet");
  EXPECT_TRUE(command.answerPaths.empty());
  EXPECT_EQ(command.memoryLimitMiB, 8);
}

// Gradescope's results are written even where the command line does not
// read, so whether they were asked for is read from the arguments alone.
TEST(CheckCommandLine, GradescopeIsAskedForByItsOptionBeforeAnyDoubleDash) {
  // --gradescope counts before -- even when another option's value, abc, is bad, since only the
  // arguments are read. It does not count when written as =yes or placed after --.
  const std::pair<Arguments, bool> cases[] = {
      {{"--work-limit", "abc", "--gradescope", "s.sheet", "a"}, true},
      {{"--gradescope=yes"}, false},
      {{"--", "--gradescope"}, false},
      {{"--json", "s.sheet", "a"}, false},
  };
  for (const auto& [arguments, asked] : cases) EXPECT_EQ(asksForGradescope(arguments), asked);
}

TEST(CheckCommandLine, RefusesWhatItCannotRun) {
  // Missing positionals come first, then mode shapes and exclusions, then bad values. "-1" after
  // --time-limit is read as its value and refused, and 1e3 is refused even though it is a number
  // written with an exponent.
  const std::pair<Arguments, std::string> cases[] = {
      {{}, "no SHEET given"},
      {{"s.sheet"}, "no ANSWER given"},
      {{"--audit", "s.sheet", "a.txt"}, "--audit takes a SHEET and no ANSWER"},
      {{"--audit", "--batch", "s.sheet"}, "--audit takes no --batch, --exercise or --gradescope"},
      {{"--practice", "s.sheet", "a.txt"}, "--practice takes a SHEET and no ANSWER"},
      {{"--practice", "--json", "s.sheet"},
       "--practice takes no --batch, --exercise, --json or --gradescope"},
      {{"--practice", "--audit", "s.sheet"}, "--audit and --practice exclude each other"},
      {{"--json", "--gradescope", "s.sheet", "a"}, "--json and --gradescope exclude each other"},
      {{"--time-limit", "-1", "s.sheet", "a"}, "--time-limit needs a positive number, not '-1'"},
      {{"--time-limit=1e3", "s.sheet", "a"}, "--time-limit needs a positive number, not '1e3'"},
      {{"--time-limit=0", "s.sheet", "a"}, "--time-limit needs a positive number, not '0'"},
      {{"--work-limit=0", "s.sheet", "a"}, "--work-limit needs a positive whole number, not '0'"},
      {{"--memory-limit=2.5", "s.sheet", "a"},
       "--memory-limit needs a positive whole number, not '2.5'"},
      {{"--decide-rows=-2", "s.sheet", "a"},
       "--decide-rows needs a positive whole number, not '-2'"},
      {{"--exercise=", "s.sheet", "a"}, "--exercise needs an exercise id"},
      {{"--json=yes", "s.sheet", "a"}, "--json takes no value"},
      {{"-x", "s.sheet", "a"}, "unknown option -x"},
  };
  for (const auto& [arguments, message] : cases) {
    try {
      parseCheckCommand(arguments);
      ADD_FAILURE() << "accepted: " << message;
    } catch (const CheckError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

}  // namespace
