/*
 * Runs queries through the program's own driver on databases written as text and reads the printed
 * result back into a header and row lines. It compares two results under a row policy, and it
 * searches for databases on which a reference and an answer differ. Comparison::differ evaluates
 * both queries on one database and counts the runs. shrunk drops rows while the constraints still
 * hold and the queries still differ. everyDatabase builds candidate rows for each table from the
 * pools and visits databases in order of size. It stops at the first database visit accepts, or
 * before a size that would push the running count of databases past cap.
 */
#include "brute_force.h"

#include <algorithm>
#include <cmath>

#include "io/driver.h"
#include "io/output.h"

namespace judge {

std::string Result::text() const {
  // error already begins with "ERROR: ", so the text is the line as printed.
  if (!error.empty()) return error + "\n";
  std::string t = header + "\n";
  for (const std::string& row : rows) t += row + "\n";
  return t;
}

Result evaluate(const std::string& query, const std::string& tables) {
  StringOutput out;
  evaluateInput(query + "\n\n" + tables, out);
  const std::string& text = out.text();
  Result result;
  // The output ends with the result block and an empty line, or with an
  // error line; the block holds no empty line, so it starts after the last
  // empty line before its end.
  const std::size_t errorAt = text.rfind("\nERROR: ");
  // An "ERROR: " line counts only when its newline is the output's last character.
  if (errorAt != std::string::npos && text.find('\n', errorAt + 1) == text.size() - 1) {
    // For "...\nERROR: x\n" this drops the leading and trailing newline and keeps "ERROR: x".
    result.error = text.substr(errorAt + 1, text.size() - errorAt - 2);
    return result;
  }
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0) {
    result.error = "an output the judge cannot read: " + text;
    return result;
  }
  // body keeps exactly one newline after the last row, so find never returns npos in the loop
  // below and every line is taken whole.
  const std::string body = text.substr(0, text.size() - 1);
  const std::size_t start = body.rfind("\n\n", body.size() - 2);
  // With no empty line before it, the block starts at the beginning of the output.
  std::size_t at = start == std::string::npos ? 0 : start + 2;
  bool first = true;
  while (at < body.size()) {
    const std::size_t end = body.find('\n', at);
    const std::string line = body.substr(at, end - at);
    if (first) {
      result.header = line;
      first = false;
    } else {
      result.rows.push_back(line);
    }
    at = end + 1;
  }
  return result;
}

bool sameRows(const Result& a, const Result& b, const std::string& rowsPolicy) {
  // Errors compare by their text, and an error never equals a result.
  if (!a.error.empty() || !b.error.empty()) return a.error == b.error;
  std::vector<std::string> x = a.rows;
  std::vector<std::string> y = b.rows;
  // "list" keeps the printed order, and every other policy sorts. "set" also drops duplicates, so
  // a bag still compares how often each row occurs.
  if (rowsPolicy != "list") {
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
  }
  if (rowsPolicy == "set") {
    x.erase(std::unique(x.begin(), x.end()), x.end());
    y.erase(std::unique(y.begin(), y.end()), y.end());
  }
  return x == y;
}

bool Comparison::differ(const Database& db, Result* reference, Result* answer) {
  const std::string tables = tablesText(schema_, db);
  const Result r = evaluate(reference_, tables);
  const Result a = evaluate(answer_, tables);
  evaluations_ += 2;
  if (reference != nullptr) *reference = r;
  if (answer != nullptr) *answer = a;
  return !sameRows(r, a, rows_);
}

Database Comparison::shrunk(Database db) {
  bool smaller = true;
  // Each kept removal restarts the scan at table 0. The loop ends after a full pass that removes
  // nothing.
  while (smaller) {
    smaller = false;
    for (std::size_t t = 0; t < db.size() && !smaller; ++t) {
      for (std::size_t r = 0; r < db[t].size(); ++r) {
        Database fewer = db;
        fewer[t].erase(fewer[t].begin() + static_cast<std::ptrdiff_t>(r));
        // A removal is kept only when the smaller database breaks no constraint and the two
        // queries still differ on it.
        if (brokenConstraint(schema_, fewer).empty() && differ(fewer)) {
          db = std::move(fewer);
          smaller = true;
          break;
        }
      }
    }
  }
  return db;
}

namespace {

double choose(double n, double k) {
  double c = 1;
  // choose(4, 2) runs 1*4/1 = 4, then 4*3/2 = 6.
  for (double i = 0; i < k; ++i) c = c * (n - i) / (i + 1);
  return c;
}

// This counts the ways to take rows from candidates. A set gives combinations, and a bag gives
// combinations with repetition, so candidates 2 and rows 2 give C(3,2) = 3. A list gives ordered
// picks, candidates^rows.
double ways(double candidates, std::size_t rows, RowsTaken taken) {
  switch (taken) {
    case RowsTaken::kNone:
      return rows == 0 ? 1 : 0;
    case RowsTaken::kSet:
      return choose(candidates, static_cast<double>(rows));
    case RowsTaken::kBag:
      return choose(candidates + static_cast<double>(rows) - 1, static_cast<double>(rows));
    case RowsTaken::kList:
      return std::pow(candidates, static_cast<double>(rows));
  }
  return 0;
}

class Enumeration {
 public:
  Enumeration(const Schema& schema, const Pools& pools, const std::vector<RowsTaken>& taken,
              const std::function<bool(const Database&)>& visit)
      : schema_(schema), taken_(taken), visit_(visit), candidates_(schema.tables.size()) {
    // A table's candidates are every combination of its columns' pool values in column order;
    // pools of 2 and 3 values give 6 rows.
    for (std::size_t t = 0; t < schema.tables.size(); ++t) {
      std::vector<Row> rows = {Row{}};
      for (const Column& c : schema.tables[t].columns) {
        std::vector<Row> longer;
        for (const Row& row : rows) {
          for (const Value& v : pools.of(c)) {
            Row r = row;
            r.push_back(v);
            longer.push_back(std::move(r));
          }
        }
        rows = std::move(longer);
      }
      candidates_[t] = std::move(rows);
    }
  }

  // Every spread of size rows over the tables, never-empty ones holding one.
  void spreads(std::size_t size,
               const std::function<void(const std::vector<std::size_t>&)>& each) const {
    std::vector<std::size_t> counts(schema_.tables.size(), 0);
    spread(0, size, counts, each);
  }

  double count(std::size_t size) const {
    double total = 0;
    spreads(size, [&](const std::vector<std::size_t>& counts) {
      double product = 1;
      for (std::size_t t = 0; t < counts.size(); ++t) {
        product *= ways(static_cast<double>(candidates_[t].size()), counts[t], taken_[t]);
      }
      total += product;
    });
    return total;
  }

  // Visits every database of size rows; true where visit returned true.
  bool visitSize(std::size_t size, std::optional<Database>& found) {
    bool stop = false;
    spreads(size, [&](const std::vector<std::size_t>& counts) {
      if (stop) return;
      Database db(schema_.tables.size());
      stop = fill(0, counts, db, 0, found);
    });
    return stop;
  }

 private:
  void spread(std::size_t t, std::size_t left, std::vector<std::size_t>& counts,
              const std::function<void(const std::vector<std::size_t>&)>& each) const {
    if (t == counts.size()) {
      if (left == 0) each(counts);
      return;
    }
    // A kNone table that is never empty gets least 1 and most 0, so no spread passes through it.
    const std::size_t least = schema_.tables[t].neverEmpty ? 1 : 0;
    const std::size_t most = taken_[t] == RowsTaken::kNone ? 0 : left;
    for (std::size_t n = least; n <= most; ++n) {
      counts[t] = n;
      spread(t + 1, left - n, counts, each);
    }
    counts[t] = 0;
  }

  // Fills table t from candidate from on; tables after it once it is full.
  bool fill(std::size_t t, const std::vector<std::size_t>& counts, Database& db, std::size_t from,
            std::optional<Database>& found) {
    if (t == counts.size()) {
      // A database that breaks a constraint is skipped without calling visit, though count still
      // included it.
      if (!brokenConstraint(schema_, db).empty()) return false;
      if (visit_(db)) {
        found = db;
        return true;
      }
      return false;
    }
    if (db[t].size() == counts[t]) return fill(t + 1, counts, db, 0, found);
    // These starts match ways. A list restarts at 0 for each row, a bag at i (indices never fall)
    // and a set at i+1 (indices rise).
    const std::size_t start = taken_[t] == RowsTaken::kList ? 0 : from;
    for (std::size_t i = start; i < candidates_[t].size(); ++i) {
      db[t].push_back(candidates_[t][i]);
      const std::size_t next = taken_[t] == RowsTaken::kSet ? i + 1 : i;
      const bool stop = fill(t, counts, db, next, found);
      db[t].pop_back();
      if (stop) return true;
    }
    return false;
  }

  // Held by reference, so the arguments must outlive the enumeration, as they do inside
  // everyDatabase.
  const Schema& schema_;
  const std::vector<RowsTaken>& taken_;
  const std::function<bool(const Database&)>& visit_;
  std::vector<std::vector<Row>> candidates_;
};

}  // namespace

int everyDatabase(const Schema& schema, const Pools& pools, const std::vector<RowsTaken>& taken,
                  std::size_t maxSize, double cap,
                  const std::function<bool(const Database&)>& visit,
                  std::optional<Database>& found) {
  Enumeration enumeration(schema, pools, taken, visit);
  double spent = 0;
  // done is the largest size visited in full, or -1 before any.
  int done = -1;
  for (std::size_t size = 0; size <= maxSize; ++size) {
    // The count for a size is added before it is visited, so a size whose databases would exceed
    // cap is never begun.
    spent += enumeration.count(size);
    if (spent > cap) break;
    if (enumeration.visitSize(size, found)) return done;
    done = static_cast<int>(size);
  }
  return done;
}

}  // namespace judge
