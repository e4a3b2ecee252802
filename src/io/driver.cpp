/*
 * Runs one evaluation: it echoes the query line and the line after it, loads the tables through
 * out, then evaluates the query and prints the result. A QueryError becomes an "ERROR:" line, and
 * in the WithinMemory forms a bad_alloc becomes an out-of-memory line. runRaeval is the
 * command-line entry: runFiles opens the input, refuses an output that is the same file, writes
 * through FileOutput, and returns 1 for each failure.
 */
#include "io/driver.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "io/line_reader.h"
#include "io/printer.h"
#include "io/table_loader.h"
#include "model/memory_gate.h"
#include "model/query_error.h"
#include "model/table.h"
#include "ops/forms.h"
#include "platform/memory_limit.h"
#include "platform/open_file.h"
#include "platform/standard_streams.h"
#include "query/evaluator.h"

namespace {

// False also when either path does not exist, because equivalent then sets error, and an error
// counts as not the same file.
bool sameFile(const char* a, const char* b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

void evaluateInput(LineReader& lines, LineOutput& out, ErrorPlace* place, QueryTrace* trace) {
  const MemoryGateScope gate(requireMemory);
  TableRegistry registry;
  bool loaded = false;
  std::size_t column = 0;
  try {
    const std::string_view firstLine = lines.readLine();
    lines.echo(firstLine, out);
    // The query is copied out of the reader's buffer, which a later readLine may overwrite; the
    // memory check comes first, so an overlong line raises bad_alloc before the copy.
    requireMemory(firstLine.size());
    const std::string query(firstLine);
    if (lines.atEnd()) {
      out.endLine();
    } else {
      lines.echo(lines.readLine(), out);
    }
    loadTables(lines, out, registry);
    loaded = true;
    out.endLine();
    TablePrinter printer(out);
    const Operand result = evaluateQuery(query, registry, kOperatorForms, &column, trace, &printer);
    // When the evaluator wrote nothing through printer, the result is printed whole here.
    if (!printer.begun()) printTable(result, out);
  } catch (const QueryError& error) {
    // A partly built line is dropped, so the error line stands alone.
    out.discardLine();
    out.put("ERROR: ");
    out.put(error.message());
    out.endLine();
    if (place != nullptr) {
      // A loading error is raised by the line read last.
      if (loaded) {
        place->column = column;
      } else {
        place->line = lines.lastLineNumber();
      }
    }
  }
}

void evaluateInput(std::string_view input, LineOutput& out, ErrorPlace* place, QueryTrace* trace) {
  LineReader lines(input);
  evaluateInput(lines, out, place, trace);
}

bool evaluateInputWithinMemory(LineReader& lines, LineOutput& out, ErrorPlace* place,
                               QueryTrace* trace) {
  try {
    evaluateInput(lines, out, place, trace);
    return true;
  } catch (const std::bad_alloc&) {
    // The tables are gone by now; the line buffer keeps its capacity.
    out.discardLine();
    out.put("ERROR: ");
    out.put(msg::kOutOfMemory);
    out.endLine();
    return false;
  }
}

bool evaluateInputWithinMemory(std::string_view input, LineOutput& out, ErrorPlace* place,
                               QueryTrace* trace) {
  LineReader lines(input);
  return evaluateInputWithinMemory(lines, out, place, trace);
}

namespace {

// Memory that runs out before the output file is open leaves it alone.
void reportOutOfMemory() { std::cerr << "ERROR: " << msg::kOutOfMemory << std::endl; }

// The order matters: the input is checked first, and the same-file test comes before the output
// opens, since opening with "wb" would empty an input that is the output.
int runFiles(const char* inputPath, const char* outputPath) {
  const OpenFile input{std::fopen(inputPath, "rb")};
  // The first piece is read before the output file is opened: an input that
  // cannot be read at all leaves the output alone.
  std::optional<LineReader> lines;
  if (input.file != nullptr) lines.emplace(input.file);
  if (!lines || lines->failed()) {
    std::cerr << msg::kCannotOpenInput << inputPath << std::endl;
    return 1;
  }
  if (sameFile(inputPath, outputPath)) {
    std::cerr << msg::kSameFile << outputPath << std::endl;
    return 1;
  }
  // Binary mode: the output's bytes, line ends included, are the same on
  // every platform.
  std::FILE* file = std::fopen(outputPath, "wb");
  if (file == nullptr) {
    std::cerr << msg::kCannotOpenOutput << outputPath << std::endl;
    return 1;
  }

  FileOutput out(file);
  int status = 0;
  if (!evaluateInputWithinMemory(*lines, out)) {
    reportOutOfMemory();
    status = 1;
  }
  // A failed write or close outranks an out-of-memory status; an input that failed part way is
  // reported after the output is closed.
  if (!out.close()) {
    std::cerr << msg::kCannotWriteOutput << outputPath << std::endl;
    return 1;
  }
  if (lines->failed()) {
    std::cerr << msg::kCannotOpenInput << inputPath << std::endl;
    return 1;
  }
  return status;
}

}  // namespace

int runRaeval(int argc, const char* const* argv) {
  useBinaryStandardStreams();
  // -1 is returned only for missing arguments; every other failure gives 1.
  if (argc < 3) {
    std::cout << msg::kNotEnoughArguments << std::endl;
    return -1;
  }
  try {
    return runFiles(argv[1], argv[2]);
  } catch (const std::bad_alloc&) {
    reportOutOfMemory();
    return 1;
  }
}
