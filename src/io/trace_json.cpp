/*
 * Turns a query trace, or an input analysis, into JSON text through JsonWriter, whose calls must
 * nest: each begin has its end, and each key is followed by exactly one value. traceToJson first
 * puts the trace's nodes in post-order without recursion. It then maps each node index to its
 * place in that order, so that parent, children and stopped refer to the written array. The
 * helpers write the schemas, token lists and keyword lists that both outputs share.
 */
#include "io/trace_json.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/json_writer.h"
#include "io/output.h"
#include "io/printer.h"
#include "ops/forms.h"
#include "query/condition.h"

namespace {

// [{"name":"id","type":"int"},{"name":"name","type":"char","length":20}]
void putSchema(JsonWriter& json, const Schema& schema) {
  // An attribute gets a length key only when it is char; an int has just its name and type.
  json.beginArray();
  for (const Attribute& attribute : schema) {
    json.beginObject();
    json.key("name").string(attribute.name());
    if (attribute.isChar()) {
      json.key("type").string("char");
      json.key("length").number(attribute.length());
    } else {
      json.key("type").string("int");
    }
    json.endObject();
  }
  json.endArray();
}

// ["UNION","MINUS",...]: the keyword of each entry, in the table's order.
template <class Entries, class Spelling>
void putKeywords(JsonWriter& json, const Entries& entries, Spelling spelling) {
  // spelling maps each entry to its keyword text, so any table of entries can be written given
  // such a function.
  json.beginArray();
  for (const auto& entry : entries) json.string(spelling(entry));
  json.endArray();
}

// [{"kind":"keyword","first":1,"last":7},...]
void putTokens(JsonWriter& json, const std::vector<Token>& tokens) {
  json.beginArray();
  for (const Token& token : tokens) {
    json.beginObject();
    json.key("kind").string(tokenKindName(token.kind));
    json.key("first").number(token.first);
    json.key("last").number(token.last);
    json.endObject();
  }
  json.endArray();
}

}  // namespace

std::string traceToJson(const QueryTrace& trace) {
  const std::vector<TraceNode>& nodes = trace.nodes();
  // Reading ends for an operand before its form: children first, then the
  // node, without recursion (queries nest a thousand deep).
  std::vector<std::size_t> order;
  std::vector<std::size_t> unfinished;
  std::vector<std::pair<std::size_t, std::size_t>> stack;  // node, children visited
  // Each node with a negative parent starts its own walk, and only nodes reached from such a root
  // are written; any other node keeps position -1.
  for (std::size_t root = 0; root < nodes.size(); ++root) {
    if (nodes[root].parent >= 0) continue;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
      // The references are bound to the stack's back, so visited++ updates the stored count. The
      // emplace_back after it may move the stack, which is why the loop continues at once and
      // binds them again.
      auto& [index, visited] = stack.back();
      if (visited < nodes[index].children.size()) {
        const std::size_t child = nodes[index].children[visited++];
        stack.emplace_back(child, 0);
        continue;
      }
      (nodes[index].done ? order : unfinished).push_back(index);
      stack.pop_back();
    }
  }
  // The unfinished ones, outermost first: the one reading stopped in last.
  order.insert(order.end(), unfinished.rbegin(), unfinished.rend());
  // position[i] is node i's index in the written array, or -1 for a node that is not written.
  std::vector<long long> position(nodes.size(), -1);
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<long long>(i);

  JsonWriter json;
  json.beginObject();
  json.key("nodes").beginArray();
  for (const std::size_t index : order) {
    const TraceNode& node = nodes[index];
    json.lineBreak().beginObject();
    json.key("label").string(node.label);
    json.key("args").string(node.args);
    json.key("arguments").beginArray();
    for (const auto& argument : node.arguments) {
      json.beginObject();
      json.key("first").number(argument.first);
      json.key("last").number(argument.last);
      json.key("text").string(argument.text);
      json.endObject();
    }
    json.endArray();
    json.key("first").number(node.first);
    json.key("last").number(node.last);
    // The parent and the children are written as positions in this array, not as trace indexes, so
    // a reader can index the nodes directly.
    json.key("parent").number(node.parent < 0 ? -1
                                              : position[static_cast<std::size_t>(node.parent)]);
    json.key("children").beginArray();
    for (const std::size_t child : node.children) json.number(position[child]);
    json.endArray();
    json.key("done").boolean(node.done);
    json.key("rows").number(node.rows);
    // Only a finished node has a result. An unfinished one writes an empty table string and an
    // empty schema array, so every node carries the same keys.
    if (node.done) {
      StringOutput printed;
      printTable(node.table, printed);
      json.key("table").string(printed.text());
      json.key("schema");
      putSchema(json, node.table.schema);
    } else {
      json.key("table").string("");
      json.key("schema").beginArray().endArray();
    }
    json.endObject();
  }
  json.endArray();
  json.key("tokens");
  putTokens(json, trace.tokens());
  json.key("tracedRows").number(kTracedRows);
  // stopped is a trace index, mapped to its position like parent; a negative index means no error
  // and is written as -1.
  json.key("stopped").number(
      trace.stopped() < 0 ? -1 : position[static_cast<std::size_t>(trace.stopped())]);
  json.endObject();
  // take is called on an rvalue, moving the text out of the writer, and a newline ends the output.
  return std::move(json).take() + "\n";
}

// Writes the analysis in a fixed key order. error is null exactly when the message is empty, so
// line and column appear only with a message.
std::string analysisToJson(const InputAnalysis& analysis) {
  JsonWriter json;
  json.beginObject();
  json.key("bom").boolean(analysis.byteOrderMark);
  json.key("tokens");
  putTokens(json, analysis.tokens);
  json.key("tables").beginArray();
  for (const HeaderRead& header : analysis.headers) {
    json.lineBreak().beginObject();
    json.key("name").string(header.name);
    json.key("line").number(header.line);
    json.key("stored").boolean(header.stored);
    json.key("attributes");
    // A header's schema uses the same shape as a node's schema in the trace.
    putSchema(json, header.schema);
    json.endObject();
  }
  json.endArray();
  json.key("error");
  if (analysis.message.empty()) {
    json.null();
  } else {
    json.beginObject();
    json.key("line").number(analysis.line);
    json.key("column").number(analysis.column);
    json.key("message").string(analysis.message);
    json.endObject();
  }
  json.key("keywords").beginObject();
  json.key("forms");
  // Forms are spelled from each form's kind through operatorKeyword, and conditions from each
  // keyword's own text, both in their tables' order.
  putKeywords(json, kOperatorForms,
              [](const OperatorForm& form) { return operatorKeyword(form.kind); });
  json.key("conditions");
  putKeywords(json, kConditionKeywords,
              [](const ConditionKeyword& condition) { return condition.keyword; });
  json.endObject();
  json.endObject();
  return std::move(json).take() + "\n";
}
