// The whole run of raeval-check.
#pragma once

// Runs raeval-check as the command line asks (see checkUsage()): reads the
// sheet, checks the answers or audits the sheet, and writes the report on
// standard output. Returns the exit status: 0 when every answer is right
// (an audit: no mutant survives), 1 when some answer is not, 2 for a bad
// command line, a file that cannot be read or a refused sheet (a message
// on standard error), 3 when the report is written but the clock stopped
// the check of some answer (the grader ran out of time: no grade).
int runRaevalCheck(int argc, const char* const* argv);
