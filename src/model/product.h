// A product kept as its factors: its rows are made only when they are read,
// one at a time (ProductCursor), or built whole by the code that needs them
// as a table (ops/product.h), which first checks that they would fit. A
// selection from a product may keep the rows it chose as their row numbers
// in the factors, and the product is then those rows alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/memory_gate.h"
#include "model/relation.h"
#include "model/table.h"
#include "model/value.h"

// The rows a selection chose from a product, in product order: for each, the
// number of its row in each factor, the first factor's first. Their growth
// passes the memory gate.
struct ChosenRows {
  std::vector<std::uint32_t, GatedAllocator<std::uint32_t>> numbers;
  std::uint64_t rows = 0;
  std::uint64_t values = 0;  // in the rows chosen, as built

  // The parts of chosen row row (from 0) in factors, the factors' general
  // rows: parts[k] is its row of factor k.
  void partsOf(std::uint64_t row, const std::vector<Rows>& factors,
               std::vector<const Row*>& parts) const {
    const std::uint32_t* number = numbers.data() + row * factors.size();
    for (std::size_t k = 0; k < factors.size(); ++k) parts[k] = &factors[k][number[k]];
  }
};

// Every combination of one row of each factor, in nested order, the first
// factor outermost, or the combinations chosen, under a name and schema of
// its own.
class Product {
 public:
  // The product of factors, two or more, under name and schema, which has
  // the factors' attributes one after the other. No row of the product is
  // built; the factors' rows are unpacked once, into the general rows that
  // the product's rows are read from.
  Product(std::string name, Schema schema, std::vector<Relation> factors);
  // A factor with its rows already unpacked, as another product had them;
  // where rows is empty, they are unpacked here.
  struct Factor {
    Relation relation;
    std::optional<Rows> rows;
  };
  // The same from factors handed over (takeFactors) or new, each factor's
  // rows unpacked once however many products it passes through.
  Product(std::string name, Schema schema, std::vector<Factor> factors);

  const std::string& name() const { return name_; }
  const Schema& schema() const { return schema_; }
  void setName(std::string name) { name_ = std::move(name); }
  void setAttributeName(std::size_t position, std::string name) {
    schema_[position].setName(std::move(name));
  }

  // The factors, left to right, two or more, and their rows as general rows.
  const std::vector<Relation>& factors() const { return factors_; }
  const std::vector<Rows>& factorRows() const { return factorRows_; }
  // Hands the factors over with their rows, leaving none; a product of
  // chosen rows has no factors to hand over.
  std::vector<Factor> takeFactors() &&;

  // Makes the product the rows chosen alone.
  void choose(ChosenRows chosen) { chosen_ = std::move(chosen); }
  // The rows chosen, or nullptr where every combination is a row.
  const ChosenRows* chosen() const { return chosen_ ? &*chosen_ : nullptr; }

  // How many rows, and how many values in all, the product would have once
  // built, saturating at the largest uint64: a step of the evaluation's
  // budget for each factor.
  std::uint64_t rowCount() const;
  std::uint64_t valueCount() const;

 private:
  std::string name_;
  Schema schema_;
  std::vector<Relation> factors_;
  std::vector<Rows> factorRows_;
  std::optional<ChosenRows> chosen_;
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

// Walks the rows of a product in product order (the first factor outermost),
// or its chosen rows, without building them: each step gives one row of
// every factor, as the product's general rows.
class ProductCursor {
 public:
  explicit ProductCursor(const Product& product) : ProductCursor(product, product.chosen()) {}
  // Walks the rows chosen of a product that has every combination as a row.
  ProductCursor(const Product& product, const ChosenRows* chosen);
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
  const std::vector<Rows>& lists_;
  std::vector<Rows::const_iterator> at_;
  std::vector<const Row*> parts_;
  const ChosenRows* chosen_;
  std::uint64_t next_ = 0;  // the chosen row to move to
  bool started_ = false;
  bool done_ = false;
};
