// raeval-trace, the operator tree of a query for the notebook extension: the
// trace that the page draws, from the command line.
#pragma once

// Runs raeval-trace INPUT: evaluates the input file as raeval does and
// writes the query's trace (traceToJson) on standard output. Returns 0; 2
// without exactly one argument (the usage on standard error); 1 when the
// file cannot be read or memory runs out (a message on standard error).
int runRaevalTrace(int argc, const char* const* argv);
