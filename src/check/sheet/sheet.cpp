/*
 * Turns a sheet's text into a Sheet, refusing the whole sheet at its first fault by throwing
 * SheetError. SheetReader splits the text into lines and keeps one cursor over them, shared by
 * every reader. read passes each "=== " line to its block's reader through kBlocks, and a block's
 * "--- " sections go to their readers through readSections and that block's section table. Each
 * exercise's "--- instances" names are kept in pending_ and resolved only after the last block, so
 * an exercise may name instances defined below it. checkPoints then sums the points of every
 * exercise.
 */
#include "check/sheet/sheet.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "check/sheet/lines.h"
#include "check/sheet/sheet_schema.h"
#include "io/input_reader.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "io/table_loader.h"
#include "model/query_error.h"
#include "model/relation.h"
#include "text/byte_order_mark.h"
#include "text/chars.h"

namespace {

// Both markers need their trailing space: a line "===x" is neither a block nor a section and stays
// content text.
bool startsBlock(std::string_view line) { return line.starts_with("=== "); }
bool startsSection(std::string_view line) { return line.starts_with("--- "); }

// The words of text, split at spaces.
std::vector<std::string_view> words(std::string_view text) {
  // Runs of spaces give no empty word, and leading or trailing spaces are dropped: " a  b " gives
  // {"a", "b"}. Only the space splits; a tab stays inside a word.
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    found.push_back(text.substr(at, end - at));
    at = end;
  }
  return found;
}

// The first word of a "=== " or "--- " line and the rest after its space.
std::pair<std::string_view, std::string_view> nameAndRest(std::string_view line) {
  // Called only on lines that start with a 4-character marker. "=== exercise q1" gives
  // {"exercise", "q1"} and "--- text" gives {"text", ""}. The rest keeps any further spaces, and
  // "--- rows  set" gives the rest " set".
  std::string_view rest = line.substr(4);
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return {rest, {}};
  return {rest.substr(0, space), rest.substr(space + 1)};
}

// Refuses an empty id. Only ASCII letters, digits, "_", "-" and "." are taken.
bool isIdentifier(std::string_view id) {
  if (id.empty()) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

// Wraps text in double quotes for messages; a quote inside text is not escaped.
std::string quoted(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result.push_back('"');
  result.append(text);
  result.push_back('"');
  return result;
}

// A policy's values as a sheet spells them.
template <class Policy>
struct PolicyName {
  // The name field lets findByName and choices serve the row, column and hint tables alike.
  std::string_view name;
  Policy policy;
};

// The order of each of these tables is the order in which choices lists the values in a message.
constexpr std::array<PolicyName<RowPolicy>, 3> kRowPolicies = {{
    {"set", RowPolicy::SET},
    {"bag", RowPolicy::BAG},
    {"list", RowPolicy::LIST},
}};

constexpr std::array<PolicyName<ColumnPolicy>, 2> kColumnPolicies = {{
    {"position", ColumnPolicy::POSITION},
    {"names", ColumnPolicy::NAMES},
}};

// "--- hints" values: the highest level given.
constexpr std::array<PolicyName<int>, 4> kHintValues = {{
    {"none", 0},
    {"1", 1},
    {"1-2", 2},
    {"all", kHintLevels},
}};

// "set, bag or list".
template <class Names>
std::string choices(const Names& names) {
  // A comma goes before each name but the last, and " or " before the last: three names give "set,
  // bag or list", two give "position or names", and one gives just the name.
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i].name;
  }
  return text;
}

// An exercise as its block is read: what goes into the sheet's Exercise,
// and what is resolved once every block is read.
struct ExerciseDraft {
  // seen holds views of section names from the sheet's lines; it is used only to refuse a second
  // non-repeatable section.
  Exercise exercise;
  std::vector<std::string_view> seen;  // the sections read, by name
  std::vector<std::size_t> own;        // its own instances, indexes into Sheet::instances
  // Left empty (no "--- instances") it means all sheet-level instances. namedLine is where a fault
  // in those names is reported.
  std::optional<std::vector<std::string_view>> named;  // what "--- instances" names
  std::size_t namedLine = 0;
};

class SheetReader {
 public:
  SheetReader(std::string_view text, const std::string& path, const Limits& limits)
      : lines_(splitLines(withoutByteOrderMark(text))), limits_(limits) {
    sheet_.path = path;
  }

  // The loop's line always starts with "=== " or "--- ". readComment, readSections and content
  // each stop only at such a line or at the end.
  Sheet read() {
    readComment();
    bool first = true;
    while (at_ < lines_.size()) {
      const TextLine& line = lines_[at_++];
      const auto [kind, rest] = nameAndRest(line.text);
      if (startsSection(line.text)) {
        // Only an instance block ends at a section: its tables are its content.
        fail(line.number,
             "unknown section " + quoted("--- " + std::string(kind)) + " in an instance block");
      }
      const Block* block = findByName(kBlocks, kind);
      if (block == nullptr)
        fail(line.number, "unknown block " + quoted("=== " + std::string(kind)));
      // first makes "=== sheet" legal only as the first block, so a second one later is refused
      // too. Exercises copy the sheet block's defaults when their header is read, which needs the
      // sheet block to come first.
      if (block->mustComeFirst && !first) {
        fail(line.number, "the " + quoted("=== " + std::string(kind)) + " block must come first");
      }
      (this->*block->read)(line, rest);
      first = false;
    }
    if (sheet_.exercises.empty()) {
      fail(std::max<std::size_t>(lines_.size(), 1), "the sheet has no exercise");
    }
    // resolveInstances must run first: checkPoints walks each exercise's final instance list,
    // sheet-level instances included.
    resolveInstances();
    checkPoints();
    return std::move(sheet_);
  }

 private:
  // A block: "=== NAME ...", read by its reader from its header line on.
  struct Block {
    std::string_view name;
    bool mustComeFirst;
    void (SheetReader::*read)(const TextLine& header, std::string_view rest);
  };
  // A section of a block: "--- NAME ...", read by its reader after its
  // line; a section that is not repeatable stands once in a block.
  template <class Draft>
  struct Section {
    std::string_view name;
    bool repeatable;
    void (SheetReader::*read)(Draft& draft, const TextLine& section, std::string_view rest);
  };
  // An instance option: "NAME VALUE" after the visibility; read returns
  // false for a value it does not take.
  struct InstanceOption {
    std::string_view name;
    bool (SheetReader::*read)(Instance& instance, std::string_view value, const TextLine& header);
  };

  static const std::array<Block, 4> kBlocks;
  static const std::array<Section<Sheet>, 3> kSheetSections;
  static const std::array<Section<Constraints>, 4> kSchemaSections;
  static const std::array<Section<ExerciseDraft>, 10> kExerciseSections;
  static const std::array<InstanceOption, 2> kInstanceOptions;

  // A linear search that returns the first entry with that exact, case-sensitive name, as a
  // pointer into the static table, or nullptr.
  template <class Entries>
  static const typename Entries::value_type* findByName(const Entries& entries,
                                                        std::string_view name) {
    for (const auto& entry : entries) {
      if (entry.name == name) return &entry;
    }
    return nullptr;
  }

  // Being [[noreturn]] lets a caller use a pointer right after failing on its nullptr, as read
  // does with block.
  [[noreturn]] void fail(std::size_t line, const std::string& message) const {
    throw SheetError(sheet_.path, line, message);
  }

  // Runs from the start up to the first "=== " line. "#" lines are kept with their "#" and empty
  // lines are skipped. Any other line, a "--- " line included, is refused.
  void readComment() {
    for (; at_ < lines_.size() && !startsBlock(lines_[at_].text); ++at_) {
      const TextLine& line = lines_[at_];
      if (line.text.starts_with("#")) {
        sheet_.comment += std::string(line.text) + "\n";
      } else if (!line.text.empty()) {
        fail(line.number, "text before the first block");
      }
    }
  }

  // The lines up to the next block or section, trailing empty lines dropped:
  // a view of the sheet's lines, no copy (an instance's may be millions).
  std::span<const TextLine> content() {
    // Moves at_ to the next block or section line, or to the end. With lines "a", "", "" before
    // "--- x", it returns a span of "a" alone and leaves at_ on "--- x". Empty lines inside the
    // content are kept.
    const std::size_t begin = at_;
    for (; at_ < lines_.size(); ++at_) {
      const TextLine& line = lines_[at_];
      if (startsBlock(line.text) || startsSection(line.text)) break;
    }
    std::size_t end = at_;
    while (end > begin && lines_[end - 1].text.empty()) --end;
    return std::span<const TextLine>(lines_).subspan(begin, end - begin);
  }

  // Each line gets its own "\n", so line k of the result is element k of the span; an empty span
  // gives "". The reserve is the exact final size.
  static std::string joined(std::span<const TextLine> lines) {
    std::size_t size = 0;
    for (const TextLine& line : lines) size += line.text.size() + 1;
    std::string text;
    text.reserve(size);
    for (const TextLine& line : lines) {
      text += line.text;
      text += '\n';
    }
    return text;
  }

  // After a section that takes no content: only empty lines may follow it.
  void noContent(std::string_view name) {
    // Also moves at_ past the empty lines that may follow the section's line.
    const std::span<const TextLine> extra = content();
    if (!extra.empty()) {
      fail(extra.front().number, "text after " + quoted("--- " + std::string(name)));
    }
  }

  // Reads the sections of a block up to the next block or the end, each by
  // its entry of sections; text outside a section is refused. where ends
  // the message for an unknown section (" in the sheet block").
  template <class Draft, std::size_t N>
  void readSections(Draft& draft, const std::array<Section<Draft>, N>& sections,
                    std::vector<std::string_view>& seen, std::string_view where) {
    // Each pass first takes the lines before the next marker, so text between a block's header and
    // its first section is refused as well.
    for (;;) {
      const std::span<const TextLine> stray = content();
      if (!stray.empty()) fail(stray.front().number, "text outside a section");
      // Returns with at_ on the next block's line, which read then takes.
      if (at_ == lines_.size() || startsBlock(lines_[at_].text)) return;
      const TextLine& line = lines_[at_++];
      const auto [name, rest] = nameAndRest(line.text);
      const Section<Draft>* section = findByName(sections, name);
      if (section == nullptr) {
        fail(line.number,
             "unknown section " + quoted("--- " + std::string(name)) + std::string(where));
      }
      // Every section name goes into seen, but only a non-repeatable one is checked against it.
      if (!section->repeatable && std::find(seen.begin(), seen.end(), name) != seen.end()) {
        fail(line.number, "a second " + quoted("--- " + std::string(name)));
      }
      seen.push_back(name);
      (this->*section->read)(draft, line, rest);
    }
  }

  void readSheetBlock(const TextLine& header, std::string_view title) {
    // The title is everything after "sheet ", inner spaces included.
    if (title.empty()) fail(header.number, "the sheet has no title");
    sheet_.title = std::string(title);
    std::vector<std::string_view> seen;
    readSections(sheet_, kSheetSections, seen, " in the sheet block");
  }

  void readSheetText(Sheet& sheet, const TextLine& /*section*/, std::string_view /*rest*/) {
    // The text is kept verbatim up to the next marker, trailing empty lines dropped.
    sheet.text = joined(content());
  }

  void readSheetDecision(Sheet& sheet, const TextLine& section, std::string_view rest) {
    sheet.decisionPoints = decisionPoints(section, rest);
    // A nonzero decisionLine marks that the sheet block gave decision points; readExercise relies
    // on this to pick an exercise's default line.
    sheet.decisionLine = section.number;
  }

  void readSheetHints(Sheet& sheet, const TextLine& section, std::string_view rest) {
    sheet.hints = hintLevels(section, rest);
  }

  // "--- hints none|1|1-2|all": the highest level given.
  int hintLevels(const TextLine& section, std::string_view rest) {
    // Needs exactly one word: "--- hints 1-2" gives 2 and "--- hints all" gives kHintLevels. The
    // message quotes the rest as written.
    const std::vector<std::string_view> given = words(rest);
    const PolicyName<int>* found = given.size() == 1 ? findByName(kHintValues, given[0]) : nullptr;
    if (found == nullptr) {
      fail(section.number,
           "unknown hints value " + quoted(rest) + " (" + choices(kHintValues) + ")");
    }
    noContent("hints");
    return found->policy;
  }

  void readSchema(const TextLine& header, std::string_view /*rest*/) {
    // schemaLine stays 0 until a schema is read; line numbers start at 1, so any schema makes it
    // nonzero.
    if (sheet_.schemaLine != 0) {
      fail(header.number,
           "a second \"=== schema\" (the first at line " + std::to_string(sheet_.schemaLine) + ")");
    }
    sheet_.schemaLine = header.number;
    for (const TextLine& line : content()) {
      if (line.text.empty()) continue;
      // The empty table only holds the place until the try assigns the read header.
      Table table("");
      try {
        table = readTableHeader(line.text);
      } catch (const QueryError& error) {
        fail(line.number, "a table of the schema does not read: " + error.message());
      }
      for (const Table& other : sheet_.schema) {
        // Table names are compared as exact strings, so names that differ only in case count as
        // two tables.
        if (other.name == table.name) fail(line.number, "a second table " + quoted(table.name));
      }
      sheet_.schema.push_back(std::move(table));
    }
    if (sheet_.schema.empty()) fail(header.number, "the schema has no table");
    std::vector<std::string_view> seen;
    // The constraint sections come after the header lines, so the whole schema is known when each
    // one is checked.
    readSections(sheet_.constraints, kSchemaSections, seen, " in the schema block");
  }

  // Each constraint section: its reader, then its columns against the
  // schema; a fault is the section's.
  template <class Constraint>
  void readConstraint(std::vector<Constraint>& into, const TextLine& section,
                      Constraint (*read)(std::string_view), std::string_view rest) {
    // The constraint is given its line before its columns are checked. A SchemaError from reading
    // or checking is reported at the section's line, while other exceptions pass through.
    try {
      into.push_back(read(rest));
      into.back().line = section.number;
      checkConstraintColumns(sheet_.schema, into.back());
    } catch (const SchemaError& error) {
      fail(section.number, error.what());
    }
    // The section name is taken again from its own line, so each constraint kind shows its own
    // name in the "text after" message.
    noContent(nameAndRest(section.text).first);
  }

  void readKeySection(Constraints& constraints, const TextLine& section, std::string_view rest) {
    readConstraint(constraints.keys, section, &readKey, rest);
  }
  void readForeignKeySection(Constraints& constraints, const TextLine& section,
                             std::string_view rest) {
    readConstraint(constraints.foreignKeys, section, &readForeignKey, rest);
  }
  void readNeverEmptySection(Constraints& constraints, const TextLine& section,
                             std::string_view rest) {
    readConstraint(constraints.nonEmpty, section, &readNonEmpty, rest);
  }
  // A check is read against the schema's tables: its condition names
  // their columns.
  void readCheckSection(Constraints& constraints, const TextLine& section, std::string_view rest) {
    // readCheck reads the condition against the schema's tables, all of them already read above.
    try {
      constraints.checks.push_back(readCheck(rest, sheet_.schema));
      constraints.checks.back().line = section.number;
    } catch (const SchemaError& error) {
      fail(section.number, error.what());
    }
    noContent("check");
  }

  void readSheetInstance(const TextLine& header, std::string_view rest) {
    readInstance(header, rest, false);
  }

  // A number of points, digits alone; one past kMostPoints stands for any
  // larger number, which checkPoints refuses where it is summed.
  int pointsValue(std::string_view n, std::size_t line) const {
    // Only digits are taken, so no sign. A value past kMostPoints, or too large for 64 bits
    // (from_chars reports out of range), becomes kMostPoints + 1, which still fits an int.
    // "99999999999999999999" gives kMostPoints + 1.
    if (n.empty() || !std::all_of(n.begin(), n.end(), isDigit))
      fail(line, "points must be a whole number, not " + quoted(n));
    std::uint64_t points = 0;
    const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), points);
    if (error != std::errc() || end != n.data() + n.size() ||
        points > static_cast<std::uint64_t>(kMostPoints))
      return kMostPoints + 1;
    return static_cast<int>(points);
  }

  // Always returns true: pointsValue refuses a bad number itself, so "unknown instance option"
  // never comes from points.
  bool readPoints(Instance& instance, std::string_view n, const TextLine& header) {
    instance.points = pointsValue(n, header.number);
    return true;
  }

  // "--- decision points N": N.
  int decisionPoints(const TextLine& section, std::string_view rest) {
    // Needs exactly the two words "points" and N; "--- decision points 3 4" is refused.
    const std::vector<std::string_view> given = words(rest);
    if (given.size() != 2 || given[0] != "points")
      fail(section.number, "\"--- decision\" needs \"points N\", N a whole number");
    const int points = pointsValue(given[1], section.number);
    noContent("decision");
    return points;
  }

  // Returning false for any other value makes readInstance report the option as unknown. The flag
  // stops the default at readInstance from replacing the value given.
  bool readCounterexample(Instance& instance, std::string_view value, const TextLine& /*header*/) {
    if (value != "shown" && value != "hidden") return false;
    instance.counterexampleShown = value == "shown";
    counterexampleGiven_ = true;
    return true;
  }

  // Options come in name-value pairs from the third word on. "=== instance big hidden points 3
  // counterexample shown" reads points 3 and shown. A pair named twice takes its last value, and a
  // lone trailing name is refused as unknown.
  void readInstance(const TextLine& header, std::string_view rest, bool own) {
    const std::vector<std::string_view> options = words(rest);
    Instance instance;
    instance.line = header.number;
    instance.own = own;
    if (options.empty() || !isIdentifier(options[0])) {
      fail(header.number, "an instance needs a name of letters, digits, \"_\", \"-\" and \".\"");
    }
    instance.name = std::string(options[0]);
    // The name is checked against every instance read so far, exercises' own instances included,
    // so names are unique across the whole sheet.
    for (const Instance& other : sheet_.instances) {
      if (other.name == instance.name) {
        fail(header.number, "a second instance " + quoted(instance.name) + " (the first at line " +
                                std::to_string(other.line) + ")");
      }
    }
    if (options.size() < 2 || (options[1] != "visible" && options[1] != "hidden")) {
      fail(header.number, "instance " + quoted(instance.name) + " must be visible or hidden");
    }
    instance.visible = options[1] == "visible";
    counterexampleGiven_ = false;
    for (std::size_t i = 2; i < options.size(); i += 2) {
      const InstanceOption* option = findByName(kInstanceOptions, options[i]);
      if (option == nullptr || i + 1 == options.size() ||
          !(this->*option->read)(instance, options[i + 1], header)) {
        fail(header.number, "unknown instance option " + quoted(options[i]));
      }
    }
    // Without the option, a visible instance shows its counterexample and a hidden one does not.
    if (!counterexampleGiven_) instance.counterexampleShown = instance.visible;

    // An exercise's own instance ends at the next section too, so a section after its tables
    // belongs to the exercise again.
    const std::span<const TextLine> tables = content();
    instance.tablesText = joined(tables);
    // Loaded as the engine loads an input file's tables, the echo dropped.
    LineReader reader(instance.tablesText);
    DiscardedOutput echo;
    std::vector<HeaderRead> headers;
    try {
      // Empty content skips the loader, so headers stays empty and the instance is refused below
      // as having no table.
      if (!tables.empty()) loadTables(reader, echo, instance.registry, &headers);
    } catch (const QueryError& error) {
      // The reader counts lines of tablesText from 1, one per line of tables, so line k maps back
      // to tables[k - 1] and to its sheet line.
      fail(tables[reader.lastLineNumber() - 1].number,
           "a table of instance " + quoted(instance.name) + " does not load: " + error.message());
    }
    for (const HeaderRead& read : headers) {
      // A header the loader did not store, such as a later table of a name already loaded, is left
      // out of the names and lines.
      if (!read.stored) continue;
      instance.tableNames.push_back(read.name);
      instance.tableLines.push_back(tables[read.line - 1].number);
    }
    if (instance.tableNames.empty()) {
      fail(header.number, "instance " + quoted(instance.name) + " has no table");
    }
    // The instances stay in memory while every answer is checked: they
    // count against the memory limit as the values an evaluation builds do.
    for (const std::string& name : instance.tableNames) {
      const Table& table = *instance.registry.findTable(name);
      values_ += Relation(table).rowCount() * std::max<std::size_t>(table.schema.size(), 1);
    }
    if (values_ > limits_.values) {
      fail(header.number, "the instances up to " + quoted(instance.name) + " hold " +
                              std::to_string(values_) +
                              " values, more than the memory limit allows (" +
                              std::to_string(limits_.values) + ", 16 bytes a value)");
    }
    sheet_.instances.push_back(std::move(instance));
  }

  // Words are uppercased in ASCII before lookup, so case does not matter. A keyword given twice,
  // such as x and X, is kept once. One section line lists them all, since forbid and require are
  // not repeatable.
  void readKeywords(const TextLine& section, std::string_view rest, std::vector<Keyword>& into) {
    const std::string name(nameAndRest(section.text).first);
    const std::vector<std::string_view> given = words(rest);
    if (given.empty()) fail(section.number, quoted("--- " + name) + " names no keyword");
    for (const std::string_view word : given) {
      std::string capitals(word);
      for (char& c : capitals) c = toUpperAscii(c);
      const std::optional<Keyword> keyword = findKeyword(capitals);
      if (!keyword) {
        fail(section.number, "unknown keyword " + quoted(word) + " in " + quoted("--- " + name));
      }
      if (std::find(into.begin(), into.end(), *keyword) == into.end()) into.push_back(*keyword);
    }
    noContent(name);
  }

  void readExerciseText(ExerciseDraft& draft, const TextLine& /*section*/,
                        std::string_view /*rest*/) {
    draft.exercise.text = joined(content());
  }

  void readReference(ExerciseDraft& draft, const TextLine& section, std::string_view rest) {
    // The query is the rest of the header line as written; text on the lines after it is refused.
    if (rest.empty()) fail(section.number, "a reference needs its query on its line");
    draft.exercise.references.push_back({std::string(rest), section.number});
    noContent("reference");
  }

  // The whole rest must equal a name exactly and with its case: "--- rows  set" has the rest "
  // set" and is refused.
  template <class Policy, std::size_t N>
  Policy policy(const std::array<PolicyName<Policy>, N>& names, const TextLine& section,
                std::string_view value, std::string_view what) {
    const PolicyName<Policy>* found = findByName(names, value);
    if (found == nullptr) {
      fail(section.number, "unknown " + std::string(what) + " policy " + quoted(value) + " (" +
                               choices(names) + ")");
    }
    noContent(what);
    return found->policy;
  }

  void readRows(ExerciseDraft& draft, const TextLine& section, std::string_view rest) {
    draft.exercise.rows = policy(kRowPolicies, section, rest, "rows");
  }

  void readColumns(ExerciseDraft& draft, const TextLine& section, std::string_view rest) {
    draft.exercise.columns = policy(kColumnPolicies, section, rest, "columns");
  }

  void readForbid(ExerciseDraft& draft, const TextLine& section, std::string_view rest) {
    readKeywords(section, rest, draft.exercise.forbid);
  }

  void readRequire(ExerciseDraft& draft, const TextLine& section, std::string_view rest) {
    readKeywords(section, rest, draft.exercise.require);
  }

  void readInstanceNames(ExerciseDraft& draft, const TextLine& section, std::string_view rest) {
    // These are views into the sheet's lines, resolved in resolveInstances once every instance is
    // read.
    draft.named = words(rest);
    draft.namedLine = section.number;
    if (draft.named->empty()) fail(section.number, "\"--- instances\" names no instance");
    noContent("instances");
  }

  void readExerciseDecision(ExerciseDraft& draft, const TextLine& section, std::string_view rest) {
    draft.exercise.decisionPoints = decisionPoints(section, rest);
    draft.exercise.decisionLine = section.number;
  }

  void readExerciseHints(ExerciseDraft& draft, const TextLine& section, std::string_view rest) {
    draft.exercise.hints = hintLevels(section, rest);
  }

  // readInstance has just appended this instance, so its index is the last one.
  void readOwnInstance(ExerciseDraft& draft, const TextLine& section, std::string_view rest) {
    readInstance(section, rest, true);
    draft.own.push_back(sheet_.instances.size() - 1);
  }

  void readExercise(const TextLine& header, std::string_view id) {
    if (!isIdentifier(id)) {
      fail(header.number, "an exercise needs an id of letters, digits, \"_\", \"-\" and \".\"");
    }
    for (const Exercise& other : sheet_.exercises) {
      if (other.id == id) {
        fail(header.number, "a second exercise " + quoted(id) + " (the first at line " +
                                std::to_string(other.line) + ")");
      }
    }
    ExerciseDraft draft;
    draft.exercise.id = std::string(id);
    draft.exercise.line = header.number;
    draft.exercise.decisionPoints = sheet_.decisionPoints;
    // Without a sheet-level decision, points keep their default and faults about them are reported
    // at the exercise's header.
    draft.exercise.decisionLine = sheet_.decisionLine != 0 ? sheet_.decisionLine : header.number;
    draft.exercise.hints = sheet_.hints;
    readSections(draft, kExerciseSections, draft.seen, "");
    Exercise& exercise = draft.exercise;
    // Checked after all sections are read, so the order of "--- forbid" and "--- require" does not
    // matter.
    for (const Keyword& keyword : exercise.forbid) {
      if (std::find(exercise.require.begin(), exercise.require.end(), keyword) !=
          exercise.require.end()) {
        fail(header.number, std::string(keywordName(keyword)) + " is both forbidden and required");
      }
    }
    if (exercise.references.empty()) {
      fail(header.number, "exercise " + quoted(exercise.id) + " has no reference");
    }
    // For now this holds only the own instances; resolveInstances puts the sheet-level ones before
    // them.
    exercise.instances = std::move(draft.own);
    sheet_.exercises.push_back(std::move(exercise));
    // pending_ is appended together with exercises, so pending_[e] belongs to exercises[e].
    pending_.emplace_back(std::move(draft.named), draft.namedLine);
  }

  // Puts each exercise's sheet-level instances before its own: all of
  // them, or those its "--- instances" names. Instances may be defined
  // after the exercises that use them.
  void resolveInstances() {
    // Names are looked up among sheet-level instances only. With sheet-level a (index 0) and b
    // (1), and an exercise that names "b" and owns index 2, the result is [1, 2]; without "---
    // instances" it is [0, 1, 2].
    for (std::size_t e = 0; e < sheet_.exercises.size(); ++e) {
      Exercise& exercise = sheet_.exercises[e];
      std::vector<std::size_t> chosen;
      const auto& [named, namedLine] = pending_[e];
      if (named) {
        for (const std::string_view name : *named) {
          std::size_t found = sheet_.instances.size();
          for (std::size_t i = 0; i < sheet_.instances.size(); ++i) {
            if (!sheet_.instances[i].own && sheet_.instances[i].name == name) found = i;
          }
          if (found == sheet_.instances.size()) {
            fail(namedLine, "unknown instance " + quoted(name));
          }
          // The same name twice is refused rather than checked twice.
          if (std::find(chosen.begin(), chosen.end(), found) != chosen.end()) {
            fail(namedLine, "instance " + quoted(name) + " named twice");
          }
          chosen.push_back(found);
        }
      } else {
        for (std::size_t i = 0; i < sheet_.instances.size(); ++i) {
          if (!sheet_.instances[i].own) chosen.push_back(i);
        }
      }
      chosen.insert(chosen.end(), exercise.instances.begin(), exercise.instances.end());
      // Fails when the sheet has no sheet-level instance (or none named) and the exercise has none
      // of its own.
      if (chosen.empty())
        fail(exercise.line, "exercise " + quoted(exercise.id) + " has no instance");
      exercise.instances = std::move(chosen);
    }
  }

  // The points of one submission that answers every exercise, summed in
  // check order (each exercise's instances, then its decision): refused at
  // the line of the test that takes them past kMostPoints.
  void checkPoints() const {
    // The total is 64-bit: each step adds at most kMostPoints + 1 to a total still at most
    // kMostPoints, so it cannot overflow. A sheet-level instance used by two exercises is counted
    // twice. With instances of 600000000 and 500000000 points, the fault falls at the second one's
    // line.
    std::int64_t total = 0;
    const auto add = [&](int points, std::size_t line, const std::string& what) {
      total += points;
      if (total > kMostPoints) {
        fail(line, "the sheet's points add up to more than " + std::to_string(kMostPoints) +
                       ", the most a sheet may give, with " + what);
      }
    };
    for (const Exercise& exercise : sheet_.exercises) {
      for (const std::size_t index : exercise.instances) {
        const Instance& instance = sheet_.instances[index];
        add(instance.points, instance.line,
            "instance " + quoted(instance.name) + " of exercise " + quoted(exercise.id));
      }
      add(exercise.decisionPoints, exercise.decisionLine,
          "the decision of exercise " + quoted(exercise.id));
    }
  }

  // lines_ is not changed after construction, so the spans and string views taken from its lines
  // stay valid for the whole read.
  std::vector<TextLine> lines_;
  // The index of the next unread line, moved forward by every reader.
  std::size_t at_ = 0;
  Limits limits_;
  std::uint64_t values_ = 0;  // held by the instances read so far
  Sheet sheet_;
  // Whether the instance being read names its counterexample option.
  bool counterexampleGiven_ = false;
  // Per exercise, the instances its "--- instances" named and that line.
  std::vector<std::pair<std::optional<std::vector<std::string_view>>, std::size_t>> pending_;
};

// The blocks of a sheet, the sections of each, and an instance's options.
const std::array<SheetReader::Block, 4> SheetReader::kBlocks = {{
    {"sheet", true, &SheetReader::readSheetBlock},
    {"schema", false, &SheetReader::readSchema},
    {"instance", false, &SheetReader::readSheetInstance},
    {"exercise", false, &SheetReader::readExercise},
}};
// Each sheet section may stand once.
const std::array<SheetReader::Section<Sheet>, 3> SheetReader::kSheetSections = {{
    {"text", false, &SheetReader::readSheetText},
    {"decision", false, &SheetReader::readSheetDecision},
    {"hints", false, &SheetReader::readSheetHints},
}};
// Every constraint section is repeatable: one constraint per section line.
const std::array<SheetReader::Section<Constraints>, 4> SheetReader::kSchemaSections = {{
    {"key", true, &SheetReader::readKeySection},
    {"foreign-key", true, &SheetReader::readForeignKeySection},
    {"never-empty", true, &SheetReader::readNeverEmptySection},
    {"check", true, &SheetReader::readCheckSection},
}};
// Only "reference" and "instance" may repeat in an exercise.
const std::array<SheetReader::Section<ExerciseDraft>, 10> SheetReader::kExerciseSections = {{
    {"text", false, &SheetReader::readExerciseText},
    {"reference", true, &SheetReader::readReference},
    {"rows", false, &SheetReader::readRows},
    {"columns", false, &SheetReader::readColumns},
    {"forbid", false, &SheetReader::readForbid},
    {"require", false, &SheetReader::readRequire},
    {"instances", false, &SheetReader::readInstanceNames},
    {"instance", true, &SheetReader::readOwnInstance},
    {"decision", false, &SheetReader::readExerciseDecision},
    {"hints", false, &SheetReader::readExerciseHints},
}};
// The options an instance line may give after its visibility, looked up by name.
const std::array<SheetReader::InstanceOption, 2> SheetReader::kInstanceOptions = {{
    {"points", &SheetReader::readPoints},
    {"counterexample", &SheetReader::readCounterexample},
}};

}  // namespace

// what() is built from the parts, and the parts are kept for callers that report them on their
// own.
SheetError::SheetError(const std::string& path, std::size_t line, const std::string& message)
    : std::runtime_error(path + ":" + std::to_string(line) + ": " + message),
      path_(path),
      line_(line),
      message_(message) {}

// A linear search; readExercise keeps ids unique, so at most one exercise matches.
const Exercise* Sheet::findExercise(std::string_view id) const {
  for (const Exercise& exercise : exercises) {
    if (exercise.id == id) return &exercise;
  }
  return nullptr;
}

// A fresh reader for each call, so no state is carried from one sheet to the next.
Sheet readSheet(std::string_view text, const std::string& path, const Limits& limits) {
  return SheetReader(text, path, limits).read();
}
