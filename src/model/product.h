// A product kept as its factors: its rows are made only when they are read,
// one at a time (ProductCursor), or built whole by the code that needs them
// as a table (ops/product.h), which first checks that they would fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/relation.h"
#include "model/table.h"
#include "model/value.h"

// Every combination of one row of each factor, in nested order, the first
// factor outermost, under a name and schema of its own.
class Product {
 public:
  // The product of factors, two or more, under name and schema, which has
  // the factors' attributes one after the other. Nothing is built.
  Product(std::string name, Schema schema, std::vector<Relation> factors)
      : name_(std::move(name)), schema_(std::move(schema)), factors_(std::move(factors)) {}

  const std::string& name() const { return name_; }
  const Schema& schema() const { return schema_; }
  void setName(std::string name) { name_ = std::move(name); }
  void setAttributeName(std::size_t position, std::string name) {
    schema_[position].setName(std::move(name));
  }

  // The factors, left to right, two or more.
  const std::vector<Relation>& factors() const { return factors_; }
  // Hands the factors over, leaving none.
  std::vector<Relation> takeFactors() && { return std::move(factors_); }

  // How many rows, and how many values in all, the product would have once
  // built, saturating at the largest uint64.
  std::uint64_t rowCount() const;
  std::uint64_t valueCount() const;

 private:
  std::string name_;
  Schema schema_;
  std::vector<Relation> factors_;
};

// The least bytes a product's rows take once built: its values times the
// size of a value. The row lists, the rows' own storage and the strings'
// text come on top.
std::uint64_t leastBytesToBuild(const Product& product);

// A row given in parts, as a product's row is before it is built: the values
// of the parts one after the other. Positions count from the start of the
// first part plus offset, which lets a condition read against the whole
// schema look at the parts of one factor alone.
struct RowParts {
  const Row* const* parts;
  std::size_t count;
  std::size_t offset = 0;

  // The value at position, as in the concatenated row; nullptr when the
  // concatenation is too short.
  const Value* at(std::size_t position) const {
    if (position < offset) return nullptr;
    position -= offset;
    for (std::size_t i = 0; i < count; ++i) {
      const Row& part = *parts[i];
      if (position < part.size()) return &part[position];
      position -= part.size();
    }
    return nullptr;
  }
};

// The most characters one of the product's rows takes printed: the sum of
// its factors' longest lines and the commas between them.
std::size_t longestLine(const Product& product);

// Walks the rows of a product in product order (the first factor outermost)
// without building them: each step gives one row of every factor. The
// cursor reads its own general rows of the factors, unpacked when it is
// made.
class ProductCursor {
 public:
  explicit ProductCursor(const Product& product);
  ProductCursor(const ProductCursor&) = delete;
  ProductCursor& operator=(const ProductCursor&) = delete;
  ProductCursor(ProductCursor&&) = delete;
  ProductCursor& operator=(ProductCursor&&) = delete;
  ~ProductCursor() = default;

  // Moves to the next row; false once there is none. The first call moves to
  // the first row.
  bool next();
  // The current row in parts, one per factor.
  const std::vector<const Row*>& parts() const { return parts_; }

 private:
  std::vector<Rows> lists_;
  std::vector<Rows::const_iterator> at_;
  std::vector<const Row*> parts_;
  bool started_ = false;
  bool done_ = false;
};
