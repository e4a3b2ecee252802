/*
 * Command-line entry that reads one input file whole, in binary, and evaluates it while recording
 * a query trace. It then prints the trace as JSON; the evaluation's own output goes to a string
 * and is dropped.
 */
#include "io/trace_tool.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "io/driver.h"
#include "io/output.h"
#include "io/trace_json.h"
#include "platform/standard_streams.h"
#include "query/trace.h"

int runRaevalTrace(int argc, const char* const* argv) {
  useBinaryStandardStreams();
  if (argc != 2) {
    std::cerr << "usage: raeval-trace INPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Only an error state other than end of file fails, and that includes a file that would not
  // open.
  if (!in.good() && !in.eof()) {
    std::cerr << "raeval-trace: cannot read " << argv[1] << '\n';
    return 1;
  }
  QueryTrace trace;
  StringOutput out;
  // A false return is reported as memory running out.
  if (!evaluateInputWithinMemory(input, out, nullptr, &trace)) {
    std::cerr << "raeval-trace: out of memory\n";
    return 1;
  }
  std::cout << traceToJson(trace);
  return 0;
}
