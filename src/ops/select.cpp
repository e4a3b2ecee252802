/*
 * Keeps a relation's rows that satisfy a condition, decoding each row into value views.
 * tableSelect streams the matches through writeSelection when it is given a writer; with no
 * writer, or when writeSelection declines, it adds them to an empty table shaped like the source.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ops/operators.h"
#include "query/condition.h"

bool writeSelection(const Relation& source, const Condition& condition, RowWriter& writer) {
  // Declines before begin when any row lacks a value the condition reads, so nothing half-written
  // reaches the writer and the fallback in tableSelect raises the short-row error.
  if (source.rowCount() > 0 && source.rows().shortestRow() < condition.valuesNeeded()) return false;
  std::vector<ValueView> views;
  views.reserve(widestRow(source));
  writer.begin(source.name(), source.schema(), longestLine(source));
  source.rows().forEachDecoded(views,
                               [&](const unsigned char*, const std::vector<ValueView>& values) {
                                 if (condition.evaluate(values))
                                   writer.row(values.data(), values.size());
                               });
  writer.end();
  return true;
}

Table tableSelect(const Relation& source, const Condition& condition, RowWriter* writer) {
  Table result = emptyTableLike(source);
  // When the writer takes the rows, the table returned stays empty.
  if (writer != nullptr && writeSelection(source, condition, *writer)) return result;
  std::vector<ValueView> views;
  source.rows().forEachDecoded(views,
                               [&](const unsigned char*, const std::vector<ValueView>& values) {
                                 if (condition.evaluate(values))
                                   result.addRow(values.data(), values.size());
                               });
  return result;
}
