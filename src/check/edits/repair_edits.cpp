#include "check/edits/repair_edits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "check/edits/tree_edits.h"
#include "check/run/run.h"
#include "check/sheet/sheet.h"
#include "query/keywords.h"

namespace {

struct KindEntry {
  EditKind kind;
  // The name reports and the page's help give it: "boundary".
  std::string_view name;
  // "{1}" and "{2}" stand for the names the edit fills in.
  std::string_view sentence;
};

// In the order repairs try them: the likely mistakes first.
constexpr std::array<KindEntry, 19> kKinds = {{
    {EditKind::BOUNDARY, "boundary", "a comparison's boundary"},
    {EditKind::NOT_REMOVED, "not-removed", "a NOT too many"},
    {EditKind::COMPARISON, "comparison", "a comparison that tests the wrong way"},
    {EditKind::CONSTANT, "constant", "a constant that is not the one asked for"},
    {EditKind::AND_OR, "and-or", "AND and OR mixed up"},
    {EditKind::CONDITION_DROPPED, "condition-dropped", "a condition too many"},
    {EditKind::PROJECT_LIST, "project-list",
     "the attributes a PROJECT keeps are not the ones asked for"},
    {EditKind::MINUS_SWAPPED, "minus-swapped", "MINUS takes rows the other way round"},
    {EditKind::UNION_SWAPPED, "union-swapped", "UNION's operands the other way round"},
    {EditKind::UNION_MINUS, "union-minus", "UNION and MINUS mixed up"},
    {EditKind::UNSORTED_MERGE, "unsorted-merge",
     "{1} reads rows that are not sorted: it is a set {2} only on sorted operands"},
    {EditKind::PROJECT_MISSING, "project-missing", "a PROJECT is missing"},
    {EditKind::ATTRIBUTE, "attribute", "an attribute mixed up with another"},
    {EditKind::LINK_MISSING, "link-missing", "the link between {1} and {2} is missing"},
    {EditKind::LINK_DROPPED, "link-dropped", "a link between two tables that should not be there"},
    {EditKind::CONDITION_ADDED, "condition-added", "a condition is missing"},
    {EditKind::RENAME_MISSING, "rename-missing", "a RENAME is missing"},
    {EditKind::PROJECT_DROPPED, "project-dropped", "a PROJECT too many"},
    {EditKind::NOT_ADDED, "not-added", "a condition that says the opposite"},
}};

std::size_t rankOf(EditKind kind) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i].kind == kind) return i;
  }
  return kKinds.size();
}

std::string filled(EditKind kind, const std::string& one = {}, const std::string& two = {}) {
  std::string text(kindSentence(kind));
  for (const auto& [mark, name] : {std::pair{"{1}", &one}, std::pair{"{2}", &two}}) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 3, *name);
  }
  return text;
}

bool isComparison(ConditionKind kind) {
  return kind == ConditionKind::EQ || kind == ConditionKind::NEQ || kind == ConditionKind::LT ||
         kind == ConditionKind::LTE || kind == ConditionKind::GT || kind == ConditionKind::GTE;
}

bool isBoundary(ConditionKind from, ConditionKind to) {
  const auto pair = [&](ConditionKind a, ConditionKind b) {
    return (from == a && to == b) || (from == b && to == a);
  };
  return pair(ConditionKind::GT, ConditionKind::GTE) || pair(ConditionKind::LT, ConditionKind::LTE);
}

// The kind of an audit edit, by the change it names (tree_edits.h).
EditKind kindOfChange(const std::string& change) {
  const auto starts = [&](std::string_view prefix) { return change.rfind(prefix, 0) == 0; };
  if (starts("GT ") || starts("GTE ") || starts("LT ") || starts("LTE ")) return EditKind::BOUNDARY;
  if (starts("EQ ") || starts("NEQ ")) return EditKind::COMPARISON;
  if (starts("AND -> ") || starts("OR -> ")) return EditKind::AND_OR;
  if (starts("AND operand")) return EditKind::CONDITION_DROPPED;
  if (starts("join condition")) return EditKind::LINK_DROPPED;
  if (starts("PROJECT left out")) return EditKind::PROJECT_DROPPED;
  if (starts("PROJECT")) return EditKind::PROJECT_LIST;
  if (starts("MINUS operands")) return EditKind::MINUS_SWAPPED;
  if (starts("MINUS -> ") || starts("UNION -> ")) return EditKind::UNION_MINUS;
  if (starts("NOT removed")) return EditKind::NOT_REMOVED;
  return EditKind::NOT_ADDED;
}

// A value as a query writes it; nothing for a string a query cannot hold.
std::optional<std::string> literalText(const Value& value) {
  if (!value.isString()) return std::to_string(value.number());
  const std::string_view text = value.text();
  if (text.find('\'') != std::string_view::npos) return std::nullopt;
  return "'" + std::string(text) + "'";
}

const Attribute* attributeNamed(const Schema& schema, std::string_view name) {
  for (const Attribute& attribute : schema) {
    if (attribute.name() == name) return &attribute;
  }
  return nullptr;
}

bool uniqueIn(const Schema& schema, std::string_view name) {
  return std::count_if(schema.begin(), schema.end(),
                       [&](const Attribute& a) { return a.name() == name; }) == 1;
}

// The name a student knows a side of a PRODUCT by for the attribute
// attribute: the table it comes from (a RENAME's table's), or nothing.
std::string ownerOf(const QueryNode& node, std::string_view attribute) {
  if (!node.form) return node.table;
  if (*node.form == OperatorKind::RENAME) {
    const QueryNode& operand = node.operands.front();
    return operand.form ? node.newName.text : operand.table;
  }
  for (const QueryNode& operand : node.operands) {
    if (attributeNamed(operand.schema, attribute) != nullptr) return ownerOf(operand, attribute);
  }
  return {};
}

// Whether rows come out of node ascending and duplicate-free whatever
// the tables hold, as UNION and MINUS need them.
bool sortedOut(const QueryNode& node) {
  if (!node.form) return false;
  switch (*node.form) {
    case OperatorKind::PROJECT:
      return true;
    case OperatorKind::PRODUCT:
    case OperatorKind::UNION:
    case OperatorKind::MINUS:
      return std::all_of(node.operands.begin(), node.operands.end(), sortedOut);
    case OperatorKind::RENAME:
    case OperatorKind::SELECT:
      return sortedOut(node.operands.front());
  }
  return false;
}

// The tables tree reads, by name, with their schemas.
void collectTables(const QueryNode& node, std::vector<std::pair<std::string, Schema>>& tables) {
  if (!node.form) {
    const bool seen = std::any_of(tables.begin(), tables.end(),
                                  [&](const auto& known) { return known.first == node.table; });
    if (!seen) tables.emplace_back(node.table, node.schema);
  }
  for (const QueryNode& operand : node.operands) collectTables(operand, tables);
}

class Maker {
 public:
  Maker(std::string_view query, const EditSources& sources) : query_(query), sources_(sources) {
    if (sources.reference != nullptr) referenceParts(*sources.reference);
  }

  std::vector<RepairEdit> take() { return std::move(edits_); }

  void add(std::size_t begin, std::size_t end, std::string text, std::string change, EditKind kind,
           TextSpan place, std::string sentence = {}) {
    RepairEdit edit;
    edit.query = std::string(query_.substr(0, begin)) + text + std::string(query_.substr(end));
    edit.begin = begin;
    edit.end = end;
    edit.text = std::move(text);
    edit.change = std::move(change);
    edit.kind = kind;
    edit.sentence = sentence.empty() ? filled(kind) : std::move(sentence);
    edit.place = place;
    edits_.push_back(std::move(edit));
  }
  // An edit that puts one word, name or value for another.
  void add(std::size_t begin, std::size_t end, std::string text, Swap swap, EditKind kind,
           TextSpan place) {
    add(begin, end, std::move(text), swapChange(swap), kind, place);
    edits_.back().swap = std::move(swap);
  }

  // An audit edit: the replaced text is where its query and query differ.
  void add(TreeEdit& edit) {
    std::size_t begin = 0;
    while (begin < query_.size() && begin < edit.query.size() && query_[begin] == edit.query[begin])
      ++begin;
    std::size_t end = query_.size();
    std::size_t madeEnd = edit.query.size();
    while (end > begin && madeEnd > begin && query_[end - 1] == edit.query[madeEnd - 1]) {
      --end;
      --madeEnd;
    }
    const EditKind kind = kindOfChange(edit.change);
    add(begin, end, edit.query.substr(begin, madeEnd - begin), std::move(edit.change), kind,
        edit.place);
    edits_.back().swap = std::move(edit.swap);
  }

  // The edits of root and of every node inside it, each node before those
  // inside it, from a list of the nodes still to visit (not by recursion: a
  // deep query takes no stack).
  void expression(const QueryNode& root) {
    struct ToVisit {
      const QueryNode* node;
      bool linked;
      bool renamed;  // whether the RENAMEs of node are tried first
    };
    std::vector<ToVisit> toVisit{{&root, false, false}};
    while (!toVisit.empty()) {
      const ToVisit next = toVisit.back();
      toVisit.pop_back();
      if (next.renamed) renames(*next.node);
      visit(*next.node, next.linked);
      const QueryNode& node = *next.node;
      if (!node.form) continue;
      const OperatorKind form = *node.form;
      const bool linking = (form == OperatorKind::SELECT && node.condition) ||
                           (form == OperatorKind::PRODUCT && next.linked);
      for (std::size_t i = node.operands.size(); i-- > 0;) {
        toVisit.push_back({&node.operands[i], linking, form != OperatorKind::RENAME});
      }
    }
  }

  // The edits of node itself; linked: whether node is a PRODUCT that a
  // SELECT's links already join (its operand, or a PRODUCT inside that).
  void visit(const QueryNode& node, bool linked) {
    projectAdded(node);
    if (!node.form) return;
    const OperatorKind form = *node.form;
    if (form == OperatorKind::SELECT && node.condition) {
      const QueryNode& operand = node.operands.front();
      condition(*node.condition, operand.schema);
      conditionAdded(*node.condition, operand.schema);
      links(node, operand, true);
    } else if (form == OperatorKind::PRODUCT && !linked) {
      links(node, node, false);
    } else if (form == OperatorKind::PROJECT) {
      projectNames(node);
    } else if (form == OperatorKind::UNION || form == OperatorKind::MINUS) {
      for (const QueryNode& operand : node.operands) unsorted(node, operand);
      if (form == OperatorKind::UNION && node.operands.size() == 2) {
        const TextSpan& first = node.operands[0].span;
        const TextSpan& second = node.operands[1].span;
        add(first.first - 1, second.last,
            text(second) + std::string(query_.substr(first.last, second.first - 1 - first.last)) +
                text(first),
            "UNION operands swapped", EditKind::UNION_SWAPPED, node.span);
      }
    }
  }

 private:
  std::string text(const TextSpan& span) const {
    return std::string(query_.substr(span.first - 1, span.last - span.first + 1));
  }

  void referenceParts(const QueryNode& node) {
    if (node.condition) referenceCondition(*node.condition);
    if (node.form == OperatorKind::RENAME && !node.operands.front().form) {
      renames_.push_back(&node);
    }
    if (node.form == OperatorKind::PROJECT) projects_.push_back(&node);
    for (const QueryNode& operand : node.operands) referenceParts(operand);
  }
  void referenceCondition(const ConditionNode& node) {
    if (node.kind == ConditionKind::LITERAL && node.literal) {
      if (const std::optional<std::string> text = literalText(*node.literal)) {
        const bool isString = node.literal->isString();
        if (std::none_of(constants_.begin(), constants_.end(),
                         [&](const auto& known) { return known.first == *text; })) {
          constants_.emplace_back(*text, isString);
        }
      }
    }
    if (node.kind != ConditionKind::LITERAL && node.kind != ConditionKind::ATTRIBUTE) {
      comparisons_.push_back(&node);
    }
    for (const ConditionNode& operand : node.operands) referenceCondition(operand);
  }

  // The values of the visible instance's columns named name, as a query
  // writes them, in the instance's order.
  std::vector<std::string> visibleValues(const std::string& name) const {
    std::vector<std::string> values;
    if (sources_.visible == nullptr) return values;
    for (const auto& [table, schema] : visibleSchemas_) {
      if (attributeNamed(schema, name) == nullptr || !uniqueIn(schema, name)) continue;
      std::string column = "PROJECT(";
      column += table;
      column += ", ";
      column += name;
      column += ")";
      const Outcome ran = runQuery(column, *sources_.visible, Limits{});
      if (ran.kind != OutcomeKind::RESULT) continue;
      const std::string printed = printedResult(*ran.result);
      std::size_t at = printed.find('\n');
      while (at != std::string::npos && at + 1 < printed.size()) {
        const std::size_t next = printed.find('\n', at + 1);
        const std::string line = printed.substr(at + 1, next - at - 1);
        if (!line.empty() && std::find(values.begin(), values.end(), line) == values.end() &&
            std::count(line.begin(), line.end(), '\'') <= 2) {
          values.push_back(line);
        }
        at = next;
      }
    }
    return values;
  }

 public:
  // The tables of the visible instance, by name, to look values up in.
  void visibleTables(std::vector<std::pair<std::string, Schema>> schemas) {
    visibleSchemas_ = std::move(schemas);
  }

 private:
  // The comparisons of a condition: another comparison, an int constant
  // moved by one, another constant, another attribute of the same type;
  // each part before those inside it, from a list of the parts to visit.
  void condition(const ConditionNode& whole, const Schema& scope) {
    std::vector<const ConditionNode*> toVisit{&whole};
    while (!toVisit.empty()) {
      const ConditionNode& node = *toVisit.back();
      toVisit.pop_back();
      comparison(node, scope);
      for (std::size_t i = node.operands.size(); i-- > 0;) toVisit.push_back(&node.operands[i]);
    }
  }

  void comparison(const ConditionNode& node, const Schema& scope) {
    if (isComparison(node.kind) && node.operands.size() == 2) {
      const std::size_t begin = node.span.first - 1;
      for (const ConditionKind to : {ConditionKind::GT, ConditionKind::GTE, ConditionKind::LT,
                                     ConditionKind::LTE, ConditionKind::EQ, ConditionKind::NEQ}) {
        if (to == node.kind) continue;
        const std::string name(keywordName(to));
        add(begin, node.keyword.last, name, Swap{std::string(keywordName(node.kind)), name},
            isBoundary(node.kind, to) ? EditKind::BOUNDARY : EditKind::COMPARISON, node.span);
      }
      for (std::size_t side = 0; side < 2; ++side) {
        const ConditionNode& leaf = node.operands[side];
        const ConditionNode& other = node.operands[1 - side];
        if (leaf.kind == ConditionKind::LITERAL && leaf.literal) literal(leaf, other);
        if (leaf.kind == ConditionKind::ATTRIBUTE) attribute(leaf, scope);
      }
    }
  }

  void literal(const ConditionNode& leaf, const ConditionNode& other) {
    const Value& value = *leaf.literal;
    const std::size_t begin = leaf.span.first - 1;
    const std::string written = text(leaf.span);
    if (!value.isString()) {
      for (const std::int64_t step : {-1, 1}) {
        const std::int64_t moved = std::int64_t{value.number()} + step;
        if (moved < 0 || moved > INT32_MAX) continue;
        add(begin, leaf.span.last, std::to_string(moved), Swap{written, std::to_string(moved)},
            EditKind::BOUNDARY, leaf.span);
      }
    }
    std::vector<std::string> candidates;
    for (const auto& [constant, isString] : constants_) {
      if (isString == value.isString()) candidates.push_back(constant);
    }
    if (other.kind == ConditionKind::ATTRIBUTE) {
      for (std::string& seen : visibleValues(other.attribute)) {
        if ((seen.front() == '\'') == value.isString()) candidates.push_back(std::move(seen));
      }
    }
    std::size_t made = 0;
    for (const std::string& constant : candidates) {
      if (constant == written || made == kValuesTried) continue;
      ++made;
      add(begin, leaf.span.last, constant, Swap{written, constant}, EditKind::CONSTANT, leaf.span);
    }
  }

  void attribute(const ConditionNode& leaf, const Schema& scope) {
    const Attribute* const own = attributeNamed(scope, leaf.attribute);
    if (own == nullptr) return;
    for (const Attribute& other : scope) {
      if (other.name() == leaf.attribute || other.isChar() != own->isChar() ||
          !uniqueIn(scope, other.name())) {
        continue;
      }
      add(leaf.span.first - 1, leaf.span.last, other.name(), Swap{leaf.attribute, other.name()},
          EditKind::ATTRIBUTE, leaf.span);
    }
  }

  // Whether every attribute of a reference's condition is in scope.
  static bool inScope(const ConditionNode& node, const Schema& scope) {
    if (node.kind == ConditionKind::ATTRIBUTE) return uniqueIn(scope, node.attribute);
    return std::all_of(node.operands.begin(), node.operands.end(),
                       [&](const ConditionNode& operand) { return inScope(operand, scope); });
  }

  void conditionAdded(const ConditionNode& whole, const Schema& scope) {
    for (const ConditionNode* comparison : comparisons_) {
      if (!inScope(*comparison, scope)) continue;
      const std::string added = printCondition(*comparison);
      add(whole.span.first - 1, whole.span.last, "AND(" + text(whole.span) + ", " + added + ")",
          "AND " + added + " added", EditKind::CONDITION_ADDED, whole.span);
    }
  }

  // A link condition between the two sides of each PRODUCT of product
  // (through the PRODUCTs it is made of), added to the SELECT select, or
  // around product where it has no SELECT.
  void links(const QueryNode& select, const QueryNode& product, bool selected) {
    if (product.form != OperatorKind::PRODUCT) return;
    const Schema& scope = product.schema;
    const QueryNode& left = product.operands[0];
    const QueryNode& right = product.operands[1];
    for (const Attribute& a : left.schema) {
      if (!uniqueIn(scope, a.name())) continue;
      for (const Attribute& b : right.schema) {
        if (!uniqueIn(scope, b.name()) || a.isChar() != b.isChar()) continue;
        const std::string link = "EQ(" + a.name() + ", " + b.name() + ")";
        const std::string sentence =
            filled(EditKind::LINK_MISSING, ownerOf(left, a.name()), ownerOf(right, b.name()));
        if (selected) {
          const ConditionNode& whole = *select.condition;
          add(whole.span.first - 1, whole.span.last, "AND(" + text(whole.span) + ", " + link + ")",
              link + " added", EditKind::LINK_MISSING, whole.span, sentence);
        } else {
          add(product.span.first - 1, product.span.last,
              "SELECT(" + text(product.span) + ", " + link + ")", link + " added",
              EditKind::LINK_MISSING, product.span, sentence);
        }
      }
    }
    if (selected) {
      for (const QueryNode& side : product.operands) links(select, side, selected);
    }
  }

  void projectNames(const QueryNode& node) {
    const Schema& scope = node.operands.front().schema;
    const bool written =
        !node.names.empty() && std::none_of(node.names.begin(), node.names.end(),
                                            [](const NameNode& name) { return name.span.empty(); });
    if (written) {
      // Another attribute at each place of the list, or two names swapped.
      std::vector<std::string> names;
      for (const NameNode& name : node.names) names.push_back(name.text);
      const std::size_t begin = node.names.front().span.first - 1;
      const std::size_t end = node.names.back().span.last;
      const auto list = [&](const std::vector<std::string>& made, const std::string& change) {
        std::string joined;
        for (const std::string& name : made) joined += (joined.empty() ? "" : ", ") + name;
        add(begin, end, joined, change, EditKind::PROJECT_LIST, node.span);
      };
      for (const Attribute& other : scope) {
        if (std::find(names.begin(), names.end(), other.name()) != names.end() ||
            !uniqueIn(scope, other.name())) {
          continue;
        }
        for (std::size_t at = 0; at < names.size(); ++at) {
          std::vector<std::string> made = names;
          made.insert(made.begin() + static_cast<std::ptrdiff_t>(at), other.name());
          list(made, "PROJECT with " + other.name() + " too");
        }
      }
      for (std::size_t at = 0; at + 1 < names.size(); ++at) {
        std::vector<std::string> made = names;
        std::swap(made[at], made[at + 1]);
        list(made, names[at] + " and " + names[at + 1] + " swapped");
      }
    }
    for (const NameNode& name : node.names) {
      if (name.span.empty()) continue;
      for (const Attribute& other : scope) {
        const bool listed = std::any_of(node.names.begin(), node.names.end(),
                                        [&](const NameNode& n) { return n.text == other.name(); });
        if (listed || !uniqueIn(scope, other.name())) continue;
        add(name.span.first - 1, name.span.last, other.name(), Swap{name.text, other.name()},
            EditKind::PROJECT_LIST, node.span);
      }
    }
  }

  // A PROJECT of the reference put around node, where node has its names.
  void projectAdded(const QueryNode& node) {
    for (const QueryNode* project : projects_) {
      std::string names;
      bool found = !project->names.empty();
      for (const NameNode& name : project->names) {
        found = found && uniqueIn(node.schema, name.text);
        names += ", " + name.text;
      }
      if (!found) continue;
      add(node.span.first - 1, node.span.last, "PROJECT(" + text(node.span) + names + ")",
          "PROJECT" + names.substr(1) + " added", EditKind::PROJECT_MISSING, node.span);
    }
  }

  void unsorted(const QueryNode& merge, const QueryNode& operand) {
    if (sortedOut(operand) || operand.schema.empty()) return;
    std::string names;
    for (const Attribute& attribute : operand.schema) {
      if (!uniqueIn(operand.schema, attribute.name())) return;
      names += ", " + attribute.name();
    }
    const std::string keyword(operatorKeyword(*merge.form));
    add(operand.span.first - 1, operand.span.last, "PROJECT(" + text(operand.span) + names + ")",
        "PROJECT put around " + keyword + "'s operand", EditKind::UNSORTED_MERGE, operand.span,
        filled(EditKind::UNSORTED_MERGE, keyword,
               *merge.form == OperatorKind::MINUS ? "difference" : "union"));
  }

  // A table the reference renames, renamed as the reference does.
  void renames(const QueryNode& operand) {
    if (operand.form) return;
    for (const QueryNode* rename : renames_) {
      if (rename->operands.front().table != operand.table) continue;
      std::string names;
      for (const NameNode& name : rename->names) names += (names.empty() ? "" : ", ") + name.text;
      const std::string made =
          "RENAME(" + text(operand.span) + ", " + rename->newName.text + "(" + names + "))";
      add(operand.span.first - 1, operand.span.last, made, operand.table + " renamed",
          EditKind::RENAME_MISSING, operand.span);
    }
  }

  // How many other constants one literal is given at most.
  static constexpr std::size_t kValuesTried = 12;

  std::string_view query_;
  const EditSources& sources_;
  std::vector<std::pair<std::string, bool>> constants_;
  std::vector<const ConditionNode*> comparisons_;
  std::vector<const QueryNode*> renames_;
  std::vector<const QueryNode*> projects_;
  std::vector<std::pair<std::string, Schema>> visibleSchemas_;
  std::vector<RepairEdit> edits_;
};

}  // namespace

std::string_view kindSentence(EditKind kind) { return kKinds[rankOf(kind)].sentence; }

std::string_view editKindName(EditKind kind) { return kKinds[rankOf(kind)].name; }

std::vector<std::string_view> editKindNames() {
  std::vector<std::string_view> names;
  names.reserve(kKinds.size());
  for (const KindEntry& entry : kKinds) names.push_back(entry.name);
  return names;
}

std::vector<RepairEdit> repairEditsOf(const QueryNode& tree, std::string_view query,
                                      const EditSources& sources) {
  Maker maker(query, sources);
  if (sources.visible != nullptr) {
    std::vector<std::pair<std::string, Schema>> schemas;
    collectTables(tree, schemas);
    maker.visibleTables(std::move(schemas));
  }
  for (TreeEdit& edit : editsOf(tree, query)) {
    // The audit's mutants that only the audit makes: a dropped condition
    // is a repair, a NOT added seldom is, but stays last.
    maker.add(edit);
  }
  maker.expression(tree);
  std::vector<RepairEdit> edits = maker.take();
  std::stable_sort(edits.begin(), edits.end(), [](const RepairEdit& a, const RepairEdit& b) {
    return rankOf(a.kind) < rankOf(b.kind);
  });
  std::vector<RepairEdit> kept;
  for (RepairEdit& edit : edits) {
    if (edit.query == query) continue;
    const bool seen = std::any_of(kept.begin(), kept.end(), [&](const RepairEdit& other) {
      return other.query == edit.query;
    });
    if (!seen) kept.push_back(std::move(edit));
  }
  return kept;
}

std::string combinedQuery(std::string_view query, const RepairEdit& a, const RepairEdit& b) {
  const RepairEdit& first = a.begin <= b.begin ? a : b;
  const RepairEdit& second = a.begin <= b.begin ? b : a;
  if (first.end >= second.begin) return {};
  return std::string(query.substr(0, first.begin)) + first.text +
         std::string(query.substr(first.end, second.begin - first.end)) + second.text +
         std::string(query.substr(second.end));
}
