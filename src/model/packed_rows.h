// The rows of a table packed one after the other in blocks the table owns:
// a row is its value count and its values in a few bytes each, with no heap
// block and no header of its own. A row is handed out as the address of its
// first byte, which stays valid as long as the rows do. Each block, and a
// long text, passes the memory gate (model/memory_gate.h) before it is
// allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/value.h"
#include "model/value_view.h"

// A row being built value by value, kept apart from the finished rows it is
// then appended to whole (PackedRows::append). Reused from row to row.
class PackedRowBuilder {
 public:
  void addNumber(std::int32_t number);
  // Raises std::bad_alloc for a text of 2 GiB or more.
  void addText(std::string_view text);
  // Drops the values added so far.
  void clear() {
    bytes_.clear();
    values_ = 0;
    line_ = 0;
  }
  std::size_t size() const { return values_; }

 private:
  friend class PackedRows;
  void noteValue(std::size_t printedLength);

  std::string bytes_;  // the values' bytes, the count left out
  std::size_t values_ = 0;
  std::size_t line_ = 0;
};

// A row's bytes: a variable-length count of values, then each value as one
// variable-length number v (7 bits a byte, low bits first): an odd v is a
// string of v >> 1 bytes, which follow; an even v is an integer, v >> 1 with
// the sign folded into the lowest bit.
class PackedRows {
  struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t used = 0;
    std::size_t capacity = 0;
  };

 public:
  PackedRows() = default;
  PackedRows(PackedRows&&) noexcept = default;
  PackedRows& operator=(PackedRows&&) noexcept = default;
  // Copies are deep.
  PackedRows(const PackedRows& other);
  PackedRows& operator=(const PackedRows& other);
  ~PackedRows() = default;

  // Appends the row built so far; the builder is left as it was.
  void append(const PackedRowBuilder& row);
  // Appends a row of values. Raises std::bad_alloc for a text of 2 GiB or
  // more.
  void addRow(const ValueView* values, std::size_t count);

  std::size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  std::uint64_t valueCount() const { return values_; }
  // The fewest and the most values of a row (0 without rows).
  std::size_t shortestRow() const { return rows_ == 0 ? 0 : shortest_; }
  std::size_t longestRow() const { return longest_; }
  // The most characters a row's line takes when printed, its newline left out.
  std::size_t longestLine() const { return longestLine_; }

  // Reads the rows one at a time, in order.
  class Cursor {
   public:
    explicit Cursor(const PackedRows& rows) : blocks_(rows.blocks_) {}
    // The next row's first byte, or nullptr once there is none.
    const unsigned char* next() {
      return nextBy([](const unsigned char* row) { return skipRow(row); });
    }
    // Likewise, with the row's values decoded into values.
    const unsigned char* next(std::vector<ValueView>& values) {
      return nextBy([&values](const unsigned char* row) { return decode(row, values); });
    }

   private:
    // pass reads a row and gives the address just after it.
    template <class Pass>
    const unsigned char* nextBy(Pass&& pass) {
      while (block_ < blocks_.size()) {
        const Block& block = blocks_[block_];
        if (at_ == nullptr) at_ = block.bytes.get();
        if (at_ < block.bytes.get() + block.used) {
          const unsigned char* row = at_;
          at_ = pass(row);
          return row;
        }
        ++block_;
        at_ = nullptr;
      }
      return nullptr;
    }

    const std::vector<Block>& blocks_;
    std::size_t block_ = 0;
    const unsigned char* at_ = nullptr;
  };

  // Calls visit(row) for each row's first byte, in order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    Cursor rows(*this);
    while (const unsigned char* row = rows.next()) visit(row);
  }

  // Calls visit(row, values) for each row's first byte and its values, as
  // decode gives them into values, in order.
  template <class Visit>
  void forEachDecoded(std::vector<ValueView>& values, Visit&& visit) const {
    Cursor rows(*this);
    while (const unsigned char* row = rows.next(values)) visit(row, values);
  }

  // A row's place in 32 bits, its block and its offset there, for code that
  // keeps a reference to every row: while placesFit(), forEachPlaced gives
  // each row's place, with its values decoded into values, in order, and
  // rowAt finds the row again.
  bool placesFit() const;
  template <class Visit>
  void forEachPlaced(std::vector<ValueView>& values, Visit&& visit) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const unsigned char* first = blocks_[b].bytes.get();
      const unsigned char* at = first;
      const unsigned char* end = first + blocks_[b].used;
      while (at < end) {
        const auto place = static_cast<std::uint32_t>(b << kOffsetBits | (at - first));
        at = decode(at, values);
        visit(place, values);
      }
    }
  }
  const unsigned char* rowAt(std::uint32_t place) const {
    return blocks_[place >> kOffsetBits].bytes.get() + (place & ((1U << kOffsetBits) - 1));
  }

  // The values of the row starting at row, as views into it, into values
  // (cleared first). Returns the address just after the row.
  static const unsigned char* decode(const unsigned char* row, std::vector<ValueView>& values);
  // The address just after the row starting at row.
  static const unsigned char* skipRow(const unsigned char* row);
  // The row as a general row.
  static Row unpack(const unsigned char* row);

 private:
  // The largest block but for one that holds a longer row: a row's offset
  // in it takes 20 bits.
  static constexpr unsigned kOffsetBits = 20;
  static constexpr std::size_t kLargestBlock = std::size_t{1} << kOffsetBits;

  // Room for a row of bytes bytes at the end of the last block.
  unsigned char* reserveRow(std::size_t bytes);
  // Ends the row written up to end in the last block, a row of values
  // values whose line is line characters long.
  void finishRow(const unsigned char* end, std::size_t values, std::size_t line);

  std::vector<Block> blocks_;
  std::size_t rows_ = 0;
  std::uint64_t values_ = 0;
  std::size_t shortest_ = 0;
  std::size_t longest_ = 0;
  std::size_t longestLine_ = 0;
};
