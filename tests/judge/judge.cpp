// The judge of raeval-check's decision: random sheets and answers, graded by
// the real raeval-check, each claim then held against databases the judge
// builds and runs itself.
//
//   judge RAEVAL-CHECK WORK-FOLDER SEED COUNT
//
// Makes COUNT answers from SEED, in sheets of many exercises (some with
// several references, some giving hints, some deciding with a small budget
// of work), writes each sheet and answer file into WORK-FOLDER, and asserts
// of each claim, against the reference the report names: proved: no
// database the judge can build within the sheet's constraints (keys,
// foreign keys, never-empty tables and checks, each held by the judge's
// own code) tells the answer from the reference; right up to N rows: none of N rows or fewer
// does; wrong: the counterexample printed keeps the constraints, has the
// rows it says and tells them apart; certified: no database of fewer rows
// does; a repair: decided right (proved, or up to one row or more), it
// gives the reference's result on every instance and on the databases its
// claim covers; a staff note: its database tells the two references it
// names apart. Prints each contradiction with the sheet, the answer, the
// claim and the database that shows it, then the counts; exits 1 where
// there was one.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "brute_force.h"
#include "json_reader.h"
#include "sheets.h"
#include "wrong_steps.h"

namespace judge {
namespace {

// Exercises in one sheet, graded in one run of raeval-check.
constexpr std::size_t kPerSheet = 25;
// Databases of the smallest sizes tried one by one, at most.
constexpr double kEveryDatabaseCap = 3000;
// One exercise in this many gives hints, whose steps are held against the
// smallest tables: hints cost a repair's search.
constexpr std::size_t kHintedEvery = 4;
// Random databases tried for each claim beyond those.
constexpr int kRandomTries = 300;
// The size up to which a proof is held against random databases.
constexpr std::size_t kProofSize = 6;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The tables of a raeval input file, read into schema's tables; throws
// where a table is not schema's or a value does not read.
Database readDatabase(const Schema& schema, const std::string& input) {
  Database db(schema.tables.size());
  std::istringstream in(input);
  std::string line;
  std::size_t lineNumber = 0;
  std::ptrdiff_t current = -1;
  while (std::getline(in, line)) {
    if (++lineNumber <= 2) continue;
    if (line.empty()) {
      current = -1;
      continue;
    }
    if (line[0] == '#') continue;
    if (current < 0) {
      const std::string name = line.substr(0, line.find('('));
      const auto found = std::find_if(schema.tables.begin(), schema.tables.end(),
                                      [&](const TableDef& t) { return t.name == name; });
      if (found == schema.tables.end())
        throw std::runtime_error("a table the schema lacks: " + line);
      current = found - schema.tables.begin();
      continue;
    }
    db[static_cast<std::size_t>(current)].push_back(readRow(line));
  }
  return db;
}

// Where raeval-check is and where its files go.
struct Place {
  std::string checker;
  std::string folder;
};

// Runs raeval-check --json on a sheet and an answer file written into the
// folder; the report, or a throw where it wrote none that reads.
Json check(const Place& place, const std::string& sheet, const std::string& answers,
           std::optional<std::uint64_t> decideWork, std::string& errors) {
  const std::string sheetPath = place.folder + "/judge.sheet";
  const std::string answersPath = place.folder + "/judge.answers";
  writeFile(sheetPath, sheet);
  writeFile(answersPath, answers);
  const std::string work =
      decideWork ? " --decide-work " + std::to_string(*decideWork) : std::string();
  const std::string command = quoted(place.checker) + " --json" + work + " " + quoted(sheetPath) +
                              " " + quoted(answersPath) + " >" +
                              quoted(place.folder + "/judge.json") + " 2>" +
                              quoted(place.folder + "/judge.err");
  const int status = std::system(command.c_str());
  errors = "status " + std::to_string(status) + ": " + readFile(place.folder + "/judge.err");
  return parseJson(readFile(place.folder + "/judge.json"));
}

struct Tally {
  std::map<std::string, int> verdicts;
  std::map<std::string, int> failures;
  std::map<std::string, int> traits;  // of the pairs that failed
  std::size_t pairs = 0;
  // Per kind of claim of no difference up to a size (by the failure it
  // would be): how many held, and of those how many on every database of
  // the pools up to that size.
  std::map<std::string, std::pair<int, int>> held;
  std::size_t evaluations = 0;
  // Each kind of hint step held on its smallest tables, and the hinted
  // wrong answers that got none.
  std::map<std::string, int> steps;
};

// The constants a query's text holds: its numbers and its quoted strings.
std::vector<Value> constantsOfText(const std::string& text) {
  std::vector<Value> constants;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '\'') {
      const std::size_t end = text.find('\'', at + 1);
      if (end == std::string::npos) break;
      constants.push_back(Value::ofText(text.substr(at + 1, end - at - 1)));
      at = end + 1;
    } else if (c >= '0' && c <= '9' &&
               (at == 0 || text[at - 1] == ' ' || text[at - 1] == '(' || text[at - 1] == ',')) {
      std::size_t end = at;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      if (end - at < 10) constants.push_back(Value::ofInt(std::stoll(text.substr(at, end - at))));
      at = end;
    } else {
      ++at;
    }
  }
  return constants;
}

// A query held against a reference: their comparison, the values a search
// over databases for them tries, and how each table's rows are taken.
struct Claimant {
  // read: the tables the two queries read; ordered: whether a table's
  // order can change a result.
  Claimant(const Schema& schema, const std::string& reference, const std::string& query,
           const std::vector<Value>& constants, const std::vector<std::string>& read, bool ordered,
           const Policies& policies)
      : comparison(schema, reference, query, policies.rows),
        small(valuePools(constants, false)),
        wide(valuePools(constants, true)) {
    for (const TableDef& t : schema.tables) {
      const bool isRead = std::find(read.begin(), read.end(), t.name) != read.end();
      taken.push_back(!isRead                  ? RowsTaken::kSet
                      : ordered                ? RowsTaken::kList
                      : policies.rows == "bag" ? RowsTaken::kBag
                                               : RowsTaken::kSet);
    }
    // A table no query reads, that may be empty, whose rows no other
    // table's foreign key needs, stays empty: a database with rows in it
    // differs exactly where the same one without them does.
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t t = 0; t < schema.tables.size(); ++t) {
        const bool isRead =
            std::find(read.begin(), read.end(), schema.tables[t].name) != read.end();
        if (isRead || schema.tables[t].neverEmpty || taken[t] == RowsTaken::kNone) continue;
        const bool needed = std::any_of(
            schema.foreignKeys.begin(), schema.foreignKeys.end(), [&](const ForeignKey& fk) {
              return fk.to == t && fk.from != t && taken[fk.from] != RowsTaken::kNone;
            });
        if (!needed) {
          taken[t] = RowsTaken::kNone;
          changed = true;
        }
      }
    }
  }

  Comparison comparison;
  Pools small;
  Pools wide;
  std::vector<RowsTaken> taken;
};

// The answer held against a reference.
Claimant claimantOf(const Schema& schema, const Query& reference, const Query& answer,
                    const Policies& policies) {
  std::vector<Value> constants = checkConstants(schema);
  collectConstants(reference, constants);
  collectConstants(answer, constants);
  std::vector<std::string> read;
  collectTables(reference, read);
  collectTables(answer, read);
  const bool ordered =
      policies.rows == "list" || mergesUnsorted(reference) || mergesUnsorted(answer);
  return Claimant(schema, written(reference), written(answer), constants, read, ordered, policies);
}

// A repair (a query's text, an edit of answer) held against a reference:
// every table read, in every order, and the repair's constants too.
Claimant claimantOfRepair(const Schema& schema, const Query& reference, const Query& answer,
                          const std::string& repair, const Policies& policies) {
  std::vector<Value> constants = constantsOfText(repair);
  for (Value& value : checkConstants(schema)) constants.push_back(std::move(value));
  collectConstants(reference, constants);
  collectConstants(answer, constants);
  std::vector<std::string> read;
  for (const TableDef& table : schema.tables) read.push_back(table.name);
  const bool ordered = policies.rows == "list" || mergesUnsorted(reference) ||
                       repair.find("UNION") != std::string::npos ||
                       repair.find("MINUS") != std::string::npos;
  return Claimant(schema, written(reference), repair, constants, read, ordered, policies);
}

class PairJudge {
 public:
  PairJudge(const Place& place, const Sheet& sheet, const Exercise& exercise, const Json& answer,
            Tally& tally, std::uint64_t seed)
      : place_(place),
        sheet_(sheet),
        exercise_(exercise),
        answer_(answer),
        tally_(tally),
        random_(seed),
        references_(referencesOf(exercise)),
        reference_(referenceNamed(answer["reference"])),
        claim_(claimantOf(sheet.schema, references_[reference_], exercise.answer,
                          exercise.policies)) {}

  void run() {
    const Json& decision = answer_["decision"];
    const std::string kind = decision.isNull() ? "" : decision["kind"].text;
    ++tally_.verdicts[kind.empty() ? "not decided: " + answer_["verdict"].text : "decided " + kind];
    if (std::any_of(sheet_.schema.tables.begin(), sheet_.schema.tables.end(),
                    [](const TableDef& t) { return !t.checks.empty(); })) {
      ++tally_.verdicts[kind.empty() ? "not decided, with checks"
                                     : "decided " + kind + ", with checks"];
    }
    // Each policy's proofs rest on an argument of their own.
    if (kind == "proved") ++tally_.verdicts["decided proved, rows " + exercise_.policies.rows];
    if (references_.size() > 1) {
      ++tally_.verdicts["of several references, the answer's named " +
                        std::to_string(reference_ + 1)];
    }
    if (std::getenv("JUDGE_VERBOSE") != nullptr) {
      std::cout << "answer " << exercise_.id << " (" << exercise_.kind
                << "): " << answer_["verdict"].text << " " << kind << ": "
                << written(exercise_.answer) << "\n";
    }
    // An answer that is one of the references, word for word, is right.
    for (std::size_t r = 0; r < references_.size(); ++r) {
      if (written(references_[r]) != written(exercise_.answer)) continue;
      ++tally_.verdicts["the answer is reference " + std::to_string(r + 1)];
      if (answer_["verdict"].text != "right" && answer_["verdict"].text != "limit") {
        failText("a reference graded wrong", "verdict " + answer_["verdict"].text,
                 "the answer is reference " + std::to_string(r + 1));
      }
    }
    for (const Json& instance : answer_["instances"].items) {
      if (!instance["counterexample"].isNull()) {
        checkCounterexample(instance["counterexample"], "instance " + instance["instance"].text);
      }
    }
    const Json& hints = answer_["hints"];
    if (!hints.isNull()) checkStep(hints["step"]);
    if (kind == "proved") {
      noDifference(claim_, kProofSize, "false proof", "right, proved");
    } else if (kind == "up-to") {
      const auto n = static_cast<std::size_t>(decision["rows"].number);
      noDifference(claim_, n, "false bound", "right up to " + std::to_string(n) + " rows");
    } else if (kind == "wrong") {
      checkCounterexample(decision["counterexample"], "decision");
      if (decision["rows"].number != decision["counterexample"]["rows"].number) {
        failText("decision rows miscounted",
                 "wrong on " + std::to_string(static_cast<int>(decision["rows"].number)) + " rows",
                 "the counterexample's rows: " +
                     std::to_string(static_cast<int>(decision["counterexample"]["rows"].number)));
      }
    }
    if (!hints.isNull() && !hints["repair"].isNull()) checkRepair(hints["repair"]);
    for (const Json& note : answer_["staffNotes"].items) checkStaffNote(note.text);
    tally_.evaluations += claim_.comparison.evaluations();
  }

 private:
  static std::vector<Query> referencesOf(const Exercise& exercise) {
    std::vector<Query> all{exercise.reference};
    all.insert(all.end(), exercise.more.begin(), exercise.more.end());
    return all;
  }

  // The reference a report names (from 1), or the first where it names
  // none.
  std::size_t referenceNamed(const Json& number) const {
    if (number.isNull()) return 0;
    const auto n = static_cast<std::size_t>(number.number);
    return n >= 1 && n <= references_.size() ? n - 1 : 0;
  }

  // Fails where a database of up to size rows tells the claimant's two
  // queries apart.
  void noDifference(Claimant& claimant, std::size_t size, const std::string& category,
                    const std::string& claim) {
    std::optional<Database> found;
    Comparison& comparison = claimant.comparison;
    const int done = everyDatabase(
        sheet_.schema, claimant.small, claimant.taken, size, kEveryDatabaseCap,
        [&](const Database& db) { return comparison.differ(db); }, found);
    if (found) {
      fail(claimant, category, claim, *found);
      return;
    }
    std::pair<int, int>& held = tally_.held[category];
    if (done >= static_cast<int>(size)) {
      ++held.first;
      ++held.second;
      return;
    }
    for (int i = 0; i < kRandomTries; ++i) {
      const std::size_t rows = std::uniform_int_distribution<std::size_t>(
          static_cast<std::size_t>(done + 1), size)(random_);
      const std::optional<Database> db = randomDatabaseOfSize(
          sheet_.schema, rows, i % 2 == 0 ? claimant.small : claimant.wide, random_);
      if (db && comparison.differ(*db)) {
        fail(claimant, category, claim, comparison.shrunk(*db));
        return;
      }
    }
    ++held.first;
  }

  // The hint's step holds on the smallest tables it names: the
  // counterexample of that instance, or the decision's.
  void checkStep(const Json& step) {
    if (step.isNull()) {
      ++tally_.steps["none, for a hinted " + answer_["verdict"].text + " answer"];
      return;
    }
    const Json* input = nullptr;
    if (step["instance"].isNull()) {
      input = &answer_["decision"]["counterexample"]["input"];
    } else {
      for (const Json& instance : answer_["instances"].items) {
        if (instance["instance"].text == step["instance"].text)
          input = &instance["counterexample"]["input"];
      }
    }
    const std::string claim = "the hint's step: " + step["kind"].text + " at columns " +
                              std::to_string(static_cast<int>(step["first"].number)) + "-" +
                              std::to_string(static_cast<int>(step["last"].number)) + " for " +
                              step["row"].text;
    Database db;
    try {
      if (input == nullptr || input->isNull()) throw std::runtime_error("no counterexample");
      db = readDatabase(sheet_.schema, input->text);
    } catch (const std::exception& e) {
      failText("hint step on no tables", claim, e.what());
      return;
    }
    const std::string fails =
        stepFails(sheet_.schema, exercise_.answer, references_[reference_], db, step);
    if (!fails.empty()) {
      fail(claim_, "hint step contradicted", claim + ": " + fails, db);
      return;
    }
    ++tally_.steps[step["kind"].text];
  }

  void checkCounterexample(const Json& counterexample, const std::string& where) {
    const std::string claim =
        where + ": wrong on " + std::to_string(static_cast<int>(counterexample["rows"].number)) +
        " rows" + (counterexample["certified"].boolean ? ", and no fewer rows can" : "");
    Database db;
    try {
      db = readDatabase(sheet_.schema, counterexample["input"].text);
    } catch (const std::exception& e) {
      failText("unreadable counterexample", claim,
               std::string(e.what()) + "\n" + counterexample["input"].text);
      return;
    }
    const std::string broken = brokenConstraint(sheet_.schema, db);
    if (!broken.empty()) {
      fail(claim_, "counterexample outside the constraints (" + broken + ")", claim, db);
      return;
    }
    if (rowCount(db) != static_cast<std::size_t>(counterexample["rows"].number)) {
      fail(claim_, "counterexample rows miscounted", claim, db);
      return;
    }
    Result reference;
    Result answer;
    if (!claim_.comparison.differ(db, &reference, &answer)) {
      fail(claim_, "false wrong", claim, db);
      return;
    }
    // The results it shows are those of the two queries on it.
    if (counterexample["answerResult"].text != answer.text() + "\n" ||
        counterexample["referenceResult"].text != reference.text() + "\n") {
      fail(claim_, "counterexample results misreported", claim, db);
      return;
    }
    if (counterexample["certified"].boolean && rowCount(db) > 0) {
      noDifference(claim_, rowCount(db) - 1, "certified but not the fewest rows", claim);
    }
  }

  // A repair: a query decided right (never up to no rows, never undecided)
  // against the answer's reference, right on every instance, and right on
  // the databases its claim covers.
  void checkRepair(const Json& repair) {
    const std::string right = repair["right"].text;
    const auto rows = static_cast<std::size_t>(repair["rows"].number);
    const std::string claim =
        "repaired to " + repair["query"].text + ", " + right + " " + std::to_string(rows);
    ++tally_.verdicts["repair " + right];
    if (right != "proved" && right != "up-to") {
      failText("repair not decided right", claim, "its decision: " + right);
      return;
    }
    if (right == "up-to" && rows < 1) {
      failText("repair decided on no rows", claim, "right up to 0 rows");
      return;
    }
    Claimant repaired = claimantOfRepair(sheet_.schema, references_[reference_], exercise_.answer,
                                         repair["query"].text, exercise_.policies);
    for (const Database* instance : {&sheet_.visible, sheet_.hidden ? &*sheet_.hidden : nullptr}) {
      if (instance != nullptr && repaired.comparison.differ(*instance)) {
        fail(repaired, "repair wrong on an instance", claim, *instance);
        return;
      }
    }
    noDifference(repaired, right == "proved" ? kProofSize : rows,
                 right == "proved" ? "false repair proof" : "false repair bound", claim);
    tally_.evaluations += repaired.comparison.evaluations();
  }

  // A staff note: the database it shows keeps the constraints, has the rows
  // it says, and tells the two references it names apart.
  void checkStaffNote(const std::string& note) {
    ++tally_.verdicts["staff note"];
    const std::size_t and_ = note.find(" and ");
    const std::size_t of = note.find(" of exercise ");
    const std::size_t rowsAt = note.rfind(", of ", note.find('\n'));
    std::size_t other = 0;
    std::size_t rows = 0;
    if (and_ == std::string::npos || of == std::string::npos || rowsAt == std::string::npos) {
      failText("unreadable staff note", note, "");
      return;
    }
    other = static_cast<std::size_t>(std::stoul(note.substr(and_ + 5, of - and_ - 5))) - 1;
    rows = static_cast<std::size_t>(std::stoul(note.substr(rowsAt + 5)));
    Database db;
    try {
      db = readDatabase(sheet_.schema, "note\n#\n" + note.substr(note.find('\n') + 1));
    } catch (const std::exception& e) {
      failText("unreadable staff note", note, e.what());
      return;
    }
    if (other >= references_.size() || rowCount(db) != rows ||
        !brokenConstraint(sheet_.schema, db).empty()) {
      failText("staff note miscounted or outside the constraints", note, "");
      return;
    }
    Comparison references(sheet_.schema, written(references_[0]), written(references_[other]),
                          exercise_.policies.rows);
    if (!references.differ(db)) failText("false staff note", note, "the two agree on it");
  }

  void fail(Claimant& claimant, const std::string& category, const std::string& claim,
            const Database& db) {
    Result reference;
    Result answer;
    claimant.comparison.differ(db, &reference, &answer);
    std::string text =
        "the database (" + std::to_string(rowCount(db)) + " rows, " +
        (brokenConstraint(sheet_.schema, db).empty() ? "within the constraints"
                                                     : brokenConstraint(sheet_.schema, db)) +
        "), as a raeval input file:\n" + written(exercise_.answer) + "\n# judge\n" +
        tablesText(sheet_.schema, db) + "--- on it the query judged gives:\n" + answer.text() +
        "--- and reference " + std::to_string(reference_ + 1) + " gives:\n" + reference.text() +
        "--- raeval-check, given it as an instance: " + checkerOn(db) + "\n";
    failText(category, claim, text);
  }

  // What the sheet and the pair hold that decisions have stumbled on.
  std::vector<std::string> traits() const {
    const Schema& schema = sheet_.schema;
    std::vector<std::string> read;
    collectTables(exercise_.reference, read);
    collectTables(exercise_.answer, read);
    const auto isRead = [&](std::size_t t) {
      return std::find(read.begin(), read.end(), schema.tables[t].name) != read.end();
    };
    // The tables a never-empty table's foreign keys reach, step by step.
    std::vector<bool> reached(schema.tables.size());
    for (std::size_t t = 0; t < reached.size(); ++t) reached[t] = schema.tables[t].neverEmpty;
    bool unreadReached = false;
    for (std::size_t step = 0; step < reached.size(); ++step) {
      for (const ForeignKey& fk : schema.foreignKeys) {
        if (!reached[fk.from]) continue;
        reached[fk.to] = true;
        if (!isRead(fk.to) || !isRead(fk.from)) unreadReached = true;
      }
    }
    // A cycle: a table its own foreign keys reach again.
    bool cycle = false;
    for (std::size_t start = 0; start < schema.tables.size(); ++start) {
      std::vector<bool> from(schema.tables.size(), false);
      from[start] = true;
      for (std::size_t step = 0; step < from.size(); ++step) {
        for (const ForeignKey& fk : schema.foreignKeys) {
          if (from[fk.from] && fk.to == start) cycle = true;
          if (from[fk.from]) from[fk.to] = true;
        }
      }
    }
    std::vector<std::string> found;
    if (std::any_of(schema.tables.begin(), schema.tables.end(),
                    [](const TableDef& t) { return !t.checks.empty(); })) {
      found.push_back("checks");
    }
    if (unreadReached)
      found.push_back("never-empty table with a foreign key out of the tables read");
    if (cycle) found.push_back("cycle of foreign keys");
    if (resultColumns(schema, exercise_.reference).size() > 0 &&
        (exercise_.kind == "column-swapped" || exercise_.kind == "other-column")) {
      found.push_back("output columns mixed up");
    }
    if (mergesUnsorted(exercise_.reference) || mergesUnsorted(exercise_.answer)) {
      found.push_back("merge over unsorted rows");
    }
    const std::string both = written(exercise_.reference) + written(exercise_.answer);
    if (both.find("MINUS") != std::string::npos) found.push_back("MINUS");
    if (both.find('\'') != std::string::npos) found.push_back("string constant");
    return found;
  }

  void failText(const std::string& category, const std::string& claim, const std::string& detail) {
    ++tally_.failures[category];
    std::string traitList;
    for (const std::string& trait : traits()) {
      ++tally_.traits[trait];
      traitList += (traitList.empty() ? "" : "; ") + trait;
    }
    std::cout << "FAIL " << category << ": exercise " << exercise_.id << " (answer "
              << exercise_.kind << ", rows " << exercise_.policies.rows << ")\n"
              << "--- what it holds: " << (traitList.empty() ? "nothing unusual" : traitList)
              << "\n"
              << "--- the sheet:\n"
              << sheetText(sheet_, &exercise_) << "--- the answers:\n"
              << answersText(sheet_, &exercise_) << "--- the decision: " << claim << "\n"
              << "--- " << detail << "\n";
  }

  // What raeval-check itself says of the answer with db for an instance.
  std::string checkerOn(const Database& db) {
    std::string text = sheetText(sheet_, &exercise_);
    text.insert(text.find("=== exercise "),
                "=== instance judge visible\n" + tablesText(sheet_.schema, db) + "\n");
    std::string errors;
    try {
      const Json report =
          check(place_, text, answersText(sheet_, &exercise_), sheet_.decideWork, errors);
      for (const Json& instance :
           report["submissions"].items.at(0)["answers"].items.at(0)["instances"].items) {
        if (instance["instance"].text == "judge") return instance["verdict"].text;
      }
    } catch (const std::exception&) {
    }
    return "no verdict (" + errors.substr(0, errors.find('\n')) + ")";
  }

  const Place& place_;
  const Sheet& sheet_;
  const Exercise& exercise_;
  const Json& answer_;
  Tally& tally_;
  Random random_;
  std::vector<Query> references_;
  std::size_t reference_;
  Claimant claim_;
};

// The columns of a result's header line, as a policy compares them: their
// types, and their names too under the names policy; the table's name
// left out.
std::string columnsOf(const std::string& header, bool names) {
  const std::size_t open = header.find('(');
  const std::string list = header.substr(open + 1, header.size() - open - 2);
  if (names) return list;
  std::string types;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find(", ", at), list.size());
    const std::string column = list.substr(at, end - at);
    types += column.substr(column.find(' ') + 1) + ";";
    at = end + 2;
  }
  return types;
}

// Whether other gives e's reference's result on every instance of the
// sheet, as the checker compares them under e's policies.
bool agreesOnInstances(const Sheet& sheet, const Exercise& e, const Query& other) {
  for (const Database* db : {&sheet.visible, sheet.hidden ? &*sheet.hidden : nullptr}) {
    if (db == nullptr) continue;
    const std::string tables = tablesText(sheet.schema, *db);
    const Result a = evaluate(written(e.reference), tables);
    const Result b = evaluate(written(other), tables);
    if (!a.error.empty() || !b.error.empty()) return false;
    const bool names = e.policies.columns == "names";
    if (columnsOf(a.header, names) != columnsOf(b.header, names)) return false;
    if (!sameRows(a, b, e.policies.rows)) return false;
  }
  return true;
}

// A sheet of count exercises whose references run on every instance. A
// third of the sheets give hints, half decide with a small budget of work,
// and a third of the exercises have a second reference that every instance
// takes alike (a rewrite, or a mistake no instance catches), half of them
// answered by a change of that second one.
Sheet makeSheet(Random& random, std::size_t count, std::size_t firstId) {
  while (true) {
    Sheet sheet;
    sheet.schema = makeSchema(random);
    sheet.hints = random() % 3 == 0;
    if (random() % 2 == 0) {
      static constexpr std::uint64_t kSmallWork[] = {20000, 3000, 400, 60};
      sheet.decideWork = kSmallWork[random() % 4];
    }
    const Pools instancePools = valuePools(checkConstants(sheet.schema), true);
    std::optional<Database> visible;
    for (int tries = 0; tries < 20 && !visible; ++tries) {
      visible = randomDatabaseOfSize(sheet.schema, 2 + random() % 5, instancePools, random);
    }
    if (!visible) continue;
    sheet.visible = *visible;
    if (random() % 5 == 0) {
      sheet.hidden = randomDatabaseOfSize(sheet.schema, 2 + random() % 5, instancePools, random);
    }
    const std::string visibleTables = tablesText(sheet.schema, sheet.visible);
    while (sheet.exercises.size() < count) {
      Exercise e;
      e.id = "e" + std::to_string(firstId + sheet.exercises.size());
      e.reference = makeReference(sheet.schema, random);
      if (!evaluate(written(e.reference), visibleTables).error.empty()) continue;
      if (sheet.hidden &&
          !evaluate(written(e.reference), tablesText(sheet.schema, *sheet.hidden)).error.empty()) {
        continue;
      }
      const int rows = static_cast<int>(random() % 10);
      e.policies.rows = rows < 6 ? "set" : rows < 8 ? "bag" : "list";
      e.policies.columns = random() % 4 == 0 ? "names" : "position";
      e.answer = makeAnswer(sheet.schema, e.reference, random, e.kind);
      if (random() % 3 == 0) {
        std::string kind;
        Query other = makeAnswer(sheet.schema, e.reference, random, kind);
        if (agreesOnInstances(sheet, e, other)) {
          e.more.push_back(std::move(other));
          if (random() % 2 == 0) {
            e.answer = makeAnswer(sheet.schema, e.more.front(), random, e.kind);
            e.kind += ", of reference 2 (" + kind + ")";
          }
        }
      }
      e.hints = (firstId + sheet.exercises.size()) % kHintedEvery == 0;
      sheet.exercises.push_back(std::move(e));
    }
    return sheet;
  }
}

int run(const Place& place, std::uint64_t seed, std::size_t count) {
  const auto start = std::chrono::steady_clock::now();
  Tally tally;
  for (std::size_t batch = 0; tally.pairs < count; ++batch) {
    Random random(seed * 1000003 + batch);
    const Sheet sheet =
        makeSheet(random, std::min(kPerSheet, count - tally.pairs), tally.pairs + 1);
    Json report;
    std::string errors;
    try {
      report = check(place, sheetText(sheet), answersText(sheet), sheet.decideWork, errors);
    } catch (const std::exception& e) {
      ++tally.failures["no report"];
      std::cout << "FAIL no report (" << e.what() << "):\n"
                << errors << "--- the sheet:\n"
                << sheetText(sheet) << "--- the answers:\n"
                << answersText(sheet) << "\n";
      tally.pairs += sheet.exercises.size();
      continue;
    }
    const Json& answers = report["submissions"].items.at(0)["answers"];
    for (const Json& answer : answers.items) {
      const auto exercise =
          std::find_if(sheet.exercises.begin(), sheet.exercises.end(),
                       [&](const Exercise& e) { return e.id == answer["exercise"].text; });
      if (exercise == sheet.exercises.end()) continue;
      PairJudge(place, sheet, *exercise, answer, tally, seed * 7919 + tally.pairs).run();
      ++tally.pairs;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "judge: seed " << seed << ", " << tally.pairs << " answers, " << tally.evaluations
            << " evaluations, " << seconds << " s\n";
  for (const auto& [category, held] : tally.held) {
    std::cout << "  held against \"" << category << "\": " << held.first << ", " << held.second
              << " of them on every database of the pools up to the size claimed\n";
  }
  for (const auto& [verdict, n] : tally.verdicts) std::cout << "  " << verdict << ": " << n << "\n";
  for (const auto& [kind, n] : tally.steps)
    std::cout << "  hint step " << kind << ": " << n << "\n";
  int failures = 0;
  for (const auto& [category, n] : tally.failures) {
    std::cout << "  FAILED " << category << ": " << n << "\n";
    failures += n;
  }
  for (const auto& [trait, n] : tally.traits)
    std::cout << "  of those, with " << trait << ": " << n << "\n";
  std::cout << (failures == 0 ? "judge: no decision contradicted\n"
                              : "judge: decisions contradicted\n");
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace judge

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: judge RAEVAL-CHECK WORK-FOLDER SEED COUNT\n";
    return 2;
  }
  return judge::run(judge::Place{argv[1], argv[2]}, std::stoull(argv[3]), std::stoull(argv[4]));
}
