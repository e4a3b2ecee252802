// A table as the evaluator hands it on, with rows that can be read: a stored
// table is borrowed where it is stored, never copied; a renamed one keeps
// borrowing its rows; an operator's result owns its rows. A product, whose
// rows are not made until they are read, is another type (model/product.h),
// so that no code that reads stored rows can be handed one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/packed_rows.h"
#include "model/rows.h"
#include "model/table.h"
#include "model/value.h"
#include "model/value_view.h"

// A name and a schema, and rows that are the relation's own or borrowed from
// a table that outlives it. The name and the schema are the relation's own:
// renaming changes neither the rows nor the table they are borrowed from.
class Relation {
 public:
  // Borrows stored's rows; stored must outlive the relation.
  Relation(const Table& stored);  // NOLINT(google-explicit-constructor): a table is a relation
  // Takes owned's rows, name and schema.
  Relation(Table&& owned);  // NOLINT(google-explicit-constructor)

  Relation(Relation&&) noexcept = default;
  Relation& operator=(Relation&&) noexcept = default;
  Relation(const Relation&) = delete;
  Relation& operator=(const Relation&) = delete;
  ~Relation() = default;

  const std::string& name() const { return name_; }
  const Schema& schema() const { return schema_; }
  void setName(std::string name) { name_ = std::move(name); }
  void setAttributeName(std::size_t position, std::string name) {
    schema_[position].setName(std::move(name));
  }

  // The rows: borrowed from the stored table, or the relation's own.
  const PackedRows& rows() const& { return *rows_; }
  // A temporary relation has no rows to lend.
  const PackedRows& rows() const&& = delete;

  // How many rows, and how many values in all, the relation has.
  std::uint64_t rowCount() const { return rows_->size(); }
  std::uint64_t valueCount() const { return rows_->valueCount(); }

 private:
  std::string name_;
  Schema schema_;
  std::unique_ptr<PackedRows> owned_;
  const PackedRows* rows_ = nullptr;
};

// The relation's rows as general rows, in order: a value the caller owns.
Rows generalRows(const Relation& relation);

// An empty table with the name and schema of like (a relation, a product or
// an operand): the start of an operator's result.
template <class Like>
Table emptyTableLike(const Like& like) {
  return Table(like.name(), like.schema());
}

// The views of the values of parts one after the other, into views (cleared
// first).
void viewsOfParts(const Row* const* parts, std::size_t count, std::vector<ValueView>& views);

// The most characters one of the relation's rows takes printed, values
// separated by commas, its newline left out.
std::size_t longestLine(const Relation& relation);

// The most values a row of the relation has.
std::size_t widestRow(const Relation& relation);
