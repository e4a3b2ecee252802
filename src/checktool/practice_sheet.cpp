/*
 * Builds the practice copy by marking each line of the sheet's text as dropped or rewritten and
 * then writing out the rest in order. Comment lines before the first "=== " block and the lines of
 * every hidden instance are marked first. Each exercise's "--- instances" lines are then cut down
 * to their visible sheet-level names. An exercise left with no visible instance, or with no names
 * in that section, is dropped whole and gets a note in the copy's heading.
 */
#include "checktool/practice_sheet.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "check/sheet/lines.h"
#include "checktool/check_error.h"
#include "text/byte_order_mark.h"

namespace {

bool startsBlock(std::string_view line) { return line.starts_with("=== "); }
bool startsSection(std::string_view line) { return line.starts_with("--- "); }

constexpr std::string_view kInstancesSection = "--- instances ";

// The index of the first line after from that starts a block (or, where
// sections end it too, a section); lines.size() where none does.
std::size_t endOf(const std::vector<TextLine>& lines, std::size_t from, bool sectionsEnd) {
  // Starting one past from keeps the header at from, itself a block or section line, from being
  // taken as the end.
  std::size_t at = from + 1;
  while (at < lines.size() && !startsBlock(lines[at].text) &&
         !(sectionsEnd && startsSection(lines[at].text)))
    ++at;
  return at;
}

// Whether the sheet-level instance of this name is visible.
bool visibleByName(const Sheet& sheet, std::string_view name) {
  for (const Instance& instance : sheet.instances) {
    // Only sheet-level instances count, not an exercise's own; a name that matches none of them is
    // treated as hidden.
    if (!instance.own && instance.name == name) return instance.visible;
  }
  return false;
}

// The names of "--- instances" line rest that name visible instances, each
// after a blank.
std::string visibleNames(const Sheet& sheet, std::string_view rest) {
  std::string kept;
  std::size_t at = 0;
  while (at < rest.size()) {
    // find returns npos for the last name, which min turns into rest.size(); for rest "a b", the
    // names are "a" (0..1) and "b" (2..3), and then at becomes 4 and the loop ends. Empty names
    // from doubled blanks are skipped.
    const std::size_t end = std::min(rest.find(' ', at), rest.size());
    const std::string_view name = rest.substr(at, end - at);
    if (!name.empty() && visibleByName(sheet, name)) {
      kept += ' ';
      kept += name;
    }
    at = end + 1;
  }
  return kept;
}

}  // namespace

std::string practiceSheet(const Sheet& sheet, std::string_view text) {
  const std::vector<TextLine> lines = splitLines(withoutByteOrderMark(text));
  // Both vectors are indexed like lines; a dropped line is left out even where it also has a
  // rewrite.
  std::vector<bool> dropped(lines.size(), false);
  std::vector<std::optional<std::string>> rewritten(lines.size());
  const auto drop = [&](std::size_t from, std::size_t end) {
    for (std::size_t at = from; at < end; ++at) dropped[at] = true;
  };
  // The comment: every line before the first block.
  std::size_t first = 0;
  while (first < lines.size() && !startsBlock(lines[first].text)) ++first;
  drop(0, first);
  for (const Instance& instance : sheet.instances) {
    // Instance lines are 1-based. An exercise's own instance ends at the next section or block; a
    // sheet-level block ends only at the next block.
    if (!instance.visible) drop(instance.line - 1, endOf(lines, instance.line - 1, instance.own));
  }
  std::string notes;
  std::size_t kept = 0;
  for (const Exercise& exercise : sheet.exercises) {
    const std::size_t header = exercise.line - 1;
    const std::size_t end = endOf(lines, header, false);
    bool anyVisible = false;
    for (const std::size_t index : exercise.instances) anyVisible |= sheet.instances[index].visible;
    bool namesLeft = true;
    for (std::size_t at = header + 1; at < end; ++at) {
      if (!lines[at].text.starts_with(kInstancesSection)) continue;
      const std::string names =
          visibleNames(sheet, lines[at].text.substr(kInstancesSection.size()));
      // With several "--- instances" lines, the last one decides; with none, namesLeft stays true.
      namesLeft = !names.empty();
      rewritten[at] = std::string("--- instances").append(names);
    }
    if (anyVisible && namesLeft) {
      ++kept;
      continue;
    }
    drop(header, end);
    notes += "# Exercise " + exercise.id + " is left out: " +
             (anyVisible ? "its \"--- instances\" names only hidden instances."
                         : "it has no visible instance.") +
             "\n";
  }
  // kept counts the exercises that survive; with none, the copy would hold no exercise.
  if (kept == 0) {
    throw CheckError(
        "the sheet has no exercise with a visible instance: its practice copy "
        "would have none");
  }
  std::string out =
      "# The practice copy of a sheet (raeval-check --practice): its hidden instances\n"
      "# and its comment are left out. The references stay, as a check needs them.\n" +
      notes;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (dropped[at]) continue;
    out += rewritten[at] ? *rewritten[at] : std::string(lines[at].text);
    out += '\n';
  }
  return out;
}
