/*
 * Hands the command line to runRaevalTrace and returns its result.
 */
#include "io/trace_tool.h"

int main(int argc, char** argv) { return runRaevalTrace(argc, argv); }
