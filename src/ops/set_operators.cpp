#include <cstddef>
#include <vector>

#include "model/query_error.h"
#include "ops/operators.h"

namespace {

void checkCompatible(const Relation& left, const Relation& right, const char* typeMismatch,
                     const char* countMismatch) {
  const Schema& a = left.schema();
  const Schema& b = right.schema();
  std::size_t i = 0;
  for (; i < a.size() && i < b.size(); ++i) {
    if (!attributesCompatible(a[i], b[i])) throw QueryError(typeMismatch);
  }
  if (i < a.size() || i < b.size()) throw QueryError(countMismatch);
}

// A relation's rows read one at a time, each as the views of its values.
class RowReader {
 public:
  explicit RowReader(const Relation& relation) : rows_(relation.rows()) { next(); }
  bool done() const { return row_ == nullptr; }
  const std::vector<ValueView>& values() const { return values_; }
  void next() { row_ = rows_.next(values_); }

 private:
  PackedRows::Cursor rows_;
  std::vector<ValueView> values_;
  const unsigned char* row_ = nullptr;
};

void addRow(Table& table, const RowReader& row) {
  table.addRow(row.values().data(), row.values().size());
}

}  // namespace

Table tableUnion(const Relation& left, const Relation& right) {
  checkCompatible(left, right, msg::kUnionMismatch1, msg::kUnionMismatch2);
  Table result = emptyTableLike(left);
  RowReader i(left);
  RowReader j(right);
  while (!i.done() || !j.done()) {
    // A left row goes first when it is less than the right one or the
    // right rows are exhausted; an equal pair gives one row.
    const bool leftFirst = !i.done() && (j.done() || viewRowLess(i.values(), j.values()));
    const bool equal = !leftFirst && !i.done() && viewRowEquals(i.values(), j.values());
    if (leftFirst || equal) {
      addRow(result, i);
      i.next();
      if (equal) j.next();
    } else {
      addRow(result, j);
      j.next();
    }
  }
  return result;
}

Table tableMinus(const Relation& left, const Relation& right) {
  checkCompatible(left, right, msg::kMinusMismatch1, msg::kMinusMismatch2);
  Table result = emptyTableLike(left);
  RowReader i(left);
  RowReader j(right);
  // Once the left rows are exhausted the remaining right rows change nothing.
  while (!i.done()) {
    if (j.done() || viewRowLess(i.values(), j.values())) {
      addRow(result, i);
      i.next();
    } else if (viewRowEquals(i.values(), j.values())) {
      i.next();
      j.next();
    } else {
      j.next();
    }
  }
  return result;
}
