/*
 * Reads an input for analysis without printing anything: it takes the query line, skips the line
 * after it, and loads the tables into a throwaway registry while collecting each header. It then
 * evaluates the query against empty tables made from those headers and records the token trace. A
 * loading error's line is kept, or else a query error's column.
 */
#include "io/analysis.h"

#include <cstddef>
#include <utility>

#include "io/line_reader.h"
#include "io/output.h"
#include "model/query_error.h"
#include "model/table.h"
#include "ops/forms.h"
#include "query/evaluator.h"
#include "query/trace.h"
#include "text/byte_order_mark.h"

namespace {}  // namespace

InputAnalysis analyseInput(std::string_view input) {
  InputAnalysis analysis;
  analysis.byteOrderMark = input.starts_with(kByteOrderMark);
  LineReader lines(input);
  const std::string_view query = lines.readLine();
  // The second line is read only where there is one, so a one-line input reaches the loader
  // already at its end.
  if (!lines.atEnd()) lines.readLine();
  try {
    DiscardedOutput out;
    TableRegistry loaded;
    loadTables(lines, out, loaded, &analysis.headers);
  } catch (const QueryError& error) {
    analysis.message = error.message();
    analysis.line = lines.lastLineNumber();
  }
  // These tables are built from the collected headers alone and hold no rows, so only their
  // schemas are checked.
  TableRegistry schemas;
  for (const HeaderRead& header : analysis.headers) {
    schemas.registerTable(Table(header.name, header.schema));
  }
  QueryTrace trace;
  std::size_t column = 0;
  try {
    evaluateQuery(query, schemas, kOperatorForms, &column, &trace);
  } catch (const QueryError& error) {
    // A loading error comes first: the command line stops there.
    if (analysis.message.empty()) {
      analysis.message = error.message();
      analysis.column = column;
    }
  }
  analysis.tokens = trace.tokens();
  return analysis;
}
