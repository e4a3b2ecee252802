/*
 * Makes one-edit variants of a query tree, each paired with the query text that would produce it.
 * Editor walks every operator node in treeSites order, with its path and parent, and picks the
 * edits that fit the node's form: a PROJECT, RENAME, MINUS or UNION, a SELECT's condition parts,
 * or a table leaf. Every edit goes through add. It splices the replacement into the query text
 * and, only when trees are asked for, applies a lambda to a copy of the tree. The lambda finds the
 * node again by its path. Each TreeEdit is handed to the visit callback as soon as it is made, and
 * editsOf collects them in that order.
 */
#include "check/edits/tree_edits.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "check/edits/tree_walk.h"
#include "query/keywords.h"

namespace {

using Path = TreePath;

// Follows the operand indexes of path down from root. The path must be valid for root, because no
// index is checked.
QueryNode& nodeAt(QueryNode& root, const Path& path) {
  QueryNode* node = &root;
  for (const std::size_t step : path) node = &node->operands[step];
  return *node;
}

// Dereferences the condition of the node at select without checking it, so that node must be a
// SELECT that has a condition.
ConditionNode& conditionAt(QueryNode& root, const Path& select, const Path& path) {
  ConditionNode* node = &*nodeAt(root, select).condition;
  for (const std::size_t step : path) node = &node->operands[step];
  return *node;
}

// Offsets of a node's place in the query (its columns count from 1), end
// excluded.
template <class Node>
std::size_t beginOf(const Node& node) {
  // A node at columns 3 to 5 covers offsets [2, 5). The first column becomes an offset by
  // subtracting one.
  return node.span.first - 1;
}
template <class Node>
std::size_t endOf(const Node& node) {
  // The last column, counted from 1 and included, is the same number as the offset just past it.
  return node.span.last;
}

// Joins names with ", " between them, for example {a, b} gives "a, b" and {} gives the empty text.
std::string joinNames(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : "") + names[i];
  return text;
}

bool isAttribute(const ConditionNode& node) { return node.kind == ConditionKind::ATTRIBUTE; }

// An EQ between two attributes.
bool isJoinCondition(const ConditionNode& node) {
  // Both operands must be attribute leaves, so an EQ with a literal side, such as a = 5, does not
  // count.
  return node.kind == ConditionKind::EQ && node.operands.size() == 2 &&
         isAttribute(node.operands[0]) && isAttribute(node.operands[1]);
}

bool isOrder(ConditionKind kind) {
  return kind == ConditionKind::LT || kind == ConditionKind::LTE || kind == ConditionKind::GT ||
         kind == ConditionKind::GTE;
}

// A text of 1 to 10 digits that an int holds: its value.
std::optional<std::int32_t> digitsValue(std::string_view text) {
  // Ten digits is the most that could reach the int32 maximum. Any sign, space or other character
  // gives no value.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // The sum fits in int64 even at ten nines, so the bound can be checked after the loop:
  // "2147483647" passes and "2147483648" does not.
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Produces the edits of one tree. It holds its arguments by reference, so it must not outlive the
// call that made it.
class Editor {
 public:
  using Visit = std::function<void(TreeEdit&&)>;

  Editor(const QueryNode& tree, std::string_view query, std::span<const Table> tables,
         const Visit& visit, EditTrees trees)
      : tree_(tree), query_(query), tables_(tables), visit_(visit), trees_(trees) {}

  void run() {
    const std::vector<TreeSite<QueryNode>> sites = treeSites(tree_);
    for (std::size_t i = 0; i < sites.size(); ++i) {
      const QueryNode& node = *sites[i].node;
      const Path path = pathOf(sites, i);
      // The root has no parent. Its parent pointer stays null, which the table case reads as "not
      // below a RENAME".
      const QueryNode* parent =
          sites[i].parent == kNoParent ? nullptr : sites[sites[i].parent].node;
      expression(node, path, parent);
    }
  }

 private:
  // The edits of node, at path, below parent (nothing at the root).
  void expression(const QueryNode& node, const Path& path, const QueryNode* parent) {
    // A node without a form is a table leaf.
    if (!node.form) {
      tableSwapped(node, path, parent != nullptr && parent->form == OperatorKind::RENAME);
      return;
    }
    // An operator without operands yields no edits. Forms not listed below, such as PRODUCT, add
    // nothing themselves, but their operands are still visited as sites of their own.
    if (node.operands.empty()) return;
    const QueryNode& first = node.operands.front();
    const OperatorKind form = *node.form;
    // Dropping the PROJECT replaces the whole node's text by its operand's text.
    if (form == OperatorKind::PROJECT) {
      add([&](QueryNode& tree) { liftOperand(nodeAt(tree, path), 0); }, beginOf(node), endOf(node),
          text(first), EditKind::PROJECT_DROPPED, "PROJECT left out");
      projectList(node, path);
      namesSwapped(node, path);
    } else if (form == OperatorKind::RENAME) {
      namesSwapped(node, path);
    } else if ((form == OperatorKind::MINUS || form == OperatorKind::UNION) &&
               node.operands.size() == 2) {
      merge(node, path);
    } else if (form == OperatorKind::SELECT && node.condition) {
      condition(node, path);
    }
  }

  // Called only with two operands. It yields up to four edits: MINUS operands swapped, the keyword
  // changed to the other set operator, and each operand dropped in turn.
  void merge(const QueryNode& node, const Path& path) {
    const QueryNode& first = node.operands[0];
    const QueryNode& second = node.operands[1];
    const std::string keyword(operatorKeyword(*node.form));
    if (node.form == OperatorKind::MINUS) {
      // The text from the first operand's start to the second's end is rebuilt with the two
      // reversed around the text between them. For "MINUS(A, B)" the span "A, B" becomes "B, A".
      add(
          [&](QueryNode& tree) {
            QueryNode& minus = nodeAt(tree, path);
            std::swap(minus.operands[0], minus.operands[1]);
          },
          beginOf(first), endOf(second),
          text(second) + text(endOf(first), beginOf(second)) + text(first), EditKind::MINUS_SWAPPED,
          "MINUS operands swapped");
    }
    // The replaced range runs from the node's start to its keyword's end, so the node's text is
    // taken to open with its keyword.
    const OperatorKind otherKind =
        node.form == OperatorKind::MINUS ? OperatorKind::UNION : OperatorKind::MINUS;
    const std::string other(operatorKeyword(otherKind));
    add([&](QueryNode& tree) { nodeAt(tree, path).form = otherKind; }, beginOf(node),
        node.keyword.last, other, EditKind::UNION_MINUS, Swap{keyword, other});
    // The lambda captures kept by reference. This holds only because add runs the edit before the
    // loop moves on.
    for (std::size_t kept = 0; kept < 2; ++kept) {
      add([&](QueryNode& tree) { liftOperand(nodeAt(tree, path), kept); }, beginOf(node),
          endOf(node), text(node.operands[kept]), EditKind::OPERAND_DROPPED,
          keyword + (kept == 0 ? "'s second" : "'s first") + " operand dropped", {keyword, {}});
    }
  }

  // A table replaced by each other table of the sheet with its columns
  // (below a RENAME, which names them anew, with the same types).
  void tableSwapped(const QueryNode& node, const Path& path, bool renamed) {
    // A table is offered in place of this one only if it has a different name and its columns pass
    // sameColumns.
    for (const Table& other : tables_) {
      // Below a RENAME the columns are named anew, so the last flag of sameColumns is passed as
      // false there.
      if (other.name == node.table || !sameColumns(other.schema, node.schema, !renamed)) continue;
      add(
          [&](QueryNode& tree) {
            QueryNode& table = nodeAt(tree, path);
            table.table = other.name;
          },
          beginOf(node), endOf(node), other.name, EditKind::TABLE_SWAPPED,
          "table " + node.table + " -> " + other.name, {node.table, {}});
    }
  }

  // A PROJECT's list given one name fewer or one more. The names written
  // (an empty one has no place) are replaced from the first to the last.
  void projectList(const QueryNode& node, const Path& path) {
    // Names without a place in the text were never written, so they are left out of both the
    // replaced range and the lists offered.
    std::vector<std::size_t> written;
    for (std::size_t i = 0; i < node.names.size(); ++i) {
      if (!node.names[i].span.empty()) written.push_back(i);
    }
    if (written.empty()) return;
    // The replaced range runs from the first written name's start to the last written name's end.
    const std::size_t listBegin = node.names[written.front()].span.first - 1;
    const std::size_t listEnd = node.names[written.back()].span.last;
    std::vector<NameNode> kept;
    std::vector<std::string> names;
    for (const std::size_t i : written) {
      kept.push_back(node.names[i]);
      names.push_back(node.names[i].text);
    }
    // The list with the written names replaced by list.
    const auto withList = [&, first = written.front(), last = written.back()](
                              QueryNode& tree, const std::vector<NameNode>& list) {
      // Rebuilds the tree's name list. Names before index first and after index last stay, and the
      // range [first, last] becomes list.
      std::vector<NameNode>& all = nodeAt(tree, path).names;
      std::vector<NameNode> made(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(first));
      made.insert(made.end(), list.begin(), list.end());
      made.insert(made.end(), all.begin() + static_cast<std::ptrdiff_t>(last) + 1, all.end());
      all = std::move(made);
    };
    // A list of one name is never shortened, so no edit leaves a PROJECT with an empty list. For
    // "a, b, c" it offers "b, c", "a, c" and "a, b".
    if (names.size() > 1) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        std::vector<NameNode> fewer = kept;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
        std::vector<std::string> fewerNames = names;
        fewerNames.erase(fewerNames.begin() + static_cast<std::ptrdiff_t>(i));
        add([&](QueryNode& tree) { withList(tree, fewer); }, listBegin, listEnd,
            joinNames(fewerNames), EditKind::PROJECT_LIST, "PROJECT without " + names[i]);
      }
    }
    // Each column of the operand that is not already named is appended at the end. For list "a, b"
    // over columns a, b, c it offers "a, b, c".
    for (const Attribute& attribute : node.operands.front().schema) {
      if (std::find(names.begin(), names.end(), attribute.name()) != names.end()) continue;
      std::vector<NameNode> more = kept;
      // The added name gets an empty span, so a later walk treats it as unwritten.
      more.push_back(NameNode{attribute.name(), {}});
      std::vector<std::string> moreNames = names;
      moreNames.push_back(attribute.name());
      add([&](QueryNode& tree) { withList(tree, more); }, listBegin, listEnd, joinNames(moreNames),
          EditKind::PROJECT_LIST, "PROJECT with " + attribute.name() + " too");
    }
  }

  // Each written name of a PROJECT's or RENAME's list swapped with the
  // next name of the list whose column has its type.
  void namesSwapped(const QueryNode& node, const Path& path) {
    // Columns are looked up in the schema of the first operand.
    const Schema& scope = node.operands.front().schema;
    const bool project = node.form == OperatorKind::PROJECT;
    // The type of the column the name at i stands for.
    const auto isChar = [&](std::size_t i) -> std::optional<bool> {
      // A RENAME's names stand for the operand's columns by position, while a PROJECT's names
      // stand for them by name.
      if (!project) {
        if (i < scope.size()) return scope[i].isChar();
        return std::nullopt;
      }
      const std::optional<std::size_t> at = positionOf(scope, node.names[i].text);
      if (!at) return std::nullopt;
      return scope[*at].isChar();
    };
    const std::string owner = project ? "PROJECT's " : "RENAME's ";
    for (std::size_t i = 0; i < node.names.size(); ++i) {
      const NameNode& a = node.names[i];
      const std::optional<bool> type = isChar(i);
      // A name with no place, or whose column type is unknown, starts no swap.
      if (a.span.empty() || !type) continue;
      for (std::size_t j = i + 1; j < node.names.size(); ++j) {
        const NameNode& b = node.names[j];
        // Comparing optionals means a name with an unknown type never matches a known one.
        if (b.span.empty() || isChar(j) != type) continue;
        if (b.text != a.text) {
          add(
              [&](QueryNode& tree) {
                std::vector<NameNode>& names = nodeAt(tree, path).names;
                std::swap(names[i], names[j]);
              },
              beginOf(a), endOf(b), b.text + text(endOf(a), beginOf(b)) + a.text,
              EditKind::COLUMNS_SWAPPED, owner + a.text + " and " + b.text + " swapped",
              {a.text, b.text});
        }
        // Each name is paired only with the first later written name of its type, so for id
        // (number), name (text), age (number) only id and age are swapped. If that name has the
        // same text, no edit is made and no further name is tried.
        break;
      }
    }
  }

  // The edits of the condition of the SELECT select, at selectPath, and
  // of each of its parts.
  void condition(const QueryNode& select, const Path& selectPath) {
    // Only a SELECT directly over a PRODUCT treats an EQ between two attributes as a join
    // condition.
    const QueryNode& operand = select.operands.front();
    const bool join = operand.form == OperatorKind::PRODUCT;
    const std::vector<ProductSide> sides = productSides(operand);
    const std::vector<TreeSite<ConditionNode>> sites = treeSites(*select.condition);
    for (std::size_t i = 0; i < sites.size(); ++i) {
      const ConditionNode& node = *sites[i].node;
      const Path path = pathOf(sites, i);
      const auto at = [&](QueryNode& tree) -> ConditionNode& {
        return conditionAt(tree, selectPath, path);
      };
      const bool root = sites[i].parent == kNoParent;
      // A literal at the root has no comparison. Below one, its sibling is at index 1 - step,
      // which takes the parent to have two operands.
      if (node.kind == ConditionKind::LITERAL) {
        if (!root)
          quotes(node, sites[sites[i].parent].node->operands[1 - sites[i].step], operand.schema,
                 at);
        continue;
      }
      if (node.kind == ConditionKind::ATTRIBUTE) {
        if (root) continue;
        // The sibling's name is passed so that an attribute is never replaced by the one it is
        // compared with. A literal sibling passes the empty text.
        const ConditionNode& comparison = *sites[sites[i].parent].node;
        const ConditionNode& other = comparison.operands[1 - sites[i].step];
        attribute(node, isAttribute(other) ? other.attribute : "", operand.schema, sides,
                  join && isJoinCondition(comparison), at);
        continue;
      }
      // Every other condition node, whether a comparison, AND, OR or NOT, is handled as a
      // connective.
      connective(node, select, selectPath, join, root, at);
    }
  }

  template <class At>
  void connective(const ConditionNode& node, const QueryNode& select, const Path& selectPath,
                  bool join, bool root, const At& at) {
    // Kinds that have no keyword entry get no connective edits.
    const ConditionKeyword* const form = conditionKeywordOf(node.kind);
    if (form == nullptr) return;
    struct Neighbour {
      ConditionKind from;
      ConditionKind to;
      EditKind kind;
    };
    // Each kind has at most one neighbour. Order comparisons toggle their boundary, and EQ/NEQ and
    // AND/OR flip into each other.
    static constexpr std::array<Neighbour, 8> kNeighbours = {{
        {ConditionKind::GT, ConditionKind::GTE, EditKind::BOUNDARY},
        {ConditionKind::GTE, ConditionKind::GT, EditKind::BOUNDARY},
        {ConditionKind::LT, ConditionKind::LTE, EditKind::BOUNDARY},
        {ConditionKind::LTE, ConditionKind::LT, EditKind::BOUNDARY},
        {ConditionKind::EQ, ConditionKind::NEQ, EditKind::COMPARISON},
        {ConditionKind::NEQ, ConditionKind::EQ, EditKind::COMPARISON},
        {ConditionKind::AND, ConditionKind::OR, EditKind::AND_OR},
        {ConditionKind::OR, ConditionKind::AND, EditKind::AND_OR},
    }};
    for (const Neighbour& neighbour : kNeighbours) {
      if (node.kind != neighbour.from) continue;
      const std::string replacement(keywordName(neighbour.to));
      add([&, to = neighbour.to](QueryNode& tree) { at(tree).kind = to; }, beginOf(node),
          node.keyword.last, replacement, neighbour.kind,
          Swap{std::string(keywordName(neighbour.from)), replacement});
    }
    // For each side k, the AND is replaced by its other operand. If the dropped side is a join
    // condition over a PRODUCT, the edit counts as a dropped link.
    if (node.kind == ConditionKind::AND) {
      for (std::size_t k = 0; k < 2; ++k) {
        const ConditionNode& kept = node.operands[1 - k];
        const bool joinCondition = join && isJoinCondition(node.operands[k]);
        add(
            [&](QueryNode& tree) {
              ConditionNode& both = at(tree);
              // The kept operand is moved out to a local before it is assigned. Assigning directly
              // would move from a part of the node being overwritten.
              ConditionNode left = std::move(both.operands[1 - k]);
              both = std::move(left);
            },
            beginOf(node), endOf(node), text(kept),
            joinCondition ? EditKind::LINK_DROPPED : EditKind::CONDITION_DROPPED,
            joinCondition ? "join condition dropped" : "AND operand dropped");
      }
    }
    // If the whole condition is a single join EQ over a PRODUCT, dropping it drops the SELECT
    // itself, leaving only the product's text.
    if (root && join && isJoinCondition(node)) {
      add([&](QueryNode& tree) { liftOperand(nodeAt(tree, selectPath), 0); }, beginOf(select),
          endOf(select), text(select.operands.front()), EditKind::LINK_DROPPED,
          "join condition dropped");
    }
    // Only an order comparison between two attributes gets its sides swapped. Swapping an EQ or
    // NEQ would not change its meaning.
    if (isOrder(node.kind) && node.operands.size() == 2 && isAttribute(node.operands[0]) &&
        isAttribute(node.operands[1])) {
      columnsCompared(node, select.operands.front().schema, at);
    }
    // A NOT is unwrapped to its operand.
    if (node.kind == ConditionKind::NOT) {
      add(
          [&](QueryNode& tree) {
            ConditionNode& negation = at(tree);
            ConditionNode inner = std::move(negation.operands[0]);
            negation = std::move(inner);
          },
          beginOf(node), endOf(node), text(node.operands[0]), EditKind::NOT_REMOVED, "NOT removed");
    } else if (!form->argumentsAreConditions || root) {
      // Anything else is wrapped in NOT if it is a comparison or the whole condition. For
      // "AND(EQ(a,1), LT(b,2))" this means the EQ, the LT and the root AND, but never an inner AND
      // or OR.
      add(
          [&](QueryNode& tree) {
            ConditionNode& negated = at(tree);
            ConditionNode negation;
            negation.kind = ConditionKind::NOT;
            negation.operands.push_back(std::move(negated));
            negated = std::move(negation);
          },
          beginOf(node), endOf(node), "NOT(" + text(node) + ")", EditKind::NOT_ADDED, "NOT added");
    }
  }

  // The two attributes an order comparison compares, of one type, swapped.
  template <class At>
  void columnsCompared(const ConditionNode& node, const Schema& scope, const At& at) {
    const ConditionNode& a = node.operands[0];
    const ConditionNode& b = node.operands[1];
    const std::optional<std::size_t> left = positionOf(scope, a.attribute);
    const std::optional<std::size_t> right = positionOf(scope, b.attribute);
    // No edit is made if either attribute is missing from the scope, if both are the same
    // attribute, or if one holds text and the other numbers.
    if (!left || !right || a.attribute == b.attribute ||
        scope[*left].isChar() != scope[*right].isChar()) {
      return;
    }
    add(
        [&](QueryNode& tree) {
          ConditionNode& comparison = at(tree);
          std::swap(comparison.operands[0], comparison.operands[1]);
        },
        beginOf(a), endOf(b), text(b) + text(endOf(a), beginOf(b)) + text(a),
        EditKind::COLUMNS_SWAPPED, a.attribute + " and " + b.attribute + " swapped",
        {a.attribute, b.attribute});
  }

  // An attribute replaced by each other of its type from the same side of
  // the SELECT's operand, written once in it, but the one it is compared
  // with (which makes a comparison that always holds or never does).
  template <class At>
  void attribute(const ConditionNode& leaf, std::string_view compared, const Schema& scope,
                 const std::vector<ProductSide>& sides, bool link, const At& at) {
    const std::optional<std::size_t> own = positionOf(scope, leaf.attribute);
    if (!own) return;
    const std::size_t side = sideOfColumn(sides, *own);
    // A candidate must be on the same product side, have the same type, have a different name,
    // differ from the attribute it is compared with, and be unique in the scope.
    for (std::size_t other = 0; other < scope.size(); ++other) {
      const Attribute& replacement = scope[other];
      if (other == *own || sideOfColumn(sides, other) != side ||
          replacement.isChar() != scope[*own].isChar() || replacement.name() == leaf.attribute ||
          replacement.name() == compared || !uniqueIn(scope, replacement.name())) {
        continue;
      }
      add([&](QueryNode& tree) { at(tree).attribute = replacement.name(); }, beginOf(leaf),
          endOf(leaf), replacement.name(), link ? EditKind::LINK_ATTRIBUTE : EditKind::ATTRIBUTE,
          std::string(link ? "join condition " : "") + leaf.attribute + " -> " +
              replacement.name());
    }
  }

  // A number compared with a column of numbers put in quotes; a text of
  // digits compared with a column of texts taken out of them.
  template <class At>
  void quotes(const ConditionNode& leaf, const ConditionNode& other, const Schema& scope,
              const At& at) {
    // Only a literal compared with an attribute of the scope has a column whose type can be read.
    const std::optional<std::size_t> column =
        isAttribute(other) ? positionOf(scope, other.attribute) : std::nullopt;
    // The edit is made only when the literal's kind already matches the column's: a number against
    // numbers, or a string against texts. The edit then makes it mismatch.
    if (!leaf.literal || !column || scope[*column].isChar() != leaf.literal->isString()) return;
    const std::string written = text(leaf);
    // A string that is not digits within the int range, such as 'red', gets no edit.
    const std::optional<Requoted> made = requoted(leaf, written);
    if (!made) return;
    add(
        [&](QueryNode& tree) {
          // The dereference always has a value, because requoted returned an edit only for a
          // string whose text digitsValue accepts. A number becomes the string of its written
          // text.
          at(tree).literal = leaf.literal->isString() ? Value(*digitsValue(leaf.literal->text()))
                                                      : Value(std::string_view(written));
        },
        beginOf(leaf), endOf(leaf), made->text, made->kind,
        written + (leaf.literal->isString() ? " unquoted" : " quoted"), {written, {}});
  }

  // node replaced by its operand kept.
  static void liftOperand(QueryNode& node, std::size_t kept) {
    // The operand is moved to a local before the node is overwritten, for the same reason as in
    // the AND drop.
    QueryNode operand = std::move(node.operands[kept]);
    node = std::move(operand);
  }

  std::string text(std::size_t begin, std::size_t end) const {
    // end must not be below begin. Each caller passes the end of a node or name that lies after
    // begin.
    return std::string(query_.substr(begin, end - begin));
  }
  // The text of a node, as the query holds it.
  template <class Node>
  std::string text(const Node& node) const {
    return text(beginOf(node), endOf(node));
  }

  // An edit: the tree changed by edit, the query's [begin, end) by text.
  template <class Edit>
  void add(const Edit& edit, std::size_t begin, std::size_t end, const std::string& text,
           EditKind kind, std::string change, std::array<std::string, 2> names = {},
           std::optional<Swap> swap = std::nullopt) {
    TreeEdit made;
    // The tree is copied and edited only when trees are asked for. Otherwise made.tree keeps its
    // default, and only the text is built.
    if (trees_ == EditTrees::MADE) {
      made.tree = tree_;
      edit(made.tree);
    }
    // The query is spliced at offsets: for "LT(a, 5)" with [0, 2) replaced by "LTE", the result is
    // "LTE(a, 5)".
    made.query = std::string(query_.substr(0, begin)) + text + std::string(query_.substr(end));
    made.kind = kind;
    made.change = std::move(change);
    made.names = std::move(names);
    made.swap = std::move(swap);
    // When begin equals end, the range is empty, and the place is still kept at least one column
    // wide. Offsets [5, 5) become columns 6 to 6.
    made.place = TextSpan{begin + 1, std::max(begin + 1, end)};
    visit_(std::move(made));
  }
  // An edit that puts one keyword for another.
  template <class Edit>
  void add(const Edit& edit, std::size_t begin, std::size_t end, const std::string& text,
           EditKind kind, Swap swap) {
    // Keyword swaps describe their change from the swap itself and carry no names.
    std::string change = swapChange(swap);
    add(edit, begin, end, text, kind, std::move(change), {}, std::move(swap));
  }

  // The tree, the callback and the query text are referenced, not copied, so they must live until
  // run returns.
  const QueryNode& tree_;
  std::string_view query_;
  std::span<const Table> tables_;
  const Visit& visit_;
  EditTrees trees_;
};

}  // namespace

// A number literal gets its written text put in quotes, such as 40 becoming '40'. A string literal
// made of digits has its quotes taken off. A string that is not digits, or a node without a
// literal, gives no value.
std::optional<Requoted> requoted(const ConditionNode& literal, std::string_view written) {
  if (!literal.literal) return std::nullopt;
  if (!literal.literal->isString()) {
    std::string quoted(1, '\'');
    quoted.append(written).push_back('\'');
    return Requoted{std::move(quoted), EditKind::QUOTES_ADDED};
  }
  if (!digitsValue(literal.literal->text())) return std::nullopt;
  return Requoted{std::string(literal.literal->text()), EditKind::QUOTES_REMOVED};
}

void forEachEdit(const QueryNode& tree, std::string_view query, std::span<const Table> tables,
                 const std::function<void(TreeEdit&&)>& visit, EditTrees trees) {
  // The Editor is a temporary, and all edits are handed to visit before this returns.
  Editor(tree, query, tables, visit, trees).run();
}

std::vector<TreeEdit> editsOf(const QueryNode& tree, std::string_view query,
                              std::span<const Table> tables) {
  std::vector<TreeEdit> edits;
  // No trees argument is passed, so the declaration's default applies. Edits are kept in the order
  // visit receives them.
  forEachEdit(tree, query, tables, [&](TreeEdit&& edit) { edits.push_back(std::move(edit)); });
  return edits;
}
