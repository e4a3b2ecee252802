/*
 * Stores rows as packed bytes in a list of blocks: a row is a variable-length count, then each
 * value's number. An integer is zigzag-folded and shifted to an even number; a text is its length
 * shifted to an odd number, followed by its bytes. PackedRowBuilder encodes a row ahead into a
 * string, which append copies, while addRow encodes ValueViews in place. decode, skipRow and
 * unpack read the row at a pointer and return where the next begins, so rows are walked in order.
 * finishRow keeps the counts of rows and values, the shortest and longest row and the longest
 * printed line.
 */
#include "model/packed_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "model/memory_gate.h"

namespace {

// Blocks grow from small, so that a small table takes little, up to the
// largest, whose unused end is no matter next to the rows before it.
constexpr std::size_t kFirstBlock = 256;

// The longest a row's count and each value's number take.
constexpr std::size_t kLongestNumber = 10;

// Writes v seven bits at a time, low bits first, with the high bit set on every byte but the last:
// 300 becomes 0xAC, then 0x02.
unsigned char* writeNumber(unsigned char* at, std::uint64_t v) {
  while (v >= 0x80) {
    *at++ = static_cast<unsigned char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  *at++ = static_cast<unsigned char>(v);
  return at;
}

void appendNumber(std::string& out, std::uint64_t v) {
  // Ten bytes hold any 64-bit number at seven bits a byte, since ten times seven is 70.
  unsigned char bytes[kLongestNumber];
  out.append(reinterpret_cast<const char*>(bytes),
             static_cast<std::size_t>(writeNumber(bytes, v) - bytes));
}

std::uint64_t readNumber(const unsigned char*& at) {
  std::uint64_t v = 0;
  int shift = 0;
  // Reads bytes until one without the high bit, undoing writeNumber, and leaves at just past the
  // number so the caller carries on from there.
  while ((*at & 0x80) != 0) {
    v |= static_cast<std::uint64_t>(*at++ & 0x7f) << shift;
    shift += 7;
  }
  v |= static_cast<std::uint64_t>(*at++) << shift;
  return v;
}

// Maps 0, -1, 1, -2 to 0, 1, 2, 3, so small numbers of either sign take few bytes.
std::uint64_t folded(std::int32_t n) {
  const std::uint32_t u = static_cast<std::uint32_t>(n);
  return (u << 1) ^ (n < 0 ? 0xffffffffu : 0u);
}

// A text of 2 GiB or more is refused with std::bad_alloc.
void requireTextFits(std::size_t length) {
  if (length >= std::size_t{1} << 31) throw std::bad_alloc();
}

// The number a value is written as: an integer's is even, a text's odd and
// followed by the text's bytes.
std::uint64_t numberOf(std::int32_t number) { return folded(number) << 1; }
// A 5-byte text is written as 11, its length shifted with the low bit set, while the integer 3
// folds to 6 and is written as 12.
std::uint64_t numberOfText(std::size_t length) {
  requireTextFits(length);
  return (static_cast<std::uint64_t>(length) << 1) | 1;
}

// The caller has already shifted off the type bit. u & 1 is the sign, and 0u - 1 flips the rest
// back: 3 gives 1 ^ 0xffffffff, which is -2.
std::int32_t unfolded(std::uint64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return static_cast<std::int32_t>((u >> 1) ^ (0u - (u & 1)));
}

}  // namespace

PackedRows::PackedRows(const PackedRows& other)
    : rows_(other.rows_),
      values_(other.values_),
      shortest_(other.shortest_),
      longest_(other.longest_),
      longestLine_(other.longestLine_) {
  // Each block is copied at its full capacity but only its used bytes are filled, so the copy can
  // keep writing into the last block's free end.
  blocks_.reserve(other.blocks_.size());
  for (const Block& block : other.blocks_) {
    Block copy{std::unique_ptr<unsigned char[]>(new unsigned char[block.capacity]), block.used,
               block.capacity};
    std::memcpy(copy.bytes.get(), block.bytes.get(), block.used);
    blocks_.push_back(std::move(copy));
  }
}

PackedRows& PackedRows::operator=(const PackedRows& other) {
  // The copy is built before anything is assigned, so a throw while copying leaves *this as it
  // was.
  if (this != &other) *this = PackedRows(other);
  return *this;
}

void PackedRowBuilder::noteValue(std::size_t printedLength) {
  // line_ is the row's printed width: each value's printed length, plus one separator before every
  // value but the first, so widths 3 and 5 give 9.
  line_ += printedLength + (values_ == 0 ? 0 : 1);
  ++values_;
}

void PackedRowBuilder::addNumber(std::int32_t number) {
  appendNumber(bytes_, numberOf(number));
  noteValue(printedLength(ValueView::ofNumber(number)));
}

void PackedRowBuilder::addText(std::string_view text) {
  const std::uint64_t head = numberOfText(text.size());
  // The gate is asked about the size the bytes will reach before the text is appended.
  passMemoryGate(bytes_.size() + text.size());
  appendNumber(bytes_, head);
  bytes_.append(text);
  noteValue(printedLength(ValueView::ofText(text)));
}

unsigned char* PackedRows::reserveRow(std::size_t bytes) {
  // A row never spans blocks: when the last block can't take bytes more, a new one doubles the
  // last up to kLargestBlock, yet is never smaller than the row. After 256 and 512, that gives
  // 1024.
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < bytes) {
    const std::size_t grown =
        blocks_.empty() ? kFirstBlock : std::min(2 * blocks_.back().capacity, kLargestBlock);
    const std::size_t capacity = std::max(grown, bytes);
    passMemoryGate(capacity);
    // Left uninitialised: the pages a block's unused end would take are
    // never touched.
    blocks_.push_back({std::unique_ptr<unsigned char[]>(new unsigned char[capacity]), 0, capacity});
  }
  Block& block = blocks_.back();
  // The caller writes the row from here; only finishRow, given the row's end, marks those bytes
  // used.
  return block.bytes.get() + block.used;
}

void PackedRows::finishRow(const unsigned char* end, std::size_t values, std::size_t line) {
  blocks_.back().used = static_cast<std::size_t>(end - blocks_.back().bytes.get());
  // The first row sets shortest_ directly, so the field's starting value never wins the min.
  shortest_ = rows_ == 0 ? values : std::min(shortest_, values);
  longest_ = std::max(longest_, values);
  longestLine_ = std::max(longestLine_, line);
  values_ += values;
  ++rows_;
}

void PackedRows::append(const PackedRowBuilder& row) {
  // kLongestNumber makes room for the count's number at any length.
  unsigned char* at = reserveRow(kLongestNumber + row.bytes_.size());
  at = writeNumber(at, row.values_);
  at = std::copy(row.bytes_.begin(), row.bytes_.end(), at);
  finishRow(at, row.values_, row.line_);
}

void PackedRows::addRow(const ValueView* values, std::size_t count) {
  // The row is written in place, once its length is known.
  std::size_t bytes = kLongestNumber;
  // The printed width counts count - 1 separators plus each value's length below; an empty row is
  // 0 wide.
  std::size_t line = count == 0 ? 0 : count - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const ValueView& value = values[i];
    // Checked before reserving, so an oversize text throws before any block is taken.
    if (value.isString) requireTextFits(value.text.size());
    bytes += kLongestNumber + (value.isString ? value.text.size() : 0);
    line += printedLength(value);
  }
  unsigned char* at = reserveRow(bytes);
  at = writeNumber(at, count);
  for (std::size_t i = 0; i < count; ++i) {
    const ValueView& value = values[i];
    if (value.isString) {
      at = writeNumber(at, numberOfText(value.text.size()));
      // An empty text skips memcpy, since its data() may be null.
      if (!value.text.empty()) std::memcpy(at, value.text.data(), value.text.size());
      at += value.text.size();
    } else {
      at = writeNumber(at, numberOf(value.number));
    }
  }
  finishRow(at, count, line);
}

bool PackedRows::placesFit() const {
  // Requires at most 2^(32 - kOffsetBits) blocks, each with no more than 2^kOffsetBits bytes used.
  if (blocks_.size() > (std::size_t{1} << (32 - kOffsetBits))) return false;
  return std::all_of(blocks_.begin(), blocks_.end(), [](const Block& block) {
    return block.used <= (std::size_t{1} << kOffsetBits);
  });
}

namespace {

// Hands each value of the row at row to view, in order, after telling count
// how many there are; returns the place after the row.
template <class Count, class View>
const unsigned char* readRow(const unsigned char* row, Count&& count, View&& view) {
  std::uint64_t n = readNumber(row);
  count(n);
  for (; n > 0; --n) {
    const std::uint64_t v = readNumber(row);
    // The low bit tells a text from an integer, as numberOfText and numberOf set it.
    if ((v & 1) != 0) {
      const std::size_t length = static_cast<std::size_t>(v >> 1);
      view(ValueView::ofText({reinterpret_cast<const char*>(row), length}));
      row += length;
    } else {
      view(ValueView::ofNumber(unfolded(v >> 1)));
    }
  }
  return row;
}

}  // namespace

// values is cleared and reused, so one vector can serve many rows; text views point into the block
// and last only as long as it does.
const unsigned char* PackedRows::decode(const unsigned char* row, std::vector<ValueView>& values) {
  values.clear();
  return readRow(
      row, [&values](std::uint64_t n) { values.reserve(static_cast<std::size_t>(n)); },
      [&values](const ValueView& value) { values.push_back(value); });
}

// Skips a row without building views: an integer needs only its number read, and a text also has
// its bytes jumped over.
const unsigned char* PackedRows::skipRow(const unsigned char* row) {
  for (std::uint64_t n = readNumber(row); n > 0; --n) {
    const std::uint64_t v = readNumber(row);
    if ((v & 1) != 0) row += static_cast<std::size_t>(v >> 1);
  }
  return row;
}

// Unlike decode, this gives a Row of values built by valueOf rather than views into the block.
Row PackedRows::unpack(const unsigned char* row) {
  Row result;
  readRow(
      row, [&result](std::uint64_t n) { result.reserve(static_cast<std::size_t>(n)); },
      [&result](const ValueView& value) { result.push_back(valueOf(value)); });
  return result;
}
