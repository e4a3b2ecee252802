/*
 * Builds the audit's plain-text and JSON reports from each reference's mutant audits. countsOf
 * tallies one reference's mutants, and AuditCounts::add sums those tallies into the batch totals.
 * A mutant any instance catches counts only as caught. An uncaught one counts by its decision's
 * kind, through decidedAs. The text report lists each reference's mutants in separate passes:
 * those caught by visible instances alone, then survivors with their catching database, then
 * equivalent and undecided ones.
 */
#include <array>

#include "check/edits/edit_kind.h"
#include "check/report/report.h"
#include "check/report/report_details.h"
#include "io/json_writer.h"

namespace {

// What became of a mutant, as the reports name it: caught by an instance,
// or what the decision found of it (verdict.h's table).
std::string_view survivalName(const MutantAudit& m) {
  // An instance's catch outranks any decision. A mutant with no decision is also named "caught".
  // Otherwise the name comes from the decision kind's entry in verdict.h's table.
  if (!m.caughtBy.empty() || !m.decided) return "caught";
  return decisionKindEntry(*m.decided).survival;
}

bool decidedAs(const MutantAudit& m, DecisionKind kind) {
  // This holds only for a mutant no instance caught. An empty decision never compares equal to a
  // kind, so such a mutant matches none.
  return m.caughtBy.empty() && m.decided == kind;
}

struct AuditCounts {
  // survived counts uncaught mutants decided WRONG; equivalent counts those decided PROVED;
  // equivalentUp counts UP_TO; undecided counts UNDECIDED.
  std::size_t mutants = 0, caught = 0, survived = 0, equivalent = 0, equivalentUp = 0,
              undecided = 0;
  // Of those caught, the ones a hidden instance catches: an answer fitted
  // to the visible instances, whose tables students see, passes the others.
  std::size_t caughtHidden = 0;

  void add(const AuditCounts& other) {
    mutants += other.mutants;
    caught += other.caught;
    survived += other.survived;
    equivalent += other.equivalent;
    caughtHidden += other.caughtHidden;
    equivalentUp += other.equivalentUp;
    undecided += other.undecided;
  }
};

std::string rowsText(std::size_t rows) {
  // Gives "1 row" for one and "0 rows" or "3 rows" otherwise.
  return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

std::string where(const Mutant& mutant) {
  return "(" + mutant.change + ", columns " + std::to_string(mutant.first) + "-" +
         std::to_string(mutant.last) + ")";
}

bool isHidden(const Sheet& sheet, const std::string& instance) {
  for (const Instance& candidate : sheet.instances) {
    // An instance name the sheet does not hold is treated as visible.
    if (candidate.name == instance) return !candidate.visible;
  }
  return false;
}

bool caughtByHidden(const Sheet& sheet, const MutantAudit& m) {
  for (const std::string& instance : m.caughtBy) {
    if (isHidden(sheet, instance)) return true;
  }
  return false;
}

bool hasHiddenInstance(const Sheet& sheet, const Exercise& exercise) {
  // An exercise's instances are indexes into sheet.instances.
  for (const std::size_t index : exercise.instances) {
    if (!sheet.instances[index].visible) return true;
  }
  return false;
}

AuditCounts countsOf(const Sheet& sheet, const std::vector<MutantAudit>& mutants) {
  AuditCounts counts;
  for (const MutantAudit& m : mutants) {
    ++counts.mutants;
    const bool caught = !m.caughtBy.empty();
    if (caught) ++counts.caught;
    // A mutant counted here is also in caught. The four decided counts below take only mutants
    // that no instance caught.
    if (caught && caughtByHidden(sheet, m)) ++counts.caughtHidden;
    if (decidedAs(m, DecisionKind::WRONG)) ++counts.survived;
    if (decidedAs(m, DecisionKind::PROVED)) ++counts.equivalent;
    if (decidedAs(m, DecisionKind::UP_TO)) ++counts.equivalentUp;
    if (decidedAs(m, DecisionKind::UNDECIDED)) ++counts.undecided;
  }
  return counts;
}

// The kinds of mistake made, in kEditKinds' order, each with how many
// mutants it made: "boundary 2, operand-dropped 1".
std::string kindsMade(const std::vector<MutantAudit>& mutants) {
  std::array<std::size_t, kEditKinds.size()> counts{};
  // Counting by rank makes the text follow kEditKinds' order, not the mutants' order. Kinds with
  // no mutant are skipped, so no mutants give "".
  for (const MutantAudit& m : mutants) ++counts[editKindRank(m.mutant.kind)];
  std::string text;
  for (std::size_t rank = 0; rank < counts.size(); ++rank) {
    if (counts[rank] == 0) continue;
    text += (text.empty() ? "" : ", ") + std::string(kEditKinds[rank].name) + " " +
            std::to_string(counts[rank]);
  }
  return text;
}

std::string sheetName(const Sheet& sheet) {
  // A sheet with no title is named by its path alone.
  return sheet.title.empty() ? sheet.path : sheet.title + " (" + sheet.path + ")";
}

}  // namespace

// Only an uncaught mutant decided WRONG makes the audit unclean. Proved, up-to and undecided
// mutants leave it clean.
bool auditClean(const std::vector<ReferenceAudit>& audits) {
  for (const ReferenceAudit& audit : audits) {
    for (const MutantAudit& m : audit.mutants) {
      if (decidedAs(m, DecisionKind::WRONG)) return false;
    }
  }
  return true;
}

std::string textAuditReport(const Sheet& sheet, const std::vector<ReferenceAudit>& audits) {
  std::string out = "Audit of the sheet: " + sheetName(sheet) + "\n";
  AuditCounts total;
  for (const ReferenceAudit& audit : audits) {
    const Exercise* exercise = sheet.findExercise(audit.exercise);
    // An exercise the sheet does not find counts as having one reference and no hidden instance.
    const bool several = exercise != nullptr && exercise->references.size() > 1;
    const bool hidden = exercise != nullptr && hasHiddenInstance(sheet, *exercise);
    const AuditCounts counts = countsOf(sheet, audit.mutants);
    total.add(counts);
    out += "\n" + audit.exercise;
    // The reference number is shown from 1, and only where the exercise has several.
    if (several) out += ", reference " + std::to_string(audit.reference + 1);
    out += ": " + std::to_string(counts.caught) + " of " + std::to_string(counts.mutants) +
           " mutants caught, " +
           (hidden ? std::to_string(counts.caughtHidden) + " by a hidden instance"
                   : std::string("none by a hidden instance (it has none)")) +
           "\n";
    out += "  reference: " + audit.query + "\n";
    if (!audit.mutants.empty()) out += "  mistakes made: " + kindsMade(audit.mutants) + "\n";
    for (const MutantAudit& m : audit.mutants) {
      // This warning is shown only for an exercise with a hidden instance. It lists a mutant that
      // instances catch, none of them hidden, because an answer fitted to the visible tables would
      // pass.
      if (hidden && !m.caughtBy.empty() && !caughtByHidden(sheet, m)) {
        std::string by;
        for (const std::string& instance : m.caughtBy) by += (by.empty() ? "" : ", ") + instance;
        out += "  caught by visible instances only (" + by +
               "), whose tables students see; no hidden one catches it (" + m.mutant.change +
               ", columns " + std::to_string(m.mutant.first) + "-" + std::to_string(m.mutant.last) +
               "):\n";
        out += "    " + m.mutant.query + "\n";
      }
    }
    for (const MutantAudit& m : audit.mutants) {
      if (decidedAs(m, DecisionKind::WRONG)) {
        out += "  survives, every instance accepts it " + where(m.mutant) + ":\n";
        out += "    " + m.mutant.query + "\n";
        out += "    the fewest rows on which it differs from the reference (" + rowsText(m.rows) +
               "), for an instance to hold:\n";
        // The catching database is indented six spaces under the mutant's query.
        for (const std::string& line : indentedLines(m.catchingInput, "      ")) out += line + "\n";
      }
    }
    for (const MutantAudit& m : audit.mutants) {
      if (decidedAs(m, DecisionKind::PROVED)) {
        out += "  equivalent to the reference, proved: no data can catch it " + where(m.mutant) +
               ":\n    " + m.mutant.query + "\n";
      } else if (decidedAs(m, DecisionKind::UP_TO)) {
        out += "  equivalent to the reference on every database of up to " + rowsText(m.rows) +
               " " + where(m.mutant) + ":\n    " + m.mutant.query + "\n";
      } else if (decidedAs(m, DecisionKind::UNDECIDED)) {
        out += "  not decided " + where(m.mutant) + ":\n    " + m.mutant.query + "\n";
      }
    }
  }
  out += "\nTotal: " + std::to_string(total.caught) + " of " + std::to_string(total.mutants) +
         " mutants caught, " + std::to_string(total.caughtHidden) + " by a hidden instance, " +
         std::to_string(total.survived) + " survive, " + std::to_string(total.equivalent) +
         " proved equivalent, " + std::to_string(total.equivalentUp) + " equivalent up to a size";
  // The undecided count is added only where it is nonzero, while the other counts always appear.
  if (total.undecided > 0) out += ", " + std::to_string(total.undecided) + " not decided";
  out += "\n";
  return out;
}

std::string jsonAuditReport(const Sheet& sheet, const std::vector<ReferenceAudit>& audits) {
  JsonWriter json;
  json.beginObject();
  json.key("sheet").beginObject();
  json.key("path").string(sheet.path);
  json.key("title").string(sheet.title);
  json.endObject();
  json.key("references").beginArray();
  AuditCounts total;
  for (const ReferenceAudit& audit : audits) {
    json.beginObject();
    json.key("exercise").string(audit.exercise);
    json.key("reference").number(audit.reference + 1);
    json.key("query").string(audit.query);
    json.key("mutants").beginArray();
    for (const MutantAudit& m : audit.mutants) {
      json.beginObject();
      json.key("query").string(m.mutant.query);
      json.key("kind").string(editKindName(m.mutant.kind));
      json.key("change").string(m.mutant.change);
      json.key("first").number(m.mutant.first);
      json.key("last").number(m.mutant.last);
      json.key("survival").string(survivalName(m));
      json.key("caughtBy").beginArray();
      for (const std::string& instance : m.caughtBy) json.string(instance);
      json.endArray();
      // catchingInput is null for every mutant but a survivor.
      json.key("catchingInput").stringOrNull(decidedAs(m, DecisionKind::WRONG), m.catchingInput);
      // rows is a survivor's catching size or the size an up-to decision searched, and null
      // otherwise.
      json.key("rows").numberOrNull(
          decidedAs(m, DecisionKind::WRONG) || decidedAs(m, DecisionKind::UP_TO), m.rows);
      json.endObject();
    }
    json.endArray();
    json.endObject();
    // caughtHidden is summed here as well but is not written to the totals object.
    total.add(countsOf(sheet, audit.mutants));
  }
  json.endArray();
  json.key("totals").beginObject();
  json.key("mutants").number(total.mutants);
  json.key("caught").number(total.caught);
  json.key("survived").number(total.survived);
  json.key("equivalent").number(total.equivalent);
  json.key("equivalentUpTo").number(total.equivalentUp);
  json.key("undecided").number(total.undecided);
  json.endObject();
  json.endObject();
  // The writer's text is taken by move and ends with a newline, as the text report does.
  return std::move(json).take() + "\n";
}
