/*
 * Generates random relational-algebra reference queries over a schema and derives answers by
 * applying one named mutation to a copy: either a mistake that changes the query or a rewrite that
 * keeps its meaning. written turns a tree into prefix text, resultColumns derives a query's column
 * names and types recursively, and readsOver uses it to decide whether a query fits the schema.
 * Each mutation lists pointers into the copied tree, changes one site in place and returns false
 * when the tree has no fitting site.
 */
#include "queries.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace judge {

namespace {

// Column operands print bare, ints as decimal digits and text in single quotes, the same form
// Value::written uses.
std::string writtenOperand(const Operand& operand) {
  switch (operand.kind) {
    case Operand::kColumn:
      return operand.text;
    case Operand::kInt:
      return std::to_string(operand.number);
    case Operand::kText:
      return "'" + operand.text + "'";
  }
  return {};
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

// Conditions print in prefix form, e.g. AND(EQ(a, 1), LT(b, 'm')).
std::string written(const Condition& condition) {
  switch (condition.kind) {
    case Condition::kCompare:
      return condition.op + "(" + writtenOperand(condition.left) + ", " +
             writtenOperand(condition.right) + ")";
    case Condition::kAnd:
      return "AND(" + written(condition.parts[0]) + ", " + written(condition.parts[1]) + ")";
    case Condition::kOr:
      return "OR(" + written(condition.parts[0]) + ", " + written(condition.parts[1]) + ")";
    case Condition::kNot:
      return "NOT(" + written(condition.parts[0]) + ")";
  }
  return {};
}

// Operands nest inside their node, e.g. PROJECT(SELECT(T, EQ(a, 1)), a, b); RENAME prints its new
// name followed by its column list.
std::string written(const Query& query) {
  switch (query.kind) {
    case Query::kTable:
      return query.name;
    case Query::kSelect:
      return "SELECT(" + written(query.operands[0]) + ", " + written(query.condition) + ")";
    case Query::kProject:
      return "PROJECT(" + written(query.operands[0]) + ", " + joined(query.columns) + ")";
    case Query::kProduct:
      return "PRODUCT(" + written(query.operands[0]) + ", " + written(query.operands[1]) + ")";
    case Query::kRename:
      return "RENAME(" + written(query.operands[0]) + ", " + query.name + "(" +
             joined(query.columns) + "))";
    case Query::kUnion:
      return "UNION(" + written(query.operands[0]) + ", " + written(query.operands[1]) + ")";
    case Query::kMinus:
      return "MINUS(" + written(query.operands[0]) + ", " + written(query.operands[1]) + ")";
  }
  return {};
}

// Recurses down to the base tables: SELECT, UNION and MINUS keep the left operand's columns,
// PROJECT looks each listed name up in its operand, PRODUCT concatenates both sides and RENAME
// renames by position. An unknown table or column throws std::logic_error, which readsOver
// catches.
std::vector<Column> resultColumns(const Schema& schema, const Query& query) {
  switch (query.kind) {
    case Query::kTable:
      for (const TableDef& table : schema.tables) {
        if (table.name == query.name) return table.columns;
      }
      throw std::logic_error("no table " + query.name);
    case Query::kSelect:
    case Query::kUnion:
    case Query::kMinus:
      return resultColumns(schema, query.operands[0]);
    case Query::kProject: {
      const std::vector<Column> from = resultColumns(schema, query.operands[0]);
      std::vector<Column> columns;
      for (const std::string& name : query.columns) {
        const auto found =
            std::find_if(from.begin(), from.end(), [&](const Column& c) { return c.name == name; });
        if (found == from.end()) throw std::logic_error("no column " + name);
        columns.push_back(*found);
      }
      return columns;
    }
    case Query::kProduct: {
      std::vector<Column> columns = resultColumns(schema, query.operands[0]);
      for (const Column& c : resultColumns(schema, query.operands[1])) columns.push_back(c);
      return columns;
    }
    case Query::kRename: {
      std::vector<Column> columns = resultColumns(schema, query.operands[0]);
      // Indexes query.columns by the operand's width, so the rename must list at least that many
      // names; readsOver requires the counts to match.
      for (std::size_t i = 0; i < columns.size(); ++i) columns[i].name = query.columns[i];
      return columns;
    }
  }
  return {};
}

// Column operands add nothing, so a single compare contributes zero, one or two constants.
void collectConstants(const Condition& condition, std::vector<Value>& into) {
  if (condition.kind != Condition::kCompare) {
    for (const Condition& part : condition.parts) collectConstants(part, into);
    return;
  }
  for (const Operand* operand : {&condition.left, &condition.right}) {
    if (operand->kind == Operand::kInt) into.push_back(Value::ofInt(operand->number));
    if (operand->kind == Operand::kText) into.push_back(Value::ofText(operand->text));
  }
}

// Only SELECT nodes carry conditions, but every operand is searched so constants anywhere in the
// tree are found.
void collectConstants(const Query& query, std::vector<Value>& into) {
  if (query.kind == Query::kSelect) collectConstants(query.condition, into);
  for (const Query& operand : query.operands) collectConstants(operand, into);
}

// A table used twice in the tree is appended twice.
void collectTables(const Query& query, std::vector<std::string>& into) {
  if (query.kind == Query::kTable) into.push_back(query.name);
  for (const Query& operand : query.operands) collectTables(operand, into);
}

// True when any UNION or MINUS in the tree has an operand that is not a PROJECT; the node itself
// is checked before its operands are searched.
bool mergesUnsorted(const Query& query) {
  if (query.kind == Query::kUnion || query.kind == Query::kMinus) {
    for (const Query& operand : query.operands) {
      if (operand.kind != Query::kProject) return true;
    }
  }
  return std::any_of(query.operands.begin(), query.operands.end(), mergesUnsorted);
}

// Holds texts with spaces, a tab, punctuation, digits, both letter cases and the empty text, used
// for constants and by the string-constant mutation.
const std::vector<std::string>& textPool() {
  static const std::vector<std::string> pool = {"",  " ", "\t", "!",   ",",  ".", "-1", "0", "9",
                                                "A", "Z", "a",  "a b", "ab", "b", "m",  "z", "~"};
  return pool;
}

namespace {

// Draws an index uniformly from 0 to size-1, so items must be nonempty.
template <typename T>
const T& oneOf(const std::vector<T>& items, Random& random) {
  return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
}

bool chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }

// Four times in five a small value from 1, 2, 3, 5; otherwise one from a wider list that reaches
// the top of the range brokenConstraint accepts.
std::int64_t intConstant(Random& random) {
  static const std::vector<std::int64_t> constants = {0, 1, 2, 3, 5, 7, 10, 2147483646, 2147483647};
  if (chance(random, 0.8)) return oneOf(std::vector<std::int64_t>{1, 2, 3, 5}, random);
  return oneOf(constants, random);
}

// Three times in five a common short text, otherwise anything from textPool, the empty text
// included.
std::string textConstant(Random& random) {
  static const std::vector<std::string> usual = {"a", "b", "m", "ab", "A", "0"};
  if (chance(random, 0.6)) return oneOf(usual, random);
  return oneOf(textPool(), random);
}

const std::vector<std::string> kComparisons = {"EQ", "NEQ", "LT", "LTE", "GT", "GTE"};

Condition compare(std::string op, Operand left, Operand right) {
  Condition c;
  c.kind = Condition::kCompare;
  c.op = std::move(op);
  c.left = std::move(left);
  c.right = std::move(right);
  return c;
}

Condition both(Condition a, Condition b) {
  Condition c;
  c.kind = Condition::kAnd;
  c.parts = {std::move(a), std::move(b)};
  return c;
}

Operand column(const std::string& name) { return Operand{Operand::kColumn, name, 0}; }

// A quarter of the time, when another column of the same type exists, two columns are compared;
// otherwise the column meets a constant.
Condition comparison(const std::vector<Column>& columns, Random& random) {
  const Column& left = oneOf(columns, random);
  std::vector<Column> alike;
  for (const Column& c : columns) {
    if (c.isInt == left.isInt && c.name != left.name) alike.push_back(c);
  }
  const std::string& op = oneOf(kComparisons, random);
  if (!alike.empty() && chance(random, 0.25)) {
    return compare(op, column(left.name), column(oneOf(alike, random).name));
  }
  // Now and then an int column against a string, as a student writes age = '30'.
  const bool asInt = chance(random, 0.05) ? !left.isInt : left.isInt;
  Operand constant = asInt ? Operand{Operand::kInt, {}, intConstant(random)}
                           : Operand{Operand::kText, textConstant(random), 0};
  return compare(op, column(left.name), constant);
}

// Each level becomes a plain comparison with chance 6 in 10 and always from depth 2 on, so trees
// are at most three levels deep; otherwise AND 2 in 10, OR 1 in 10, NOT 1 in 10.
Condition randomCondition(const std::vector<Column>& columns, Random& random, int depth = 0) {
  const int roll = std::uniform_int_distribution<int>(0, 9)(random);
  if (depth >= 2 || roll < 6) return comparison(columns, random);
  Condition c;
  if (roll < 8) {
    c.kind = Condition::kAnd;
  } else if (roll < 9) {
    c.kind = Condition::kOr;
  } else {
    c.kind = Condition::kNot;
    c.parts = {randomCondition(columns, random, depth + 1)};
    return c;
  }
  c.parts = {randomCondition(columns, random, depth + 1),
             randomCondition(columns, random, depth + 1)};
  return c;
}

Query table(const std::string& name) {
  Query q;
  q.kind = Query::kTable;
  q.name = name;
  return q;
}

Query select(Query from, Condition condition) {
  Query q;
  q.kind = Query::kSelect;
  q.operands = {std::move(from)};
  q.condition = std::move(condition);
  return q;
}

Query project(Query from, std::vector<std::string> columns) {
  Query q;
  q.kind = Query::kProject;
  q.operands = {std::move(from)};
  q.columns = std::move(columns);
  return q;
}

Query binary(Query::Kind kind, Query left, Query right) {
  Query q;
  q.kind = kind;
  q.operands = {std::move(left), std::move(right)};
  return q;
}

std::vector<std::string> names(const std::vector<Column>& columns) {
  std::vector<std::string> list;
  list.reserve(columns.size());
  for (const Column& c : columns) list.push_back(c.name);
  return list;
}

// Some of columns, at least one, in a random order; all of them in their own
// order now and then, which a PROJECT that only sorts needs.
std::vector<std::string> someColumns(const std::vector<Column>& columns, Random& random) {
  // Thirty percent of the time all names in order; otherwise one or two shuffled names, and a
  // one-column table always gives its only name.
  if (chance(random, 0.3)) return names(columns);
  std::vector<std::string> list = names(columns);
  std::shuffle(list.begin(), list.end(), random);
  list.resize(
      std::uniform_int_distribution<std::size_t>(1, std::min<std::size_t>(2, list.size()))(random));
  return list;
}

// The columns of table t renamed with a suffix, for a second copy of it.
Query renamedCopy(const TableDef& def) {
  Query q;
  q.kind = Query::kRename;
  // The table name and every column name get the suffix 2, so conditions over a self-product can
  // name either copy's columns.
  q.name = def.name + "2";
  for (const Column& c : def.columns) q.columns.push_back(c.name + "2");
  q.operands = {table(def.name)};
  return q;
}

// A join of two tables, linked by a foreign key where one joins them:
// the product and its link condition.
std::pair<Query, Condition> join(const Schema& schema, Random& random) {
  std::size_t left = 0;
  std::size_t right = 0;
  std::vector<std::pair<std::size_t, std::size_t>> links;
  // With chance 0.8, when the schema has foreign keys, the tables and their column links come from
  // one foreign key; otherwise two tables are drawn independently and may coincide.
  if (!schema.foreignKeys.empty() && chance(random, 0.8)) {
    const ForeignKey& fk = oneOf(schema.foreignKeys, random);
    left = fk.from;
    right = fk.to;
    for (std::size_t i = 0; i < fk.fromColumns.size(); ++i) {
      links.emplace_back(fk.fromColumns[i], fk.toColumns[i]);
    }
  } else {
    left = std::uniform_int_distribution<std::size_t>(0, schema.tables.size() - 1)(random);
    right = std::uniform_int_distribution<std::size_t>(0, schema.tables.size() - 1)(random);
  }
  const TableDef& l = schema.tables[left];
  const TableDef& r = schema.tables[right];
  // A self-join uses the renamed copy on the right, and rightColumns holds those renamed names for
  // the link.
  const Query rightQuery = left == right ? renamedCopy(r) : table(r.name);
  const std::vector<Column> rightColumns = resultColumns(schema, rightQuery);
  // Without a foreign key, one same-typed column pair is picked at random; if the tables share no
  // type, links stays empty.
  if (links.empty()) {
    for (std::size_t i = 0; i < l.columns.size(); ++i) {
      for (std::size_t j = 0; j < r.columns.size(); ++j) {
        if (l.columns[i].isInt == r.columns[j].isInt) links.emplace_back(i, j);
      }
    }
    if (!links.empty()) links = {oneOf(links, random)};
  }
  Condition link;
  bool any = false;
  for (const auto& [i, j] : links) {
    Condition eq = compare("EQ", column(l.columns[i].name), column(rightColumns[j].name));
    // Links of a multi-column foreign key chain left-nested, e.g. AND(EQ(a, x), EQ(b, y)).
    link = any ? both(std::move(link), std::move(eq)) : std::move(eq);
    any = true;
  }
  // With no link at all, a random comparison on the left table's columns becomes the condition.
  if (!any) link = comparison(l.columns, random);
  return {binary(Query::kProduct, table(l.name), rightQuery), link};
}

}  // namespace

// Roll 7 builds AND, 8 OR and 9 NOT of recursive checks, and 0 to 6 a comparison; unlike
// comparison(), a constant here always has the column's own type.
Condition makeCheck(const TableDef& table, Random& random) {
  const int roll = std::uniform_int_distribution<int>(0, 9)(random);
  if (roll >= 7) {
    Condition c;
    c.kind = roll == 7 ? Condition::kAnd : roll == 8 ? Condition::kOr : Condition::kNot;
    c.parts = {makeCheck(table, random)};
    if (c.kind != Condition::kNot) c.parts.push_back(makeCheck(table, random));
    return c;
  }
  const Column& left = oneOf(table.columns, random);
  std::vector<Column> alike;
  for (const Column& c : table.columns) {
    if (c.isInt == left.isInt && c.name != left.name) alike.push_back(c);
  }
  const std::string& op = oneOf(kComparisons, random);
  if (!alike.empty() && chance(random, 0.4)) {
    return compare(op, column(left.name), column(oneOf(alike, random).name));
  }
  return compare(op, column(left.name),
                 left.isInt ? Operand{Operand::kInt, {}, intConstant(random)}
                            : Operand{Operand::kText, textConstant(random), 0});
}

Query makeReference(const Schema& schema, Random& random) {
  const TableDef& t = oneOf(schema.tables, random);
  // Shape 0-2 gives a selection, 3-4 a join, 5-7 a difference, 8 a union and 9 a bare projection.
  const int shape = std::uniform_int_distribution<int>(0, 9)(random);
  if (shape <= 2) {  // a selection, projected or not
    Query q = table(t.name);
    if (chance(random, 0.85)) q = select(std::move(q), randomCondition(t.columns, random));
    if (chance(random, 0.7)) q = project(std::move(q), someColumns(t.columns, random));
    return q;
  }
  if (shape <= 4) {  // a join
    auto [product, link] = join(schema, random);
    const std::vector<Column> columns = resultColumns(schema, product);
    if (chance(random, 0.4)) link = both(std::move(link), comparison(columns, random));
    Query q = select(std::move(product), std::move(link));
    if (chance(random, 0.85)) q = project(std::move(q), someColumns(columns, random));
    return q;
  }
  if (shape <= 7) {  // a difference
    const std::vector<std::string> columns = someColumns(t.columns, random);
    Query inner = select(table(t.name), randomCondition(t.columns, random));
    if (chance(random, 0.4)) {
      auto [product, link] = join(schema, random);
      // The product replaces the inner table only when its left table is t, because then t's
      // columns keep their names inside it and the projection still finds them.
      if (product.operands[0].name == t.name) inner = select(std::move(product), std::move(link));
    }
    Query left = project(table(t.name), columns);
    Query right = project(std::move(inner), columns);
    if (chance(random, 0.1)) {  // a teacher's own merge of unsorted rows
      // Both sides are unprojected here, so mergesUnsorted reports this query as true.
      return binary(Query::kMinus, table(t.name),
                    select(table(t.name), randomCondition(t.columns, random)));
    }
    return binary(Query::kMinus, std::move(left), std::move(right));
  }
  if (shape <= 8) {  // a union, of one table or two alike
    const std::vector<std::string> columns = someColumns(t.columns, random);
    Query left = project(select(table(t.name), randomCondition(t.columns, random)), columns);
    Query right = project(select(table(t.name), randomCondition(t.columns, random)), columns);
    return binary(Query::kUnion, std::move(left), std::move(right));
  }
  return project(table(t.name), someColumns(t.columns, random));
}

namespace {

// Every column operand in every compare must name one of columns; constants always pass.
bool conditionReads(const std::vector<Column>& columns, const Condition& condition) {
  if (condition.kind != Condition::kCompare) {
    return std::all_of(condition.parts.begin(), condition.parts.end(),
                       [&](const Condition& part) { return conditionReads(columns, part); });
  }
  for (const Operand* operand : {&condition.left, &condition.right}) {
    const bool found = operand->kind != Operand::kColumn ||
                       std::any_of(columns.begin(), columns.end(),
                                   [&](const Column& c) { return c.name == operand->text; });
    if (!found) return false;
  }
  return true;
}

}  // namespace

// Operands are checked first; then resultColumns must succeed for the node, and by kind its
// condition's columns must exist, its rename must have one name per column, or its UNION or MINUS
// sides must match in count and, position by position, in type.
bool readsOver(const Schema& schema, const Query& query) {
  if (!std::all_of(query.operands.begin(), query.operands.end(),
                   [&](const Query& operand) { return readsOver(schema, operand); })) {
    return false;
  }
  // The operands read: a table of the schema, a list of columns they have,
  // as many names as a RENAME's operand has columns.
  try {
    switch (query.kind) {
      case Query::kSelect:
        return conditionReads(resultColumns(schema, query.operands[0]), query.condition);
      case Query::kRename:
        return resultColumns(schema, query.operands[0]).size() == query.columns.size();
      case Query::kUnion:
      case Query::kMinus: {
        const std::vector<Column> left = resultColumns(schema, query.operands[0]);
        const std::vector<Column> right = resultColumns(schema, query.operands[1]);
        return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                          [](const Column& a, const Column& b) { return a.isInt == b.isInt; });
      }
      case Query::kTable:
      case Query::kProject:
      case Query::kProduct:
        resultColumns(schema, query);
        return true;
    }
  } catch (const std::logic_error&) {
    return false;
  }
  return true;
}

namespace {

// Every node of a tree, outermost first.
void queryNodes(Query& query, std::vector<Query*>& into) {
  into.push_back(&query);
  for (Query& operand : query.operands) queryNodes(operand, into);
}

void conditionNodes(Condition& condition, std::vector<Condition*>& into) {
  into.push_back(&condition);
  for (Condition& part : condition.parts) conditionNodes(part, into);
}

// Collects each condition node of every SELECT among nodes, each condition tree outermost first.
std::vector<Condition*> allConditions(std::vector<Query*>& nodes) {
  std::vector<Condition*> found;
  for (Query* q : nodes) {
    if (q->kind == Query::kSelect) conditionNodes(q->condition, found);
  }
  return found;
}

// A change of a query in place; false where the query has no place for it.
using Mutation = std::function<bool(const Schema&, Query&, Random&)>;

template <typename T, typename Pred>
std::vector<T*> having(const std::vector<T*>& items, Pred pred) {
  std::vector<T*> found;
  for (T* item : items) {
    if (pred(*item)) found.push_back(item);
  }
  return found;
}

// Mirrors an order comparison for swapped operands, since a LT b says b GT a; EQ and NEQ stay.
std::string swappedOp(const std::string& op) {
  if (op == "LT") return "GT";
  if (op == "LTE") return "GTE";
  if (op == "GT") return "LT";
  if (op == "GTE") return "LTE";
  return op;
}

// Maps each comparison to its opposite on operands of one type; any op not listed, GTE included,
// maps to LT.
std::string negatedOp(const std::string& op) {
  if (op == "EQ") return "NEQ";
  if (op == "NEQ") return "EQ";
  if (op == "LT") return "GTE";
  if (op == "LTE") return "GT";
  if (op == "GT") return "LTE";
  return "LT";
}

// mistake puts the mutation in the group answerOf draws from when it wants a mistake, and
// otherwise in the group of meaning-keeping rewrites.
struct Kind {
  const char* name;
  bool mistake;
  Mutation apply;
};

bool isCompare(const Condition& c) { return c.kind == Condition::kCompare; }

// Built once on first call; the first fifteen entries are mistakes and the last seven are
// rewrites.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> list = {
      {"column-swapped", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(nodes, [](const Query& q) {
           return q.kind == Query::kProject && q.columns.size() >= 2;
         });
         if (sites.empty()) return false;
         Query& q = *oneOf(sites, random);
         // The first listed column trades places with one at index 1 to size-1.
         std::swap(q.columns[0], q.columns[1 + random() % (q.columns.size() - 1)]);
         return true;
       }},
      {"other-column", true,
       [](const Schema& schema, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(nodes, [](const Query& q) { return q.kind == Query::kProject; });
         if (sites.empty()) return false;
         Query& q = *oneOf(sites, random);
         // One listed column is replaced by a different column of the same type from the projected
         // operand, so the types of the result stay as they were; it fails when no such column
         // exists.
         const std::vector<Column> from = resultColumns(schema, q.operands[0]);
         const std::size_t at = random() % q.columns.size();
         const std::vector<Column> current = resultColumns(schema, q);
         std::vector<Column> alike;
         for (const Column& c : from) {
           if (c.isInt == current[at].isInt && c.name != q.columns[at]) alike.push_back(c);
         }
         if (alike.empty()) return false;
         q.columns[at] = oneOf(alike, random).name;
         return true;
       }},
      {"boundary", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(allConditions(nodes), isCompare);
         if (sites.empty()) return false;
         Condition& c = *oneOf(sites, random);
         // Half the time an int constant moves by one: down at the int maximum, up from 0, and
         // either way at random in between, so it stays within 0..2147483647.
         if (c.right.kind == Operand::kInt && chance(random, 0.5)) {
           if (c.right.number >= 2147483647 || (c.right.number > 0 && chance(random, 0.5))) {
             --c.right.number;
           } else {
             ++c.right.number;
           }
           return true;
         }
         // Otherwise the op crosses the boundary: LT and LTE trade, as do GT and GTE, and EQ
         // widens to LTE or GTE; NEQ has no move and fails.
         static const std::vector<std::pair<std::string, std::string>> moves = {
             {"LT", "LTE"}, {"LTE", "LT"}, {"GT", "GTE"},
             {"GTE", "GT"}, {"EQ", "LTE"}, {"EQ", "GTE"}};
         std::vector<std::string> to;
         for (const auto& [from, into] : moves) {
           if (from == c.op) to.push_back(into);
         }
         if (to.empty()) return false;
         c.op = oneOf(to, random);
         return true;
       }},
      {"string-constant", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(allConditions(nodes), [](const Condition& c) {
           return isCompare(c) && c.right.kind == Operand::kText;
         });
         if (sites.empty()) return false;
         Condition& c = *oneOf(sites, random);
         const std::string before = c.right.text;
         // Way 0 drops the last character, 1 appends a space or 'a', 2 shifts the first byte by
         // one, and 3, or 0 and 2 on empty text, draws from textPool; success means the text
         // changed.
         const int way = std::uniform_int_distribution<int>(0, 3)(random);
         if (way == 0 && !before.empty()) {
           c.right.text.pop_back();
         } else if (way == 1) {
           c.right.text += chance(random, 0.5) ? " " : "a";
         } else if (way == 2 && !before.empty()) {
           c.right.text = before;
           c.right.text[0] = static_cast<char>(before[0] + (chance(random, 0.5) ? 1 : -1));
           // A shifted first byte that is a quote, a parenthesis or below 9 is refused and the
           // text restored, so the call returns false.
           if (c.right.text[0] == '\'' || c.right.text[0] == '(' || c.right.text[0] == ')' ||
               static_cast<unsigned char>(c.right.text[0]) < 9) {
             c.right.text = before;
           }
         } else {
           c.right.text = oneOf(textPool(), random);
         }
         return c.right.text != before;
       }},
      {"link-dropped", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(allConditions(nodes),
                             [](const Condition& c) { return c.kind == Condition::kAnd; });
         if (sites.empty()) return false;
         Condition& c = *oneOf(sites, random);
         // The part that links two columns goes, where there is one.
         std::size_t drop = random() % 2;
         for (std::size_t i = 0; i < 2; ++i) {
           if (isCompare(c.parts[i]) && c.parts[i].right.kind == Operand::kColumn) drop = i;
         }
         // The kept part is copied out first because it lives inside c.parts, which the assignment
         // to c destroys.
         Condition kept = c.parts[1 - drop];
         c = std::move(kept);
         return true;
       }},
      {"minus-swapped", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(nodes, [](const Query& q) { return q.kind == Query::kMinus; });
         if (sites.empty()) return false;
         Query& q = *oneOf(sites, random);
         std::swap(q.operands[0], q.operands[1]);
         return true;
       }},
      {"union-for-minus", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(nodes, [](const Query& q) {
           return q.kind == Query::kMinus || q.kind == Query::kUnion;
         });
         if (sites.empty()) return false;
         Query& q = *oneOf(sites, random);
         q.kind = q.kind == Query::kMinus ? Query::kUnion : Query::kMinus;
         return true;
       }},
      {"unsorted-merge", true,
       [](const Schema& schema, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         std::vector<Query*> sites;
         for (Query* q : nodes) {
           if (q->kind != Query::kMinus && q->kind != Query::kUnion) continue;
           for (Query& operand : q->operands) {
             // Only projections listing all of their operand's columns in order qualify, so
             // removing one leaves the same columns and feeds the merge its unprojected input.
             if (operand.kind == Query::kProject &&
                 names(resultColumns(schema, operand.operands[0])) == operand.columns) {
               sites.push_back(&operand);
             }
           }
         }
         if (sites.empty()) return false;
         Query& q = *oneOf(sites, random);
         // Copied before assigning, since the operand lives inside q.
         Query inner = q.operands[0];
         q = std::move(inner);
         return true;
       }},
      {"condition-dropped", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(nodes, [](const Query& q) { return q.kind == Query::kSelect; });
         if (sites.empty()) return false;
         Query& q = *oneOf(sites, random);
         // The SELECT is replaced by a copy of its operand, removing the whole condition.
         Query inner = q.operands[0];
         q = std::move(inner);
         return true;
       }},
      {"and-or", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(allConditions(nodes), [](const Condition& c) {
           return c.kind == Condition::kAnd || c.kind == Condition::kOr;
         });
         if (sites.empty()) return false;
         Condition& c = *oneOf(sites, random);
         c.kind = c.kind == Condition::kAnd ? Condition::kOr : Condition::kAnd;
         return true;
       }},
      {"negated", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(allConditions(nodes), isCompare);
         if (sites.empty()) return false;
         Condition& c = *oneOf(sites, random);
         // EQ and NEQ flip into each other; any other compare is wrapped in NOT, e.g. LT(a, 3)
         // becomes NOT(LT(a, 3)).
         c.op = c.op == "EQ" ? "NEQ" : c.op == "NEQ" ? "EQ" : c.op;
         if (c.op == "EQ" || c.op == "NEQ") return true;
         Condition inner = c;
         c = Condition{};
         c.kind = Condition::kNot;
         c.parts = {std::move(inner)};
         return true;
       }},
      {"table-swapped", true,
       [](const Schema& schema, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(nodes, [](const Query& q) { return q.kind == Query::kTable; });
         if (sites.empty() || schema.tables.size() < 2) return false;
         Query& q = *oneOf(sites, random);
         const std::string before = q.name;
         std::vector<std::string> others;
         for (const TableDef& t : schema.tables) {
           if (t.name == before) continue;
           // Each other table is tried in place and kept only if the whole tree still reads; the
           // name is restored before the final pick.
           q.name = t.name;
           if (readsOver(schema, root)) others.push_back(t.name);
         }
         q.name = before;
         if (others.empty()) return false;
         q.name = oneOf(others, random);
         return true;
       }},
      {"number-quoted", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(allConditions(nodes), [](const Condition& c) {
           return isCompare(c) && c.right.kind == Operand::kInt;
         });
         if (sites.empty()) return false;
         Operand& constant = oneOf(sites, random)->right;
         // The int becomes its decimal text, e.g. 5 becomes '5', which by holds never equals an
         // int value.
         constant = Operand{Operand::kText, std::to_string(constant.number), 0};
         return true;
       }},
      {"operand-dropped", true,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(nodes, [](const Query& q) {
           return q.kind == Query::kUnion || q.kind == Query::kMinus;
         });
         if (sites.empty()) return false;
         Query& q = *oneOf(sites, random);
         // Keeps one side of the UNION or MINUS at random, copied out before q is overwritten.
         Query kept = q.operands[random() % 2];
         q = std::move(kept);
         return true;
       }},
      {"link-column", true,
       [](const Schema& schema, Query& root, Random& random) {
         // A link of a SELECT over a PRODUCT, one of its columns replaced by
         // another of the same type from the same side.
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         std::vector<std::pair<Condition*, const Query*>> links;
         for (Query* q : nodes) {
           if (q->kind != Query::kSelect || q->operands[0].kind != Query::kProduct) continue;
           std::vector<Condition*> parts;
           conditionNodes(q->condition, parts);
           for (Condition* c : parts) {
             if (isCompare(*c) && c->left.kind == Operand::kColumn &&
                 c->right.kind == Operand::kColumn) {
               links.emplace_back(c, &q->operands[0]);
             }
           }
         }
         if (links.empty()) return false;
         const auto [link, product] = oneOf(links, random);
         // One end of the link is picked and the product side holding that column is found; the
         // column gives way to another of the same type on that side, and the change counts only
         // if the whole query still reads.
         Operand& changed = random() % 2 == 0 ? link->left : link->right;
         for (const Query& side : product->operands) {
           const std::vector<Column> columns = resultColumns(schema, side);
           const auto own = std::find_if(columns.begin(), columns.end(),
                                         [&](const Column& c) { return c.name == changed.text; });
           if (own == columns.end()) continue;
           std::vector<std::string> alike;
           for (const Column& c : columns) {
             if (c.isInt == own->isInt && c.name != own->name) alike.push_back(c.name);
           }
           if (alike.empty()) return false;
           changed.text = oneOf(alike, random);
           return readsOver(schema, root);
         }
         return false;
       }},
      {"same", false, [](const Schema&, Query&, Random&) { return true; }},
      {"and-swapped", false,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(allConditions(nodes), [](const Condition& c) {
           return c.kind == Condition::kAnd || c.kind == Condition::kOr;
         });
         if (sites.empty()) return false;
         Condition& c = *oneOf(sites, random);
         std::swap(c.parts[0], c.parts[1]);
         return true;
       }},
      {"strict-to-loose", false,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(allConditions(nodes), [](const Condition& c) {
           // Only GT below the int maximum and LT above 0 qualify, so the constant stays in range:
           // GT 3 becomes GTE 4, LT 3 becomes LTE 2.
           return isCompare(c) && c.right.kind == Operand::kInt &&
                  ((c.op == "GT" && c.right.number < 2147483647) ||
                   (c.op == "LT" && c.right.number > 0));
         });
         if (sites.empty()) return false;
         Condition& c = *oneOf(sites, random);
         // Over a string column both keep no row: an int never compares with a string.
         if (c.op == "GT") {
           c.op = "GTE";
           ++c.right.number;
         } else {
           c.op = "LTE";
           --c.right.number;
         }
         return true;
       }},
      {"operands-swapped", false,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(allConditions(nodes), isCompare);
         if (sites.empty()) return false;
         Condition& c = *oneOf(sites, random);
         // Swapping sides mirrors the op, e.g. LT(a, 3) becomes GT(3, a).
         std::swap(c.left, c.right);
         c.op = swappedOp(c.op);
         return true;
       }},
      {"double-negation", false,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(allConditions(nodes), isCompare);
         if (sites.empty()) return false;
         Condition& c = *oneOf(sites, random);
         Condition inner = c;
         // The compare becomes NOT of its opposite, e.g. LT(a, 3) becomes NOT(GTE(a, 3)).
         inner.op = negatedOp(inner.op);
         c = Condition{};
         c.kind = Condition::kNot;
         c.parts = {std::move(inner)};
         return true;
       }},
      {"project-twice", false,
       [](const Schema&, Query& root, Random& random) {
         std::vector<Query*> nodes;
         queryNodes(root, nodes);
         auto sites = having(nodes, [](const Query& q) { return q.kind == Query::kProject; });
         if (sites.empty()) return false;
         Query& q = *oneOf(sites, random);
         Query inner = q;
         // q.columns is copied into project's argument before the assignment to q runs.
         q = project(std::move(inner), q.columns);
         return true;
       }},
      {"product-swapped", false,
       [](const Schema&, Query& root, Random& random) {
         // Applies only when the root is a PROJECT over zero or more SELECTs over a PRODUCT; the
         // product's sides trade places while the projection still names the same columns.
         if (root.kind != Query::kProject) return false;
         Query* below = &root.operands[0];
         while (below->kind == Query::kSelect) below = &below->operands[0];
         if (below->kind != Query::kProduct) return false;
         (void)random;
         std::swap(below->operands[0], below->operands[1]);
         return true;
       }},
  };
  return list;
}

}  // namespace

namespace {

// An answer of a kind drawn, for each try, among the mistakes where
// mistakes says so and among the rewrites that keep the meaning otherwise.
Query answerOf(const Schema& schema, const Query& reference, Random& random, std::string& kind,
               const std::function<bool(Random&)>& mistakes) {
  const std::vector<Kind>& all = kinds();
  // Up to 30 tries, each drawing the group anew and a kind uniformly within it, applied to a fresh
  // copy of reference so a failed kind leaves nothing behind; after 30 failures the reference
  // comes back as "same".
  for (int attempt = 0; attempt < 30; ++attempt) {
    const bool mistake = mistakes(random);
    std::vector<const Kind*> pool;
    for (const Kind& k : all) {
      if (k.mistake == mistake) pool.push_back(&k);
    }
    const Kind& chosen = *oneOf(pool, random);
    Query answer = reference;
    if (chosen.apply(schema, answer, random)) {
      kind = chosen.name;
      return answer;
    }
  }
  kind = "same";
  return reference;
}

}  // namespace

// kind receives the name of the mutation applied.
Query makeAnswer(const Schema& schema, const Query& reference, Random& random, std::string& kind) {
  // Mistakes three times in four.
  return answerOf(schema, reference, random, kind, [](Random& r) { return chance(r, 0.75); });
}

// Always draws from the mistakes; if none applies in 30 tries, the query itself comes back with
// kind "same".
Query makeMistake(const Schema& schema, const Query& query, Random& random, std::string& kind) {
  return answerOf(schema, query, random, kind, [](Random&) { return true; });
}

}  // namespace judge
