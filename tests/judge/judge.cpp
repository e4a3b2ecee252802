// The judge of raeval-check's decision: random sheets and answers, graded by
// the real raeval-check, each claim then held against databases the judge
// builds and runs itself.
//
//   judge RAEVAL-CHECK WORK-FOLDER SEED COUNT
//
// Makes COUNT answers from SEED, in sheets of many exercises, writes each
// sheet and answer file into WORK-FOLDER, and asserts of each decision:
// proved: no database the judge can build within the sheet's constraints
// (keys, foreign keys, never-empty tables and checks, each held by the
// judge's own code) tells the answer from the reference; right up to N rows: none of N rows or
// fewer does; wrong: the counterexample printed keeps the constraints, has
// the rows it says and tells them apart; certified: no database of fewer
// rows does. Prints each contradiction with the sheet, the answer, the
// decision and the database that shows it, then the counts; exits 1 where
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

namespace judge {
namespace {

// Exercises in one sheet, graded in one run of raeval-check.
constexpr std::size_t kPerSheet = 25;
// Databases of the smallest sizes tried one by one, at most.
constexpr double kEveryDatabaseCap = 3000;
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
    Row row;
    std::size_t at = 0;
    while (at < line.size()) {
      const char c = line[at];
      if (c == ' ' || c == ',') {
        ++at;
      } else if (c == '\'') {
        const std::size_t end = line.find('\'', at + 1);
        if (end == std::string::npos) throw std::runtime_error("a string does not end: " + line);
        row.push_back(Value::ofText(line.substr(at + 1, end - at - 1)));
        at = end + 1;
      } else {
        std::size_t end = at;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        if (end == at) throw std::runtime_error("a value that does not read: " + line);
        row.push_back(Value::ofInt(std::stoll(line.substr(at, end - at))));
        at = end;
      }
    }
    db[static_cast<std::size_t>(current)].push_back(row);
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
           std::string& errors) {
  const std::string sheetPath = place.folder + "/judge.sheet";
  const std::string answersPath = place.folder + "/judge.answers";
  writeFile(sheetPath, sheet);
  writeFile(answersPath, answers);
  const std::string command = quoted(place.checker) + " --json " + quoted(sheetPath) + " " +
                              quoted(answersPath) + " >" + quoted(place.folder + "/judge.json") +
                              " 2>" + quoted(place.folder + "/judge.err");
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
};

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
        comparison_(sheet.schema, written(exercise.reference), written(exercise.answer),
                    exercise.policies.rows) {
    std::vector<Value> constants = checkConstants(sheet.schema);
    collectConstants(exercise.reference, constants);
    collectConstants(exercise.answer, constants);
    small_ = valuePools(constants, false);
    wide_ = valuePools(constants, true);
    std::vector<std::string> read;
    collectTables(exercise.reference, read);
    collectTables(exercise.answer, read);
    const bool ordered = exercise.policies.rows == "list" || mergesUnsorted(exercise.reference) ||
                         mergesUnsorted(exercise.answer);
    const Schema& schema = sheet.schema;
    for (const TableDef& t : schema.tables) {
      const bool isRead = std::find(read.begin(), read.end(), t.name) != read.end();
      taken_.push_back(!isRead                           ? RowsTaken::kSet
                       : ordered                         ? RowsTaken::kList
                       : exercise.policies.rows == "bag" ? RowsTaken::kBag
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
        if (isRead || schema.tables[t].neverEmpty || taken_[t] == RowsTaken::kNone) continue;
        const bool needed = std::any_of(
            schema.foreignKeys.begin(), schema.foreignKeys.end(), [&](const ForeignKey& fk) {
              return fk.to == t && fk.from != t && taken_[fk.from] != RowsTaken::kNone;
            });
        if (!needed) {
          taken_[t] = RowsTaken::kNone;
          changed = true;
        }
      }
    }
  }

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
    if (std::getenv("JUDGE_VERBOSE") != nullptr) {
      std::cout << "answer " << exercise_.id << " (" << exercise_.kind
                << "): " << answer_["verdict"].text << " " << kind << ": "
                << written(exercise_.answer) << "\n";
    }
    for (const Json& instance : answer_["instances"].items) {
      if (!instance["counterexample"].isNull()) {
        checkCounterexample(instance["counterexample"], "instance " + instance["instance"].text);
      }
    }
    if (kind == "proved") {
      noDifference(kProofSize, "false proof", "right, proved");
    } else if (kind == "up-to") {
      const auto n = static_cast<std::size_t>(decision["rows"].number);
      noDifference(n, "false bound", "right up to " + std::to_string(n) + " rows");
    } else if (kind == "wrong") {
      checkCounterexample(decision["counterexample"], "decision");
      if (decision["rows"].number != decision["counterexample"]["rows"].number) {
        failText("decision rows miscounted",
                 "wrong on " + std::to_string(static_cast<int>(decision["rows"].number)) + " rows",
                 "the counterexample's rows: " +
                     std::to_string(static_cast<int>(decision["counterexample"]["rows"].number)));
      }
    }
    tally_.evaluations += comparison_.evaluations();
  }

 private:
  // Fails where a database of up to size rows tells the two apart.
  void noDifference(std::size_t size, const std::string& category, const std::string& claim) {
    std::optional<Database> found;
    const int done = everyDatabase(
        sheet_.schema, small_, taken_, size, kEveryDatabaseCap,
        [&](const Database& db) { return comparison_.differ(db); }, found);
    if (found) {
      fail(category, claim, *found);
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
      const std::optional<Database> db =
          randomDatabaseOfSize(sheet_.schema, rows, i % 2 == 0 ? small_ : wide_, random_);
      if (db && comparison_.differ(*db)) {
        fail(category, claim, comparison_.shrunk(*db));
        return;
      }
    }
    ++held.first;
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
      fail("counterexample outside the constraints (" + broken + ")", claim, db);
      return;
    }
    if (rowCount(db) != static_cast<std::size_t>(counterexample["rows"].number)) {
      fail("counterexample rows miscounted", claim, db);
      return;
    }
    Result reference;
    Result answer;
    if (!comparison_.differ(db, &reference, &answer)) {
      fail("false wrong", claim, db);
      return;
    }
    // The results it shows are those of the two queries on it.
    if (counterexample["answerResult"].text != answer.text() + "\n" ||
        counterexample["referenceResult"].text != reference.text() + "\n") {
      fail("counterexample results misreported", claim, db);
      return;
    }
    if (counterexample["certified"].boolean && rowCount(db) > 0) {
      noDifference(rowCount(db) - 1, "certified but not the fewest rows", claim);
    }
  }

  void fail(const std::string& category, const std::string& claim, const Database& db) {
    Result reference;
    Result answer;
    comparison_.differ(db, &reference, &answer);
    std::string text =
        "the database (" + std::to_string(rowCount(db)) + " rows, " +
        (brokenConstraint(sheet_.schema, db).empty() ? "within the constraints"
                                                     : brokenConstraint(sheet_.schema, db)) +
        "), as a raeval input file:\n" + written(exercise_.answer) + "\n# judge\n" +
        tablesText(sheet_.schema, db) + "--- on it the answer gives:\n" + answer.text() +
        "--- and the reference gives:\n" + reference.text() +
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
      const Json report = check(place_, text, answersText(sheet_, &exercise_), errors);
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
  Comparison comparison_;
  Pools small_;
  Pools wide_;
  std::vector<RowsTaken> taken_;
};

// A sheet of count exercises whose references run on every instance.
Sheet makeSheet(Random& random, std::size_t count, std::size_t firstId) {
  while (true) {
    Sheet sheet;
    sheet.schema = makeSchema(random);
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
      e.answer = makeAnswer(sheet.schema, e.reference, random, e.kind);
      const int rows = static_cast<int>(random() % 10);
      e.policies.rows = rows < 6 ? "set" : rows < 8 ? "bag" : "list";
      e.policies.columns = random() % 4 == 0 ? "names" : "position";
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
      report = check(place, sheetText(sheet), answersText(sheet), errors);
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
