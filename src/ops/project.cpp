#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/evaluation_budget.h"
#include "model/memory_gate.h"
#include "model/query_error.h"
#include "ops/operators.h"

namespace {

// Projected rows whose values agree in kind column by column are ordered by
// rowLess exactly as their keys are by bytes. A key writes each projected
// value in an order-preserving form: an int as 4 big-endian bytes with the
// sign bit flipped; a string as its bytes, a 0 byte written as 0 255 and the
// end marked by 0 0, except in the last column, where it needs no end mark.
// Keys compare as byte strings, the shorter first where one is a prefix of
// the other, and equal keys are equal rows.
//
// Sorting small entries touches far less memory than sorting rows: an entry
// is 12 bytes, the first 8 bytes of its row's key and the row's place in the
// source. Entries whose 8 bytes agree form a run, whose rows are then told
// apart by their next 8 key bytes and their projected values, unless every
// key has the same length of at most 8 bytes: then the 8 bytes are the key.
// The kept rows are read once more, in their final order, and built or
// written as each run is ordered.
struct KeyEntry {
  std::uint32_t high;  // key bytes 0 to 3, big-endian, zero-padded
  std::uint32_t low;   // key bytes 4 to 7 likewise
  std::uint32_t row;   // the source row's place (PackedRows::rowAt, or a chosen row's number)

  bool samePrefix(const KeyEntry& other) const { return high == other.high && low == other.low; }
  bool prefixLess(const KeyEntry& other) const {
    return high != other.high ? high < other.high : low < other.low;
  }
};
static_assert(sizeof(KeyEntry) == 12);

constexpr std::size_t kPrefix = 8;

// The entries grow with the rows: their growth passes the memory gate.
using KeyEntries = std::vector<KeyEntry, GatedAllocator<KeyEntry>>;

// 8 bytes of a projected row's key from byte skip on, zero-padded, and the
// key's length, where it is at most skip + 8; a longer key's length is given
// as skip + 9.
class KeyHead {
 public:
  explicit KeyHead(const std::vector<ValueView>& projected, std::size_t skip = 0) : skip_(skip) {
    const std::size_t last = projected.size() - 1;
    for (std::size_t i = 0; i < projected.size() && length_ <= skip_ + kPrefix; ++i) {
      const ValueView& value = projected[i];
      if (!value.isString) {
        const std::uint32_t u = static_cast<std::uint32_t>(value.number) ^ 0x80000000u;
        for (int shift = 24; shift >= 0; shift -= 8) put(static_cast<unsigned char>(u >> shift));
        continue;
      }
      for (const char c : value.text) {
        if (length_ > skip_ + kPrefix) break;
        put(static_cast<unsigned char>(c));
        if (c == '\0' && i != last) put(0xff);
      }
      if (i != last) {
        put(0);
        put(0);
      }
    }
  }

  KeyEntry entry(std::uint32_t row) const {
    return {loadBigEndian(bytes_), loadBigEndian(bytes_ + 4), row};
  }
  std::size_t length() const { return length_; }
  // The 8 bytes as one number, which orders as they do.
  std::uint64_t bytes() const {
    return std::uint64_t{loadBigEndian(bytes_)} << 32 | loadBigEndian(bytes_ + 4);
  }

 private:
  static std::uint32_t loadBigEndian(const unsigned char* bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | bytes[i];
    return v;
  }
  void put(unsigned char byte) {
    if (length_ >= skip_ && length_ < skip_ + kPrefix) bytes_[length_ - skip_] = byte;
    if (length_ <= skip_ + kPrefix) ++length_;
  }

  std::size_t skip_;
  unsigned char bytes_[kPrefix] = {};
  std::size_t length_ = 0;
};

// The order of two projected rows of width values each, whose values agree
// in kind column by column, as their keys order: -1, 0, 1.
int compareProjected(const ValueView* a, const ValueView* b, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    if (a[i].isString) {
      // Strings compare as unsigned bytes, as the keys are ordered.
      const int order = a[i].text.compare(b[i].text);
      if (order != 0) return order < 0 ? -1 : 1;
    } else if (a[i].number != b[i].number) {
      return a[i].number < b[i].number ? -1 : 1;
    }
  }
  return 0;
}

// Byte depth (0 to 7) of an entry's 8 key bytes.
unsigned prefixByte(const KeyEntry& entry, unsigned depth) {
  const std::uint32_t half = depth < 4 ? entry.high : entry.low;
  return (half >> (24 - 8 * (depth % 4))) & 0xffu;
}

// Runs this short are sorted by comparison.
constexpr std::size_t kShortRun = 48;

// Moves each entry of [begin, end) into the bucket of its byte depth, the
// buckets in the order of their bytes, count[b] entries in bucket b.
void formBuckets(KeyEntry* begin, const std::uint32_t (&count)[256], unsigned depth) {
  std::uint32_t next[256];  // where the next entry of each bucket goes
  std::uint32_t at = 0;
  for (unsigned b = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
  }
  std::uint32_t bucketEnd = 0;
  for (unsigned b = 0; b < 256; ++b) {
    bucketEnd += count[b];
    while (next[b] < bucketEnd) {
      KeyEntry moving = begin[next[b]];
      for (unsigned d = prefixByte(moving, depth); d != b; d = prefixByte(moving, depth)) {
        std::swap(moving, begin[next[d]++]);
      }
      begin[next[b]++] = moving;
    }
  }
}

// Sorts [begin, end), at most 2^32 entries, by the entries' 8 key bytes,
// which agree before byte depth: a byte at a time, each byte's buckets formed
// in place.
void sortByPrefix(KeyEntry* begin, KeyEntry* end, unsigned depth) {
  for (;;) {
    const auto n = static_cast<std::size_t>(end - begin);
    if (n <= kShortRun) {
      std::sort(begin, end, [](const KeyEntry& a, const KeyEntry& b) { return a.prefixLess(b); });
      return;
    }
    if (depth == kPrefix) return;
    std::uint32_t count[256] = {};
    for (const KeyEntry* e = begin; e != end; ++e) ++count[prefixByte(*e, depth)];
    if (count[prefixByte(*begin, depth)] == n) {
      ++depth;  // one bucket holds them all
      continue;
    }
    formBuckets(begin, count, depth);
    for (unsigned b = 0; b < 256; ++b) {
      if (count[b] > 1) sortByPrefix(begin, begin + count[b], depth + 1);
      begin += count[b];
    }
    return;
  }
}

// Asks for the memory at address to be brought near, for a read to come.
void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// The values of a row at the positions, into projected (cleared first).
// Raises "Row too short at project" for a row without a value at one of them.
void projectValues(const std::vector<ValueView>& values, const std::vector<std::size_t>& positions,
                   std::vector<ValueView>& projected) {
  projected.clear();
  for (const std::size_t position : positions) {
    if (position >= values.size()) throw QueryError(msg::kProjectShortRow);
    projected.push_back(values[position]);
  }
}

// The rows PROJECT reads, each with a 32-bit place where placesFit(): a
// relation's packed rows, or the rows chosen from a product, which are read
// where they are, never built. A source hands out a row's values at the
// positions projected, which stay valid as long as the source, and raises
// "Row too short at project" for a row without a value at one of them.
class PackedSource {
 public:
  PackedSource(const Relation& relation, const std::vector<std::size_t>& positions)
      : rows_(relation.rows()), positions_(positions) {}

  std::size_t size() const { return rows_.size(); }
  bool placesFit() const { return rows_.placesFit(); }
  // Calls visit(place, projected) for each row, in order.
  template <class Visit>
  void forEachProjected(std::vector<ValueView>& projected, Visit&& visit) {
    rows_.forEachPlaced(views_, [&](std::uint32_t place, const std::vector<ValueView>& values) {
      projectValues(values, positions_, projected);
      visit(place, projected);
    });
  }
  // Calls visit(values) for each row, in order, with all its values.
  template <class Visit>
  void forEachRow(std::vector<ValueView>& views, Visit&& visit) const {
    rows_.forEachDecoded(views, [&visit](const unsigned char*,
                                         const std::vector<ValueView>& values) { visit(values); });
  }
  // The projected values of the row at place, into projected.
  void projectAt(std::uint32_t place, std::vector<ValueView>& projected) {
    PackedRows::decode(rows_.rowAt(place), views_);
    projectValues(views_, positions_, projected);
  }
  // Readies the row at place for projectAt.
  void prefetchRow(std::uint32_t place) const { prefetch(rows_.rowAt(place)); }

 private:
  const PackedRows& rows_;
  const std::vector<std::size_t>& positions_;
  std::vector<ValueView> views_;
};

// A chosen row's projected values are read from the factors' rows that hold
// them alone.
class ChosenSource {
 public:
  ChosenSource(const Product& product, const std::vector<std::size_t>& positions)
      : chosen_(*product.chosen()),
        factors_(product.factorRows()),
        parts_(product.factors().size()) {
    for (std::size_t column : positions) {
      std::size_t factor = 0;
      while (factor + 1 < product.factors().size() &&
             column >= product.factors()[factor].schema().size()) {
        column -= product.factors()[factor].schema().size();
        ++factor;
      }
      columns_.push_back({factor, column});
    }
  }

  std::uint64_t size() const { return chosen_.rows; }
  bool placesFit() const { return chosen_.rows <= UINT32_MAX; }
  template <class Visit>
  void forEachProjected(std::vector<ValueView>& projected, Visit&& visit) {
    for (std::uint64_t row = 0; row < chosen_.rows; ++row) {
      projectAt(row, projected);
      visit(static_cast<std::uint32_t>(row), projected);
    }
  }
  template <class Visit>
  void forEachRow(std::vector<ValueView>& views, Visit&& visit) {
    for (std::uint64_t row = 0; row < chosen_.rows; ++row) {
      chosen_.partsOf(row, factors_, parts_);
      viewsOfParts(parts_.data(), parts_.size(), views);
      visit(views);
    }
  }
  void projectAt(std::uint64_t row, std::vector<ValueView>& projected) const {
    const std::uint32_t* numbers = chosen_.numbers.data() + row * factors_.size();
    projected.clear();
    for (const FactorColumn& at : columns_) {
      const Row& part = factors_[at.factor][numbers[at.factor]];
      if (at.column >= part.size()) throw QueryError(msg::kProjectShortRow);
      projected.push_back(viewOf(part[at.column]));
    }
  }
  void prefetchRow(std::uint32_t place) const {
    prefetch(chosen_.numbers.data() + std::size_t{place} * factors_.size());
  }

 private:
  // A projected position as a factor and a column of its rows.
  struct FactorColumn {
    std::size_t factor;
    std::size_t column;
  };

  const ChosenRows& chosen_;
  const std::vector<Rows>& factors_;
  std::vector<const Row*> parts_;
  std::vector<FactorColumn> columns_;
};

// Runs of up to this many entries have their rows' projected values read once
// each and held while the run is sorted; a longer run is sorted beforehand,
// its rows read again at each comparison, holding none.
constexpr std::size_t kRowsHeld = 16384;

// How many entries ahead of the one read the rows are prefetched.
constexpr std::size_t kAhead = 16;

// The end of the run of entries whose first 8 key bytes agree with those of
// entries[first].
std::size_t runEnd(const KeyEntries& entries, std::size_t first) {
  std::size_t last = first + 1;
  while (last < entries.size() && entries[last].samePrefix(entries[first])) ++last;
  return last;
}

// The sorted entries of the projected rows, read back in order, one of each
// distinct row handed on.
template <class Source>
class KeptRows {
 public:
  KeptRows(Source& source, std::size_t width, KeyEntries& entries, bool alike)
      : source_(source), width_(width), entries_(entries), alike_(alike) {}

  // Sorts each run longer than any held by the rows' projected values and
  // makes room for the longest held, so that handing the rows on takes no
  // memory that grows with them.
  void prepare() {
    const std::size_t width = width_;
    std::size_t longest = 1;
    for (std::size_t first = 0; first < entries_.size();) {
      const std::size_t last = runEnd(entries_, first);
      const std::size_t n = last - first;
      if (n > kRowsHeld && !alike_) {
        const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(first);
        std::sort(begin, begin + static_cast<std::ptrdiff_t>(n),
                  [this, width](const KeyEntry& a, const KeyEntry& b) {
                    project(a, first_);
                    project(b, second_);
                    return compareProjected(first_.data(), second_.data(), width) < 0;
                  });
      } else if (!alike_) {
        longest = std::max(longest, n);
      }
      first = last;
    }
    held_.reserve(longest * width);
    order_.reserve(longest);
    first_.reserve(width);
    second_.reserve(width);
  }

  // Calls keep(values, width) for one row of each distinct key, in order.
  template <class Keep>
  void forEachKept(Keep&& keep) {
    const std::size_t width = width_;
    for (std::size_t first = 0; first < entries_.size();) {
      const std::size_t last = runEnd(entries_, first);
      const std::size_t n = last - first;
      if (alike_ || n == 1) {
        // Equal 8 bytes are equal rows.
        read(first, first_);
        keep(first_.data(), width);
      } else if (n > kRowsHeld) {
        // Sorted by prepare(); of each stretch of equal rows the first is kept.
        for (std::size_t i = first; i < last; ++i) {
          read(i, first_);
          if (i > first && compareProjected(second_.data(), first_.data(), width) == 0) continue;
          keep(first_.data(), width);
          first_.swap(second_);  // the row kept last, in second_
        }
      } else {
        // Ordered by their next 8 key bytes, then by their projected values.
        held_.clear();
        order_.clear();
        for (std::size_t i = first; i < last; ++i) {
          read(i, first_);
          held_.insert(held_.end(), first_.begin(), first_.end());
          order_.push_back(
              {KeyHead(first_, kPrefix).bytes(), static_cast<std::uint32_t>(i - first)});
        }
        const ValueView* rows = held_.data();
        const auto compare = [rows, width](const HeldRow& a, const HeldRow& b) {
          if (a.next != b.next) return a.next < b.next ? -1 : 1;
          return compareProjected(rows + a.index * width, rows + b.index * width, width);
        };
        std::sort(order_.begin(), order_.end(),
                  [&compare](const HeldRow& a, const HeldRow& b) { return compare(a, b) < 0; });
        for (std::size_t k = 0; k < n; ++k) {
          if (k > 0 && compare(order_[k - 1], order_[k]) == 0) continue;
          keep(rows + order_[k].index * width, width);
        }
      }
      first = last;
    }
  }

 private:
  // The projected values of an entry's row, into projected.
  void project(const KeyEntry& entry, std::vector<ValueView>& projected) {
    source_.projectAt(entry.row, projected);
  }
  // Likewise for entries_[i], with the row kAhead entries on readied.
  void read(std::size_t i, std::vector<ValueView>& projected) {
    if (i + kAhead < entries_.size()) source_.prefetchRow(entries_[i + kAhead].row);
    project(entries_[i], projected);
  }

  Source& source_;
  std::size_t width_;  // of a projected row
  KeyEntries& entries_;
  bool alike_;
  std::vector<ValueView> first_;
  std::vector<ValueView> second_;
  // A held row of a run: its key bytes 8 to 15 and its place in held_.
  struct HeldRow {
    std::uint64_t next;
    std::uint32_t index;
  };

  std::vector<ValueView> held_;  // a run's projected rows, one after the other
  std::vector<HeldRow> order_;
};

// The entries of the source's rows sorted by their first 8 key bytes, when
// the projected values agree in kind column by column and every row's place
// fits in an entry; otherwise empty and false. alike tells whether every key
// has the same length of at most 8 bytes.
template <class Source>
bool sortedKeys(Source& source, KeyEntries& entries, bool& alike) {
  if (!source.placesFit()) return false;
  std::vector<char> isString;  // one flag per projected column
  std::vector<ValueView> projected;
  bool agree = true;
  std::size_t keyLength = 0;  // of every key so far, while they are alike
  alike = true;
  entries.reserve(source.size());
  source.forEachProjected(projected, [&](std::uint32_t row, const std::vector<ValueView>& values) {
    if (!agree) return;
    if (isString.empty()) {
      for (const ValueView& value : values) isString.push_back(static_cast<char>(value.isString));
    } else {
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].isString != static_cast<bool>(isString[i])) agree = false;
      }
      if (!agree) return;
    }
    const KeyHead head(values);
    if (entries.empty()) keyLength = head.length();
    alike = alike && head.length() == keyLength && head.length() <= kPrefix;
    entries.push_back(head.entry(row));
  });
  if (!agree) {
    entries = KeyEntries();
    return false;
  }
  assert(entries.size() <= UINT32_MAX);
  // Rows often come in order already: a join's rows come in the order of its
  // tables' rows, which are often stored by their first column.
  if (!std::is_sorted(entries.begin(), entries.end(),
                      [](const KeyEntry& a, const KeyEntry& b) { return a.prefixLess(b); })) {
    sortByPrefix(entries.data(), entries.data() + entries.size(), 0);
  }
  return true;
}

// The general path: every row projected and built, then sorted and freed of
// duplicates.
template <class Source>
void projectEachRow(Source& source, const std::vector<std::size_t>& positions, Table& result) {
  Rows projected;
  projected.reserve(source.size());
  std::vector<ValueView> views;
  source.forEachRow(views, [&](const std::vector<ValueView>& values) {
    Row row;
    row.reserve(positions.size());
    for (const std::size_t position : positions) {
      if (position >= values.size()) throw QueryError(msg::kProjectShortRow);
      row.push_back(valueOf(values[position]));
    }
    spendBudget(row.size());
    projected.push_back(std::move(row));
  });
  sortRows(projected);
  removeAdjacentDuplicateRows(projected);
  for (const Row& row : projected) result.addRow(row);
}

// The positions of the attributes named in schema. Raises "Scheme Mismatch at
// project" for a name not found.
std::vector<std::size_t> positionsOf(const Schema& schema, const std::vector<std::string>& names) {
  std::vector<std::size_t> positions;
  positions.reserve(names.size());
  for (const std::string& attribute : names) {
    const int position = findAttribute(schema, attribute);
    if (position < 0) throw QueryError(msg::kProjectMismatch);
    positions.push_back(static_cast<std::size_t>(position));
  }
  return positions;
}

// PROJECT of the positions over source, of the given name and schema, with
// the rows sorted by their keys where they can be.
template <class Source>
Table projectFrom(Source& source, const std::string& name, const Schema& schema,
                  const std::vector<std::size_t>& positions, std::size_t longestLine,
                  RowWriter* writer) {
  assert(!positions.empty());
  Table result(name);
  result.schema.reserve(positions.size());
  for (const std::size_t position : positions) result.addAttribute(schema[position]);
  KeyEntries entries;
  bool alike = false;
  if (!sortedKeys(source, entries, alike)) {
    projectEachRow(source, positions, result);
    return result;
  }
  KeptRows<Source> kept(source, positions.size(), entries, alike);
  kept.prepare();
  if (writer != nullptr) {
    // Nothing can fail from here on: the rows go out as they are read.
    writer->begin(result.name, result.schema, longestLine);
    kept.forEachKept(
        [writer](const ValueView* values, std::size_t count) { writer->row(values, count); });
    writer->end();
    return result;
  }
  kept.forEachKept(
      [&result](const ValueView* values, std::size_t count) { result.addRow(values, count); });
  return result;
}

}  // namespace

Table tableProject(const Relation& source, const std::vector<std::string>& names,
                   RowWriter* writer) {
  const std::vector<std::size_t> positions = positionsOf(source.schema(), names);
  PackedSource rows(source, positions);
  return projectFrom(rows, source.name(), source.schema(), positions, longestLine(source), writer);
}

Table tableProject(const Product& chosen, const std::vector<std::string>& names,
                   RowWriter* writer) {
  const std::vector<std::size_t> positions = positionsOf(chosen.schema(), names);
  ChosenSource rows(chosen, positions);
  return projectFrom(rows, chosen.name(), chosen.schema(), positions, longestLine(chosen), writer);
}
