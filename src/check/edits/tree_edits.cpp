#include "check/edits/tree_edits.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "query/keywords.h"

namespace {

// Where a node stands in its tree: the operand taken at each step from the
// root (an expression's operands; below a SELECT, its condition's).
using Path = std::vector<std::size_t>;

QueryNode& nodeAt(QueryNode& root, const Path& path) {
  QueryNode* node = &root;
  for (const std::size_t step : path) node = &node->operands[step];
  return *node;
}

ConditionNode& conditionAt(QueryNode& root, const Path& select, const Path& path) {
  ConditionNode* node = &*nodeAt(root, select).condition;
  for (const std::size_t step : path) node = &node->operands[step];
  return *node;
}

// Offsets of a node's place in the query (its columns count from 1), end
// excluded.
template <class Node>
std::size_t beginOf(const Node& node) {
  return node.span.first - 1;
}
template <class Node>
std::size_t endOf(const Node& node) {
  return node.span.last;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : "") + names[i];
  return text;
}

// An EQ between two attributes.
bool isJoinCondition(const ConditionNode& node) {
  return node.kind == ConditionKind::EQ && node.operands.size() == 2 &&
         node.operands[0].kind == ConditionKind::ATTRIBUTE &&
         node.operands[1].kind == ConditionKind::ATTRIBUTE;
}

class Editor {
 public:
  Editor(const QueryNode& tree, std::string_view query) : tree_(tree), query_(query) {}

  std::vector<TreeEdit> take() { return std::move(edits_); }

  // The edits of root, at rootPath, and of every node inside it, each node
  // before those inside it, from a list of the nodes still to visit (not by
  // recursion: a deep query takes no stack).
  void expression(const QueryNode& root, const Path& rootPath) {
    std::vector<std::pair<const QueryNode*, Path>> toVisit{{&root, rootPath}};
    while (!toVisit.empty()) {
      const QueryNode& node = *toVisit.back().first;
      Path path = std::move(toVisit.back().second);
      toVisit.pop_back();
      visit(node, path);
      for (std::size_t i = node.operands.size(); i-- > 0;) {
        Path inside = path;
        inside.push_back(i);
        toVisit.emplace_back(&node.operands[i], std::move(inside));
      }
    }
  }

 private:
  // The edits of node itself, at path.
  void visit(const QueryNode& node, const Path& path) {
    if (node.operands.empty()) return;
    const QueryNode& first = node.operands.front();
    if (node.form == OperatorKind::PROJECT) {
      add([&](QueryNode& tree) { liftOperand(nodeAt(tree, path)); }, beginOf(node), endOf(node),
          text(first), "PROJECT left out");
      projectList(node, path);
    } else if ((node.form == OperatorKind::MINUS || node.form == OperatorKind::UNION) &&
               node.operands.size() == 2) {
      const QueryNode& second = node.operands[1];
      if (node.form == OperatorKind::MINUS) {
        add(
            [&](QueryNode& tree) {
              QueryNode& minus = nodeAt(tree, path);
              std::swap(minus.operands[0], minus.operands[1]);
            },
            beginOf(first), endOf(second),
            text(second) + text(endOf(first), beginOf(second)) + text(first),
            "MINUS operands swapped");
      }
      const OperatorKind otherKind =
          node.form == OperatorKind::MINUS ? OperatorKind::UNION : OperatorKind::MINUS;
      const std::string other(operatorKeyword(otherKind));
      add([&](QueryNode& tree) { nodeAt(tree, path).form = otherKind; }, beginOf(node),
          node.keyword.last, other, std::string(operatorKeyword(*node.form)) + " -> " + other);
    } else if (node.form == OperatorKind::SELECT && node.condition) {
      conditions(*node.condition, node, path, first.form == OperatorKind::PRODUCT);
    }
  }

  // A PROJECT's list given one name fewer or one more. The names written
  // (an empty one has no place) are replaced from the first to the last.
  void projectList(const QueryNode& node, const Path& path) {
    std::vector<std::size_t> written;
    for (std::size_t i = 0; i < node.names.size(); ++i) {
      if (!node.names[i].span.empty()) written.push_back(i);
    }
    if (written.empty()) return;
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
      std::vector<NameNode>& all = nodeAt(tree, path).names;
      std::vector<NameNode> made(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(first));
      made.insert(made.end(), list.begin(), list.end());
      made.insert(made.end(), all.begin() + static_cast<std::ptrdiff_t>(last) + 1, all.end());
      all = std::move(made);
    };
    if (names.size() > 1) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        std::vector<NameNode> fewer = kept;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
        std::vector<std::string> fewerNames = names;
        fewerNames.erase(fewerNames.begin() + static_cast<std::ptrdiff_t>(i));
        add([&](QueryNode& tree) { withList(tree, fewer); }, listBegin, listEnd,
            joinNames(fewerNames), "PROJECT without " + names[i]);
      }
    }
    for (const Attribute& attribute : node.operands.front().schema) {
      if (std::find(names.begin(), names.end(), attribute.name()) != names.end()) continue;
      std::vector<NameNode> more = kept;
      more.push_back(NameNode{attribute.name(), {}});
      std::vector<std::string> moreNames = names;
      moreNames.push_back(attribute.name());
      add([&](QueryNode& tree) { withList(tree, more); }, listBegin, listEnd, joinNames(moreNames),
          "PROJECT with " + attribute.name() + " too");
    }
  }

  // The edits of the condition of the SELECT select (at selectPath) and of
  // each of its parts, each before those inside it, from a list of the
  // parts still to visit. join: whether the SELECT reads a PRODUCT.
  void conditions(const ConditionNode& whole, const QueryNode& select, const Path& selectPath,
                  bool join) {
    std::vector<std::pair<const ConditionNode*, Path>> toVisit{{&whole, Path{}}};
    while (!toVisit.empty()) {
      const ConditionNode& node = *toVisit.back().first;
      const Path path = std::move(toVisit.back().second);
      toVisit.pop_back();
      condition(node, select, selectPath, path, join, &node == &whole);
      for (std::size_t i = node.operands.size(); i-- > 0;) {
        Path inside = path;
        inside.push_back(i);
        toVisit.emplace_back(&node.operands[i], std::move(inside));
      }
    }
  }

  // The edits of a condition node itself, at path in the condition of the
  // SELECT select (at selectPath). join: whether the SELECT reads a
  // PRODUCT; root: whether node is the whole condition.
  void condition(const ConditionNode& node, const QueryNode& select, const Path& selectPath,
                 const Path& path, bool join, bool root) {
    const ConditionKeyword* const form = conditionKeywordOf(node.kind);
    if (form == nullptr) return;
    static constexpr std::array<std::pair<ConditionKind, ConditionKind>, 8> kNeighbours = {{
        {ConditionKind::GT, ConditionKind::GTE},
        {ConditionKind::GTE, ConditionKind::GT},
        {ConditionKind::LT, ConditionKind::LTE},
        {ConditionKind::LTE, ConditionKind::LT},
        {ConditionKind::EQ, ConditionKind::NEQ},
        {ConditionKind::NEQ, ConditionKind::EQ},
        {ConditionKind::AND, ConditionKind::OR},
        {ConditionKind::OR, ConditionKind::AND},
    }};
    const auto at = [&](QueryNode& tree) -> ConditionNode& {
      return conditionAt(tree, selectPath, path);
    };
    for (const auto& [from, to] : kNeighbours) {
      if (node.kind != from) continue;
      const std::string replacement(keywordName(to));
      add([&, to = to](QueryNode& tree) { at(tree).kind = to; }, beginOf(node), node.keyword.last,
          replacement, std::string(keywordName(from)) + " -> " + replacement);
    }
    if (node.kind == ConditionKind::AND) {
      for (std::size_t k = 0; k < 2; ++k) {
        const ConditionNode& kept = node.operands[1 - k];
        const bool joinCondition = join && isJoinCondition(node.operands[k]);
        add(
            [&](QueryNode& tree) {
              ConditionNode& both = at(tree);
              ConditionNode left = std::move(both.operands[1 - k]);
              both = std::move(left);
            },
            beginOf(node), endOf(node), text(kept),
            joinCondition ? "join condition dropped" : "AND operand dropped");
      }
    }
    if (root && join && isJoinCondition(node)) {
      add([&](QueryNode& tree) { liftOperand(nodeAt(tree, selectPath)); }, beginOf(select),
          endOf(select), text(select.operands.front()), "join condition dropped");
    }
    if (node.kind == ConditionKind::NOT) {
      add(
          [&](QueryNode& tree) {
            ConditionNode& negation = at(tree);
            ConditionNode inner = std::move(negation.operands[0]);
            negation = std::move(inner);
          },
          beginOf(node), endOf(node), text(node.operands[0]), "NOT removed");
    } else if (!form->argumentsAreConditions || root) {
      add(
          [&](QueryNode& tree) {
            ConditionNode& negated = at(tree);
            ConditionNode negation;
            negation.kind = ConditionKind::NOT;
            negation.operands.push_back(std::move(negated));
            negated = std::move(negation);
          },
          beginOf(node), endOf(node), "NOT(" + text(node) + ")", "NOT added");
    }
  }

  // node replaced by its first operand.
  static void liftOperand(QueryNode& node) {
    QueryNode operand = std::move(node.operands.front());
    node = std::move(operand);
  }

  std::string text(std::size_t begin, std::size_t end) const {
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
           std::string change) {
    TreeEdit made;
    made.tree = tree_;
    edit(made.tree);
    made.query = std::string(query_.substr(0, begin)) + text + std::string(query_.substr(end));
    made.change = std::move(change);
    made.place = TextSpan{begin + 1, std::max(begin + 1, end)};
    edits_.push_back(std::move(made));
  }

  const QueryNode& tree_;
  std::string_view query_;
  std::vector<TreeEdit> edits_;
};

}  // namespace

std::vector<TreeEdit> editsOf(const QueryNode& tree, std::string_view query) {
  Editor editor(tree, query);
  Path path;
  editor.expression(tree, path);
  return editor.take();
}
