#include "check/edits/repair_edits.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "check/edits/tree_edits.h"
#include "check/edits/tree_walk.h"
#include "query/keywords.h"

namespace {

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

// A value as a query writes it; nothing for a string a query cannot hold.
std::optional<std::string> literalText(const ValueView& value) {
  if (!value.isString) return std::to_string(value.number);
  if (value.text.find('\'') != std::string_view::npos) return std::nullopt;
  return "'" + std::string(value.text) + "'";
}

// The name a student knows a side of a PRODUCT by for the attribute
// attribute: the table it comes from (a RENAME's table's), or nothing.
std::string ownerOf(const QueryNode& side, std::string_view attribute) {
  const QueryNode* node = &side;
  while (node->form && *node->form != OperatorKind::RENAME) {
    const auto operand = std::find_if(
        node->operands.begin(), node->operands.end(),
        [&](const QueryNode& o) { return positionOf(o.schema, attribute).has_value(); });
    if (operand == node->operands.end()) return {};
    node = &*operand;
  }
  if (!node->form) return node->table;
  const QueryNode& operand = node->operands.front();
  return operand.form ? node->newName.text : operand.table;
}

// Whether rows come out of node ascending and duplicate-free whatever
// the tables hold, as UNION and MINUS need them.
bool sortedOut(const QueryNode& node) {
  std::vector<const QueryNode*> stack{&node};
  while (!stack.empty()) {
    const QueryNode* at = stack.back();
    stack.pop_back();
    if (!at->form) return false;
    switch (*at->form) {
      case OperatorKind::PROJECT:
        break;
      case OperatorKind::PRODUCT:
      case OperatorKind::UNION:
      case OperatorKind::MINUS:
        for (const QueryNode& operand : at->operands) stack.push_back(&operand);
        break;
      case OperatorKind::RENAME:
      case OperatorKind::SELECT:
        stack.push_back(&at->operands.front());
        break;
    }
  }
  return true;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The least count values of a set, ascending.
template <class T>
std::vector<T> least(const std::unordered_set<T>& values, std::size_t count) {
  std::vector<T> sorted(values.begin(), values.end());
  if (sorted.size() > count) {
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count),
                     sorted.end());
    sorted.resize(count);
  }
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// An edit as the least text it changes: the query's [begin, end) replaced
// by what stands at [madeBegin, madeEnd) of the edited query, once the text
// both share at their starts and then at their ends is taken off. Two edits
// of one query give the same query exactly where these are equal; nothing
// is changed where both spans are empty. An audit edit, which comes as a
// whole query, is read as one edit of the whole text.
struct LeastChange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
  bool none() const { return begin == end && text.empty(); }
  bool operator<(const LeastChange& other) const {
    return std::tie(begin, end, text) < std::tie(other.begin, other.end, other.text);
  }
};

LeastChange leastChange(std::string_view query, const RepairEdit& edit) {
  // The edited query's byte at i, read from query and the edit's text.
  const std::size_t length = query.size() - (edit.end - edit.begin) + edit.text.size();
  const auto made = [&](std::size_t i) {
    if (i < edit.begin) return query[i];
    if (i < edit.begin + edit.text.size()) return edit.text[i - edit.begin];
    return query[i - edit.text.size() + (edit.end - edit.begin)];
  };
  std::size_t begin = 0;
  while (begin < query.size() && begin < length && query[begin] == made(begin)) ++begin;
  std::size_t end = query.size();
  std::size_t madeEnd = length;
  while (end > begin && madeEnd > begin && query[end - 1] == made(madeEnd - 1)) {
    --end;
    --madeEnd;
  }
  LeastChange change{begin, end, {}};
  for (std::size_t i = begin; i < madeEnd; ++i) change.text.push_back(made(i));
  return change;
}

class Maker {
 public:
  Maker(const QueryNode& tree, std::string_view query, const EditSources& sources)
      : query_(query), sources_(sources) {
    if (sources.reference != nullptr) referenceParts(*sources.reference);
    for (const TreeSite<QueryNode>& site : treeSites(tree)) {
      const QueryNode& node = *site.node;
      const bool seen = std::any_of(read_.begin(), read_.end(), [&](const QueryNode* known) {
        return known->table == node.table;
      });
      if (!node.form && !seen) read_.push_back(&node);
    }
  }

  std::vector<RepairEdit> take() { return std::move(edits_); }

  void add(std::size_t begin, std::size_t end, std::string text, std::string change, EditKind kind,
           TextSpan place, std::string sentence = {}) {
    RepairEdit edit;
    edit.begin = begin;
    edit.end = end;
    edit.text = std::move(text);
    edit.change = std::move(change);
    edit.kind = kind;
    edit.sentence = sentence.empty() ? filledSentence(kind) : std::move(sentence);
    edit.place = place;
    edits_.push_back(std::move(edit));
  }
  // An edit that puts one word, name or value for another.
  void add(std::size_t begin, std::size_t end, std::string text, Swap swap, EditKind kind,
           TextSpan place) {
    add(begin, end, std::move(text), swapChange(swap), kind, place);
    edits_.back().swap = std::move(swap);
  }

  // The text at span put between before and after: an edit inside it can
  // be made too.
  void wrap(const TextSpan& span, const std::string& before, const std::string& after,
            std::string change, EditKind kind, TextSpan place, std::string sentence = {}) {
    add(span.first - 1, span.last, before + text(span) + after, std::move(change), kind, place,
        std::move(sentence));
    edits_.back().wraps = before.size();
  }

  // An audit edit: the replaced text is where its query and query differ.
  // Its quotes give a constant the other type than its column's, which
  // never repairs: those a repair makes are made below.
  void add(TreeEdit&& edit) {
    if (edit.kind == EditKind::QUOTES_ADDED || edit.kind == EditKind::QUOTES_REMOVED) return;
    RepairEdit whole;
    whole.end = query_.size();
    whole.text = std::move(edit.query);
    LeastChange change = leastChange(query_, whole);
    std::string sentence = filledSentence(edit.kind, edit.names[0], edit.names[1]);
    add(change.begin, change.end, std::move(change.text), std::move(edit.change), edit.kind,
        edit.place, std::move(sentence));
    edits_.back().swap = std::move(edit.swap);
  }

  // The edits of every node of tree. A PRODUCT is linked where a SELECT's
  // links already join it: it is the SELECT's operand, or a PRODUCT inside
  // that.
  void expression(const QueryNode& tree) {
    struct Visit {
      const QueryNode* node;
      const QueryNode* parent;
      bool linked;
    };
    std::vector<Visit> stack{{&tree, nullptr, false}};
    while (!stack.empty()) {
      const Visit visit = stack.back();
      stack.pop_back();
      const QueryNode& node = *visit.node;
      if (visit.parent != nullptr && visit.parent->form != OperatorKind::RENAME) renames(node);
      projectAdded(node);
      mergeAdded(node);
      if (node.form != OperatorKind::SELECT &&
          (visit.parent == nullptr || visit.parent->form != OperatorKind::SELECT)) {
        selectAdded(node);
      }
      if (!node.form) {
        tableSwapped(node);
        continue;
      }
      const OperatorKind form = *node.form;
      if (form == OperatorKind::SELECT && node.condition) {
        const QueryNode& operand = node.operands.front();
        condition(node);
        conditionAdded(*node.condition, operand.schema);
        links(node, operand, true);
      } else if (form == OperatorKind::PRODUCT && !visit.linked) {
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
      const bool linking = (form == OperatorKind::SELECT && node.condition) ||
                           (form == OperatorKind::PRODUCT && visit.linked);
      for (std::size_t i = node.operands.size(); i-- > 0;) {
        stack.push_back({&node.operands[i], &node, linking});
      }
    }
  }

 private:
  // A UNION or MINUS of the reference, with its operands as the reference
  // holds them.
  struct Merge {
    const QueryNode* node;
    std::string first;
    std::string second;
  };

  // The values of the visible instance's columns named name, as a query
  // writes them: for each table the answer reads that has the column once,
  // its distinct values of each kind, ascending, the fewest that give the
  // first kValuesTried other than the one written.
  struct VisibleValues {
    std::vector<std::string> numbers;
    std::vector<std::string> texts;
  };

  std::string text(const TextSpan& span) const {
    return std::string(query_.substr(span.first - 1, span.last - span.first + 1));
  }

  void referenceParts(const QueryNode& reference) {
    for (const TreeSite<QueryNode>& site : treeSites(reference)) {
      const QueryNode& node = *site.node;
      if (node.condition) {
        referenceCondition(*node.condition);
        selects_.push_back(&*node.condition);
      }
      if (node.form == OperatorKind::RENAME && !node.operands.front().form) {
        renames_.push_back(&node);
      }
      if (node.form == OperatorKind::PROJECT) projects_.push_back(&node);
      if ((node.form == OperatorKind::UNION || node.form == OperatorKind::MINUS) &&
          node.operands.size() == 2) {
        merges_.push_back({&node, printQuery(node.operands[0]), printQuery(node.operands[1])});
      }
    }
  }
  void referenceCondition(const ConditionNode& condition) {
    for (const TreeSite<ConditionNode>& site : treeSites(condition)) {
      const ConditionNode& node = *site.node;
      if (node.kind == ConditionKind::LITERAL && node.literal) {
        if (const std::optional<std::string> text = literalText(viewOf(*node.literal))) {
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
    }
  }

  const VisibleValues& visibleValues(const std::string& name) {
    const auto found = visible_.find(name);
    if (found != visible_.end()) return found->second;
    VisibleValues values;
    std::unordered_set<std::string> kept;
    const auto keep = [&](std::vector<std::string>& into, const ValueView& value) {
      const std::optional<std::string> written = literalText(value);
      if (written && kept.insert(*written).second) into.push_back(*written);
    };
    for (const QueryNode* leaf : read_) {
      const Table* table =
          sources_.visible == nullptr ? nullptr : sources_.visible->findTable(leaf->table);
      if (table == nullptr || !uniqueIn(table->schema, name)) continue;
      const std::size_t column = *positionOf(table->schema, name);
      std::unordered_set<std::int32_t> numbers;
      std::unordered_set<std::string_view> texts;
      std::vector<ValueView> row;
      table->rows().forEachDecoded(row,
                                   [&](const unsigned char*, const std::vector<ValueView>& at) {
                                     if (column >= at.size()) return;
                                     if (at[column].isString) {
                                       texts.insert(at[column].text);
                                     } else {
                                       numbers.insert(at[column].number);
                                     }
                                   });
      // Values this table shares with one read before are kept once: as
      // many more as those already kept are taken.
      for (const std::int32_t n : least(numbers, kValuesTried + 1 + values.numbers.size())) {
        keep(values.numbers, ValueView::ofNumber(n));
      }
      for (const std::string_view t : least(texts, kValuesTried + 1 + values.texts.size())) {
        keep(values.texts, ValueView::ofText(t));
      }
    }
    return visible_.emplace(name, std::move(values)).first->second;
  }

  // The edits of a SELECT's condition: of each comparison, another
  // comparison, an int constant moved by one, another constant, another
  // attribute of the same type, the link an attribute compared with itself
  // meant.
  void condition(const QueryNode& select) {
    const QueryNode& operand = select.operands.front();
    const bool join = operand.form == OperatorKind::PRODUCT;
    for (const TreeSite<ConditionNode>& site : treeSites(*select.condition)) {
      const ConditionNode& node = *site.node;
      if (!isComparison(node.kind) || node.operands.size() != 2) continue;
      const std::size_t begin = node.span.first - 1;
      for (const ConditionKind to : {ConditionKind::GT, ConditionKind::GTE, ConditionKind::LT,
                                     ConditionKind::LTE, ConditionKind::EQ, ConditionKind::NEQ}) {
        if (to == node.kind) continue;
        const std::string name(keywordName(to));
        add(begin, node.keyword.last, name, Swap{std::string(keywordName(node.kind)), name},
            isBoundary(node.kind, to) ? EditKind::BOUNDARY : EditKind::COMPARISON, node.span);
      }
      const ConditionNode& a = node.operands[0];
      const ConditionNode& b = node.operands[1];
      const bool link =
          join && a.kind == ConditionKind::ATTRIBUTE && b.kind == ConditionKind::ATTRIBUTE;
      const bool self = link && a.attribute == b.attribute;
      const EditKind kind = self   ? EditKind::LINK_SELF
                            : link ? EditKind::LINK_ATTRIBUTE
                                   : EditKind::ATTRIBUTE;
      for (std::size_t side = 0; side < 2; ++side) {
        const ConditionNode& leaf = node.operands[side];
        const ConditionNode& other = node.operands[1 - side];
        if (leaf.kind == ConditionKind::LITERAL && leaf.literal) {
          literal(leaf, other, operand.schema);
          quotes(leaf, other, operand.schema);
        }
        if (leaf.kind == ConditionKind::ATTRIBUTE) {
          attribute(leaf, operand.schema, kind, self ? filledSentence(kind, leaf.attribute) : "");
        }
      }
      if (self) selfLink(node, operand);
    }
  }

  // The constants a literal may be given: the reference's and the visible
  // instance's of the type of the column it is compared with (its own
  // type where it is compared with no column).
  void literal(const ConditionNode& leaf, const ConditionNode& other, const Schema& scope) {
    const Value& value = *leaf.literal;
    const std::optional<std::size_t> column =
        other.kind == ConditionKind::ATTRIBUTE ? positionOf(scope, other.attribute) : std::nullopt;
    const bool texts = column ? scope[*column].isChar() : value.isString();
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
      if (isString == texts) candidates.push_back(constant);
    }
    if (other.kind == ConditionKind::ATTRIBUTE) {
      const VisibleValues& seen = visibleValues(other.attribute);
      const std::vector<std::string>& alike = texts ? seen.texts : seen.numbers;
      candidates.insert(candidates.end(), alike.begin(), alike.end());
    }
    std::size_t made = 0;
    for (const std::string& constant : candidates) {
      if (constant == written || made == kValuesTried) continue;
      ++made;
      add(begin, leaf.span.last, constant, Swap{written, constant}, EditKind::CONSTANT, leaf.span);
    }
  }

  // A constant of the other type than the column it is compared with, its
  // quotes made the other way.
  void quotes(const ConditionNode& leaf, const ConditionNode& other, const Schema& scope) {
    const std::optional<std::size_t> column =
        other.kind == ConditionKind::ATTRIBUTE ? positionOf(scope, other.attribute) : std::nullopt;
    if (!column || scope[*column].isChar() == leaf.literal->isString()) return;
    const std::string written = text(leaf.span);
    const std::optional<Requoted> made = requoted(leaf, written);
    if (!made) return;
    add(leaf.span.first - 1, leaf.span.last, made->text, written + " -> " + made->text, made->kind,
        leaf.span, filledSentence(made->kind, written));
  }

  void attribute(const ConditionNode& leaf, const Schema& scope, EditKind kind,
                 const std::string& sentence) {
    const std::optional<std::size_t> own = positionOf(scope, leaf.attribute);
    if (!own) return;
    for (const Attribute& other : scope) {
      if (other.name() == leaf.attribute || other.isChar() != scope[*own].isChar() ||
          !uniqueIn(scope, other.name())) {
        continue;
      }
      add(leaf.span.first - 1, leaf.span.last, other.name(), leaf.attribute + " -> " + other.name(),
          kind, leaf.span, sentence);
      edits_.back().swap = Swap{leaf.attribute, other.name()};
    }
  }

  // An attribute compared with itself where both sides of the PRODUCT have
  // it: the later side's table renamed (as the reference renames it, or
  // with its names that the earlier sides hold made new) and its attribute
  // compared.
  void selfLink(const ConditionNode& comparison, const QueryNode& product) {
    const std::string& name = comparison.operands[0].attribute;
    const Schema& scope = product.schema;
    const std::optional<std::size_t> first = positionOf(scope, name);
    if (!first || uniqueIn(scope, name)) return;
    std::size_t second = *first + 1;
    while (second < scope.size() && scope[second].name() != name) ++second;
    if (second == scope.size()) return;
    const std::vector<ProductSide> sides = productSides(product);
    const ProductSide& side = sides[sideOfColumn(sides, second)];
    const QueryNode& table = *side.node;
    if (table.form) return;
    const std::size_t offset = second - side.firstColumn;
    // Each renaming: the new table name and the new attribute names.
    std::vector<std::pair<std::string, std::vector<std::string>>> renamings;
    for (const QueryNode* rename : renames_) {
      if (rename->operands.front().table != table.table) continue;
      std::vector<std::string> names;
      for (const NameNode& n : rename->names) names.push_back(n.text);
      renamings.emplace_back(rename->newName.text, std::move(names));
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < table.schema.size(); ++i) {
      const std::string& own = table.schema[i].name();
      const std::optional<std::size_t> earlier = positionOf(scope, own);
      const bool taken = earlier && *earlier < side.firstColumn;
      names.push_back(taken && !positionOf(scope, own + "2") ? own + "2" : own);
    }
    renamings.emplace_back(table.table, std::move(names));
    const ConditionNode& compared = comparison.operands[1];
    for (const auto& [newName, newNames] : renamings) {
      if (offset >= newNames.size() || newNames[offset] == name) continue;
      const std::string renamed =
          "RENAME(" + table.table + ", " + newName + "(" + joined(newNames) + "))";
      const std::size_t begin = table.span.first - 1;
      const std::size_t end = compared.span.last;
      add(begin, end,
          renamed +
              std::string(
                  query_.substr(table.span.last, compared.span.first - 1 - table.span.last)) +
              newNames[offset],
          table.table + " renamed, " + name + " -> " + newNames[offset], EditKind::LINK_SELF,
          TextSpan{table.span.first, comparison.span.last},
          filledSentence(EditKind::LINK_SELF, name));
    }
  }

  // Whether every attribute of a reference's condition is in scope.
  static bool inScope(const ConditionNode& condition, const Schema& scope) {
    const std::vector<TreeSite<ConditionNode>> sites = treeSites(condition);
    return std::all_of(sites.begin(), sites.end(), [&](const TreeSite<ConditionNode>& site) {
      return site.node->kind != ConditionKind::ATTRIBUTE || uniqueIn(scope, site.node->attribute);
    });
  }

  // A condition of the reference added with AND. It is made alone: a
  // change inside it would only weaken the answer's own condition until the
  // reference's decides (a NOT around one that keeps other rows).
  void conditionAdded(const ConditionNode& whole, const Schema& scope) {
    for (const ConditionNode* comparison : comparisons_) {
      if (!inScope(*comparison, scope)) continue;
      const std::string added = printCondition(*comparison);
      add(whole.span.first - 1, whole.span.last, "AND(" + text(whole.span) + ", " + added + ")",
          "AND " + added + " added", EditKind::CONDITION_ADDED, whole.span);
    }
  }

  // A link condition between the two sides of each PRODUCT of product
  // (through the PRODUCTs it is made of, where selected), added to the
  // SELECT select, or around product where it has no SELECT.
  void links(const QueryNode& select, const QueryNode& top, bool selected) {
    std::vector<const QueryNode*> stack{&top};
    while (!stack.empty()) {
      const QueryNode& product = *stack.back();
      stack.pop_back();
      if (product.form != OperatorKind::PRODUCT) continue;
      const Schema& scope = product.schema;
      const QueryNode& left = product.operands[0];
      const QueryNode& right = product.operands[1];
      for (const Attribute& a : left.schema) {
        if (!uniqueIn(scope, a.name())) continue;
        for (const Attribute& b : right.schema) {
          if (!uniqueIn(scope, b.name()) || a.isChar() != b.isChar()) continue;
          const std::string link = "EQ(" + a.name() + ", " + b.name() + ")";
          std::string sentence = filledSentence(EditKind::LINK_MISSING, ownerOf(left, a.name()),
                                                ownerOf(right, b.name()));
          if (selected) {
            const TextSpan& whole = select.condition->span;
            wrap(whole, "AND(", ", " + link + ")", link + " added", EditKind::LINK_MISSING, whole,
                 std::move(sentence));
          } else {
            wrap(product.span, "SELECT(", ", " + link + ")", link + " added",
                 EditKind::LINK_MISSING, product.span, std::move(sentence));
          }
        }
      }
      if (selected) {
        stack.push_back(&right);
        stack.push_back(&left);
      }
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
      const TextSpan list{node.names.front().span.first, node.names.back().span.last};
      for (const Attribute& other : scope) {
        if (std::find(names.begin(), names.end(), other.name()) != names.end() ||
            !uniqueIn(scope, other.name())) {
          continue;
        }
        for (std::size_t at = 0; at < names.size(); ++at) {
          std::vector<std::string> made = names;
          made.insert(made.begin() + static_cast<std::ptrdiff_t>(at), other.name());
          add(list.first - 1, list.last, joined(made), "PROJECT with " + other.name() + " too",
              EditKind::PROJECT_LIST, list);
        }
      }
      for (std::size_t at = 0; at + 1 < names.size(); ++at) {
        const NameNode& a = node.names[at];
        const NameNode& b = node.names[at + 1];
        add(a.span.first - 1, b.span.last,
            b.text + std::string(query_.substr(a.span.last, b.span.first - 1 - a.span.last)) +
                a.text,
            a.text + " and " + b.text + " swapped", EditKind::COLUMNS_SWAPPED,
            TextSpan{a.span.first, b.span.last},
            filledSentence(EditKind::COLUMNS_SWAPPED, a.text, b.text));
      }
    }
    // Each name replaced by another of its operand's, one the list has too
    // (which another edit may replace).
    for (const NameNode& name : node.names) {
      if (name.span.empty()) continue;
      for (const Attribute& other : scope) {
        if (other.name() == name.text || !uniqueIn(scope, other.name())) continue;
        add(name.span.first - 1, name.span.last, other.name(), name.text + " -> " + other.name(),
            EditKind::PROJECT_LIST, name.span);
        edits_.back().swap = Swap{name.text, other.name()};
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
      wrap(node.span, "PROJECT(", names + ")", "PROJECT" + names.substr(1) + " added",
           EditKind::PROJECT_MISSING, node.span);
    }
  }

  // A SELECT of the reference put around node, where node has its
  // condition's attributes.
  void selectAdded(const QueryNode& node) {
    for (const ConditionNode* condition : selects_) {
      if (!inScope(*condition, node.schema)) continue;
      const std::string added = printCondition(*condition);
      wrap(node.span, "SELECT(", ", " + added + ")", "SELECT " + added + " added",
           EditKind::CONDITION_ADDED, node.span);
    }
  }

  // A UNION or MINUS of the reference put around node, node in place of
  // the operand whose operator it has (or whose table it is) and whose
  // columns' types: the other operand is what the answer left out. For a
  // UNION, node comes first, as it gives the names.
  void mergeAdded(const QueryNode& node) {
    if (node.schema.empty()) return;
    const auto standsFor = [&](const QueryNode& operand) {
      return operand.form == node.form && (node.form || operand.table == node.table) &&
             sameColumns(node.schema, operand.schema, false);
    };
    for (const Merge& merge : merges_) {
      const OperatorKind form = *merge.node->form;
      const std::string keyword(operatorKeyword(form));
      // The texts before and after node.
      std::vector<std::pair<std::string, std::string>> made;
      if (standsFor(merge.node->operands[0])) {
        made.emplace_back(keyword + "(", ", " + merge.second + ")");
      }
      if (standsFor(merge.node->operands[1])) {
        if (form == OperatorKind::MINUS) {
          made.emplace_back(keyword + "(" + merge.first + ", ", ")");
        } else {
          made.emplace_back(keyword + "(", ", " + merge.first + ")");
        }
      }
      for (const auto& [before, after] : made) {
        wrap(node.span, before, after, keyword + " added", EditKind::MERGE_MISSING, node.span,
             filledSentence(EditKind::MERGE_MISSING, keyword));
      }
    }
  }

  // A table of the sheet read in place of table.
  void tableSwapped(const QueryNode& table) {
    for (const Table& other : sources_.tables) {
      if (other.name == table.table) continue;
      add(table.span.first - 1, table.span.last, other.name,
          "table " + table.table + " -> " + other.name, EditKind::TABLE_SWAPPED, table.span,
          filledSentence(EditKind::TABLE_SWAPPED, table.table));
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
    wrap(operand.span, "PROJECT(", names + ")", "PROJECT put around " + keyword + "'s operand",
         EditKind::UNSORTED_MERGE, operand.span,
         filledSentence(EditKind::UNSORTED_MERGE, keyword,
                        *merge.form == OperatorKind::MINUS ? "difference" : "union"));
  }

  // A table the reference renames, renamed as the reference does.
  void renames(const QueryNode& operand) {
    if (operand.form) return;
    for (const QueryNode* rename : renames_) {
      if (rename->operands.front().table != operand.table) continue;
      std::vector<std::string> names;
      for (const NameNode& name : rename->names) names.push_back(name.text);
      wrap(operand.span, "RENAME(", ", " + rename->newName.text + "(" + joined(names) + "))",
           operand.table + " renamed", EditKind::RENAME_MISSING, operand.span);
    }
  }

  // How many other constants one literal is given at most.
  static constexpr std::size_t kValuesTried = 12;

  std::string_view query_;
  const EditSources& sources_;
  // The tables the answer reads, each once: their first table leaves.
  std::vector<const QueryNode*> read_;
  std::vector<std::pair<std::string, bool>> constants_;
  std::vector<const ConditionNode*> comparisons_;
  std::vector<const QueryNode*> renames_;
  std::vector<const QueryNode*> projects_;
  std::vector<const ConditionNode*> selects_;
  std::vector<Merge> merges_;
  std::map<std::string, VisibleValues, std::less<>> visible_;
  std::vector<RepairEdit> edits_;
};

}  // namespace

std::vector<RepairEdit> repairEditsOf(const QueryNode& tree, std::string_view query,
                                      const EditSources& sources) {
  Maker maker(tree, query, sources);
  forEachEdit(
      tree, query, sources.tables, [&](TreeEdit&& edit) { maker.add(std::move(edit)); },
      EditTrees::LEFT_OUT);
  maker.expression(tree);
  std::vector<RepairEdit> edits = maker.take();
  std::stable_sort(edits.begin(), edits.end(), [](const RepairEdit& a, const RepairEdit& b) {
    return editKindRank(a.kind) < editKindRank(b.kind);
  });
  // Two edits give the same query where they change the same least text
  // the same way; an edit that changes none gives query itself.
  std::vector<bool> keep(edits.size());
  std::set<LeastChange> seen;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const LeastChange change = leastChange(query, edits[i]);
    keep[i] = !change.none() && seen.insert(change).second;
  }
  std::vector<RepairEdit> kept;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (keep[i]) kept.push_back(std::move(edits[i]));
  }
  return kept;
}

namespace {

// Whether inner's replaced text lies within the text outer wraps.
bool within(const RepairEdit& inner, const RepairEdit& outer) {
  return outer.wraps && outer.begin <= inner.begin && inner.end <= outer.end;
}

}  // namespace

std::string editedQuery(std::string_view query, const RepairEdit& edit) {
  return std::string(query.substr(0, edit.begin)) + edit.text + std::string(query.substr(edit.end));
}

bool combinable(const RepairEdit& a, const RepairEdit& b) {
  return a.end < b.begin || b.end < a.begin || within(a, b) || within(b, a);
}

std::string combinedQuery(std::string_view query, const RepairEdit& a, const RepairEdit& b) {
  if (within(a, b) || within(b, a)) {
    const RepairEdit& inner = within(a, b) ? a : b;
    const RepairEdit& outer = within(a, b) ? b : a;
    const std::size_t kept = outer.end - outer.begin;
    return std::string(query.substr(0, outer.begin)) + outer.text.substr(0, *outer.wraps) +
           std::string(query.substr(outer.begin, inner.begin - outer.begin)) + inner.text +
           std::string(query.substr(inner.end, outer.end - inner.end)) +
           outer.text.substr(*outer.wraps + kept) + std::string(query.substr(outer.end));
  }
  const RepairEdit& first = a.begin <= b.begin ? a : b;
  const RepairEdit& second = a.begin <= b.begin ? b : a;
  if (first.end >= second.begin) return {};
  return std::string(query.substr(0, first.begin)) + first.text +
         std::string(query.substr(first.end, second.begin - first.end)) + second.text +
         std::string(query.substr(second.end));
}
