/*
 * Reads the input's tables line by line: a non-empty line opens a table with its header, and the
 * non-empty lines after it are its rows until a blank line ends it. Every line is echoed, and a
 * run of blank lines is written only when the next non-empty line comes, so blank lines at the end
 * of the input are never written.
 */
#include "io/table_loader.h"

#include <string_view>
#include <utility>

#include "io/input_reader.h"

void loadTables(LineReader& input, LineOutput& out, TableRegistry& registry,
                std::vector<HeaderRead>* headers) {
  std::size_t pendingEmptyLines = 0;
  PackedRowBuilder row;
  while (!input.atEnd()) {
    std::string_view line = input.readLine();
    if (line.empty()) {
      ++pendingEmptyLines;
      continue;
    }
    out.writeEmptyLines(pendingEmptyLines);
    pendingEmptyLines = 0;
    input.echo(line, out);
    Table table = readTableHeader(line);
    if (headers != nullptr) {
      // stored is true only when no table of this name is registered yet; this is asked before
      // registerTable below adds this one.
      headers->push_back(HeaderRead{table.name, table.schema, input.lastLineNumber(),
                                    registry.findTable(table.name) == nullptr});
    }
    while (!input.atEnd()) {
      line = input.readLine();
      if (line.empty()) {
        ++pendingEmptyLines;
        // The blank line that ends a table is counted, so it is written just before the next
        // header.
        break;
      }
      input.echo(line, out);
      readDataRow(line, table, row);
    }
    registry.registerTable(std::move(table));
  }
}
