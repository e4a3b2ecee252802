// Random schemas with their constraints, databases within them, and the
// sheets and answer files raeval-check reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model.h"
#include "queries.h"

namespace judge {

// 1 to 4 tables of int and char columns; keys, composite ones too; foreign
// keys, a table's into itself and cycles too; never-empty tables; checks,
// conditions a table's rows obey.
Schema makeSchema(Random& random);

// The values a column of each type takes.
struct Pools {
  std::vector<Value> ints;
  std::vector<Value> texts;
  const std::vector<Value>& of(const Column& c) const { return c.isInt ? ints : texts; }
};

// The constants the checks of schema compare with.
std::vector<Value> checkConstants(const Schema& schema);

// The values a search over databases for queries with these constants
// tries: every constant, the values just below, between and above them, and
// for ints 0, 1 and the largest int a table holds; for strings '', a space, a
// tab and punctuation. wide adds more of each kind.
Pools valuePools(const std::vector<Value>& constants, bool wide);

// A database within schema's constraints with counts[t] rows in table t, its
// values from pools; nullopt where the tries found none.
std::optional<Database> randomDatabase(const Schema& schema, const std::vector<std::size_t>& counts,
                                       const Pools& pools, Random& random);

// A database within schema's constraints of size rows in all, spread at
// random over the tables; nullopt where the tries found none.
std::optional<Database> randomDatabaseOfSize(const Schema& schema, std::size_t size,
                                             const Pools& pools, Random& random);

struct Policies {
  std::string rows = "set";          // set, bag or list
  std::string columns = "position";  // position or names
};

struct Exercise {
  std::string id;
  Query reference;
  // More references, each agreeing with the first on every instance: a
  // rewrite that keeps its meaning, or a mistake no instance catches (the
  // checker then tells the staff the database that tells them apart).
  std::vector<Query> more;
  Query answer;
  std::string kind;  // the answer's kind of change
  Policies policies;
  bool hints = false;  // whether the exercise gives hints (levels 1 and 2)
};

struct Sheet {
  // Whether the sheet gives hints (all three levels), and the decision's
  // work (--decide-work) where it is not the default.
  bool hints = false;
  std::optional<std::uint64_t> decideWork;
  Schema schema;
  Database visible;
  std::optional<Database> hidden;
  std::vector<Exercise> exercises;
};

// The schema block: headers and constraint sections.
std::string schemaText(const Schema& schema);
// The sheet as a file, with every exercise, or with only the one given.
std::string sheetText(const Sheet& sheet, const Exercise* only = nullptr);
// The answer file: each exercise's answer.
std::string answersText(const Sheet& sheet, const Exercise* only = nullptr);

}  // namespace judge
