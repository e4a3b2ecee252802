/*
 * Holds a value either as a number or as a string. A string is kept inline in bytes_ up to kInline
 * bytes and in its own heap block beyond that; size_ holds the length, or kIntMark for a number. A
 * Row is one heap block: a Header followed by its values, each built and destroyed by hand.
 * Comparisons, distinct values and schema lookups follow.
 */
#include "model/value.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

Value::Value(std::string_view text) : size_(0) {
  // A length that reached kIntMark would read as a number's mark, so such a text is refused.
  if (text.size() >= kIntMark) throw std::bad_alloc();
  if (text.size() > kInline) {
    char* block = new char[text.size()];
    std::memcpy(block, text.data(), text.size());
    // Only the block's address is kept in bytes_, from offset 4 on.
    std::memcpy(bytes_ + 4, &block, sizeof block);
  } else if (!text.empty()) {
    std::memcpy(bytes_, text.data(), text.size());
  }
  size_ = static_cast<std::uint32_t>(text.size());
}

Value::Value(const Value& other) : size_(other.size_) {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  // A heap string gets a block of its own. An inline string or a number is already whole in the
  // copied bytes_.
  if (size_ > kInline && size_ != kIntMark) {
    char* block = new char[size_];
    std::memcpy(block, other.heap(), size_);
    std::memcpy(bytes_ + 4, &block, sizeof block);
  }
}

Value& Value::operator=(const Value& other) {
  if (this != &other) *this = Value(other);
  return *this;
}

Row::Row(std::initializer_list<Value> values) {
  reserve(values.size());
  for (const Value& value : values) emplace_back(value);
}

Row::Row(const Row& other) {
  reserve(other.size());
  for (const Value& value : other) emplace_back(value);
}

Row& Row::operator=(const Row& other) {
  if (this != &other) *this = Row(other);
  return *this;
}

void Row::reserve(std::size_t capacity) {
  // The block only grows. Without a block the capacity counts as 0, so any positive capacity
  // allocates.
  if (capacity <= (block_ == nullptr ? 0 : block_->capacity)) return;
  if (capacity > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  // A single allocation holds the Header and then capacity values.
  auto* block = static_cast<Header*>(::operator new(sizeof(Header) + capacity * sizeof(Value)));
  block->size = 0;
  block->capacity = static_cast<std::uint32_t>(capacity);
  // Values are moved into the new block, and its size counts them. Only after that does release
  // destroy the old values and free the old block, while block_ still names it.
  if (block_ != nullptr) {
    Value* to = std::launder(reinterpret_cast<Value*>(block + 1));
    for (Value& value : *this) ::new (to + block->size++) Value(std::move(value));
  }
  release();
  block_ = block;
}

// The capacity is at least 4 and otherwise doubles: 0 becomes 4, then 8, then 16.
void Row::grow() { reserve(std::max<std::size_t>(4, 2 * size())); }

void Row::append(const Row& other) {
  reserve(size() + other.size());
  for (const Value& value : other) emplace_back(value);
}

void Row::release() noexcept {
  if (block_ == nullptr) return;
  for (Value& value : *this) value.~Value();
  ::operator delete(block_);
  block_ = nullptr;
}

bool valueEquals(const Value& a, const Value& b) {
  if (a.isString() != b.isString()) return false;
  if (a.isString()) return a.text() == b.text();
  return a.number() == b.number();
}

bool valueLess(const Value& a, const Value& b) {
  // Values of different kinds are never less either way, so they tie here.
  if (a.isString() != b.isString()) return false;
  // string_view compares through char_traits<char>, which orders bytes as
  // unsigned char: exactly the byte-wise order wanted here.
  if (a.isString()) return a.text() < b.text();
  return a.number() < b.number();
}

std::vector<Value> distinctInOrder(const std::vector<Value>& values) {
  std::vector<std::size_t> order(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Numbers before strings, then by value; equal values keep their order.
  const auto less = [&](std::size_t a, std::size_t b) {
    if (values[a].isString() != values[b].isString()) return !values[a].isString();
    return valueLess(values[a], values[b]);
  };
  std::stable_sort(order.begin(), order.end(), less);
  // first marks the earliest of each run of equal values in sorted order; the stable sort keeps
  // input order inside a run. For [3, "a", 3], only the second 3 is dropped.
  std::vector<bool> first(values.size(), false);
  for (std::size_t i = 0; i < order.size(); ++i) {
    first[order[i]] = i == 0 || !valueEquals(values[order[i - 1]], values[order[i]]);
  }
  std::vector<Value> kept;
  // The kept values come out in input order.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (first[i]) kept.push_back(values[i]);
  }
  return kept;
}

bool rowEquals(const Row& a, const Row& b) { return rowEqualsBy(a, b, valueEquals); }

bool rowLess(const Row& a, const Row& b) { return rowLessBy(a, b, valueEquals, valueLess); }

bool attributesCompatible(const Attribute& a, const Attribute& b) {
  return a.isChar() == b.isChar() && a.length() == b.length();
}

// Matches names exactly and returns the first such position, or -1 when none matches.
int findAttribute(const Schema& schema, std::string_view name) {
  for (std::size_t i = 0; i < schema.size(); ++i) {
    if (schema[i].name() == name) return static_cast<int>(i);
  }
  return -1;
}
