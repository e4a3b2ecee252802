/*
 * Prints results: TablePrinter writes the schema line and the rows through a LineOutput, and
 * printedRow renders a row into a string. printTable walks an operand, a product by cursor or a
 * relation by its decoded rows, reusing one vector of value views.
 */
#include "io/printer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

void TablePrinter::start(const std::string& name, const Schema& schema, std::size_t longestLine) {
  out_.reserveLine(longestLine);
  out_.put(name);
  out_.put('(');
  for (std::size_t i = 0; i < schema.size(); ++i) {
    const Attribute& attribute = schema[i];
    // Attributes are separated by a comma and a space, unlike row values, which take a comma
    // alone.
    if (i > 0) out_.put(", ");
    out_.put(attribute.name());
    if (attribute.isChar()) {
      out_.put(" char(");
      out_.putInt(attribute.length());
      out_.put(')');
    } else {
      out_.put(" int");
    }
  }
  out_.put(')');
  out_.endLine();
}

void TablePrinter::row(const ValueView* values, std::size_t count) {
  putRow(out_, values, count);
  out_.endLine();
}

namespace {

// What putRow puts, appended to a text.
struct TextOut {
  std::string& text;
  void put(char c) { text.push_back(c); }
  void put(std::string_view part) { text.append(part); }
  void putInt(std::int64_t n) { text += std::to_string(n); }
};

}  // namespace

std::string printedRow(const ValueView* values, std::size_t count) {
  std::string text;
  TextOut out{text};
  putRow(out, values, count);
  return text;
}

// The empty line that follows the last row.
void TablePrinter::end() { out_.endLine(); }

void printTable(const Operand& table, LineOutput& out) {
  TablePrinter printer(out);
  std::vector<ValueView> views;
  if (const Product* product = table.product()) {
    std::size_t widest = 0;
    // A product row joins one row from each factor, so its widest row is the sum of the factors'
    // widest rows.
    for (const Relation& factor : product->factors()) widest += widestRow(factor);
    views.reserve(widest);
    printer.begin(table.name(), table.schema(), longestLine(*product));
    ProductCursor cursor(*product);
    while (cursor.next()) {
      viewsOfParts(cursor.parts().data(), cursor.parts().size(), views);
      printer.row(views.data(), views.size());
    }
  } else {
    const Relation& relation = *table.relation();
    views.reserve(widestRow(relation));
    printer.begin(table.name(), table.schema(), longestLine(relation));
    // The row's raw bytes are not used; only its decoded values are printed.
    relation.rows().forEachDecoded(
        views, [&printer](const unsigned char*, const std::vector<ValueView>& values) {
          printer.row(values.data(), values.size());
        });
  }
  printer.end();
}
