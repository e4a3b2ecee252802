#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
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
// Sorting small entries touches far less memory than merging rows: an entry
// is 12 bytes, the first 8 bytes of its row's key and the row's place in the
// source. Where entries agree in those 8 bytes, their keys are made again
// from the rows and compared whole, a run of such entries at a time, unless
// every key has the same length of at most 8 bytes: then the 8 bytes are the
// key. The kept rows are then built, or written, in their final order.
struct KeyEntry {
  std::uint32_t high;  // key bytes 0 to 3, big-endian, zero-padded
  std::uint32_t low;   // key bytes 4 to 7 likewise
  std::uint32_t row;   // the source row's place (PackedRows::rowAt)

  bool samePrefix(const KeyEntry& other) const { return high == other.high && low == other.low; }
  bool prefixLess(const KeyEntry& other) const {
    return high != other.high ? high < other.high : low < other.low;
  }
};
static_assert(sizeof(KeyEntry) == 12);

constexpr std::size_t kPrefix = 8;

// The entries grow with the rows: their growth passes the memory gate.
using KeyEntries = std::vector<KeyEntry, GatedAllocator<KeyEntry>>;

std::uint32_t loadBigEndian(const unsigned char* bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | bytes[i];
  return v;
}

void appendKey(const std::vector<ValueView>& row, const std::vector<std::size_t>& positions,
               std::string& keys) {
  const std::size_t last = positions.size() - 1;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const ValueView& value = row[positions[i]];
    if (!value.isString) {
      const std::uint32_t u = static_cast<std::uint32_t>(value.number) ^ 0x80000000u;
      const char bytes[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                             static_cast<char>(u >> 8), static_cast<char>(u)};
      keys.append(bytes, 4);
      continue;
    }
    std::string_view text = value.text;
    if (i == last) {
      keys.append(text);
      continue;
    }
    for (std::size_t zero = text.find('\0'); zero != std::string_view::npos;
         zero = text.find('\0')) {
      keys.append(text.substr(0, zero));
      keys.append("\0\xff", 2);
      text.remove_prefix(zero + 1);
    }
    keys.append(text);
    keys.append("\0\0", 2);
  }
}

// The rows PROJECT reads, each with a 32-bit place where placesFit(): a
// relation's packed rows, or the rows chosen from a product, which are read
// where they are, never built.
class PackedSource {
 public:
  explicit PackedSource(const Relation& relation) : rows_(relation.rows()) {}

  std::size_t size() const { return rows_.size(); }
  bool placesFit() const { return rows_.placesFit(); }
  // Calls visit(place, values) for each row, in order.
  template <class Visit>
  void forEachPlaced(std::vector<ValueView>& views, Visit&& visit) const {
    rows_.forEachPlaced(views, visit);
  }
  // Calls visit(values) for each row, in order.
  template <class Visit>
  void forEachRow(std::vector<ValueView>& views, Visit&& visit) const {
    rows_.forEachDecoded(views, [&visit](const unsigned char*,
                                         const std::vector<ValueView>& values) { visit(values); });
  }
  // The values of the row at place, into views.
  void rowAt(std::uint32_t place, std::vector<ValueView>& views) const {
    PackedRows::decode(rows_.rowAt(place), views);
  }

 private:
  const PackedRows& rows_;
};

class ChosenSource {
 public:
  explicit ChosenSource(const Product& product)
      : chosen_(*product.chosen()),
        factors_(product.factorRows()),
        parts_(product.factors().size()) {}

  std::uint64_t size() const { return chosen_.rows; }
  bool placesFit() const { return chosen_.rows <= UINT32_MAX; }
  template <class Visit>
  void forEachPlaced(std::vector<ValueView>& views, Visit&& visit) {
    for (std::uint64_t row = 0; row < chosen_.rows; ++row) {
      viewsOf(row, views);
      visit(static_cast<std::uint32_t>(row), views);
    }
  }
  template <class Visit>
  void forEachRow(std::vector<ValueView>& views, Visit&& visit) {
    for (std::uint64_t row = 0; row < chosen_.rows; ++row) {
      viewsOf(row, views);
      visit(views);
    }
  }
  void rowAt(std::uint32_t place, std::vector<ValueView>& views) { viewsOf(place, views); }

 private:
  void viewsOf(std::uint64_t row, std::vector<ValueView>& views) {
    chosen_.partsOf(row, factors_, parts_);
    viewsOfParts(parts_.data(), parts_.size(), views);
  }

  const ChosenRows& chosen_;
  const std::vector<Rows>& factors_;
  std::vector<const Row*> parts_;
};

// Makes the whole keys of the source's rows.
template <class Source>
class KeyMaker {
 public:
  KeyMaker(Source& source, const std::vector<std::size_t>& positions)
      : source_(source), positions_(positions) {}

  // The key of an entry's row, into key (cleared first).
  void make(const KeyEntry& entry, std::string& key) {
    source_.rowAt(entry.row, views_);
    key.clear();
    appendKey(views_, positions_, key);
  }

  // The whole keys' order of two entries: -1, 0, 1.
  int compare(const KeyEntry& a, const KeyEntry& b) {
    make(a, first_);
    make(b, second_);
    // Strings compare as unsigned bytes, as the keys are ordered.
    const int order = first_.compare(second_);
    return order < 0 ? -1 : (order == 0 ? 0 : 1);
  }

 private:
  Source& source_;
  const std::vector<std::size_t>& positions_;
  std::vector<ValueView> views_;
  std::string first_;
  std::string second_;
};

// Runs of up to this many entries have their keys made once each and held
// while the run is sorted; a longer run makes them again at each comparison,
// holding none.
constexpr std::size_t kKeysHeld = 16384;

// Sorts the run [first, last) of entries whose first 8 key bytes agree by
// their whole keys and appends one entry of each distinct key to kept.
template <class Source>
class RunSorter {
 public:
  RunSorter(Source& source, const std::vector<std::size_t>& positions) : keys_(source, positions) {}

  // Returns the new end of the kept entries; kept <= first.
  std::size_t keepDistinct(KeyEntries& entries, std::size_t first, std::size_t last,
                           std::size_t kept) {
    const std::size_t n = last - first;
    if (n > kKeysHeld) {
      const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(first);
      std::sort(begin, begin + static_cast<std::ptrdiff_t>(n),
                [this](const KeyEntry& a, const KeyEntry& b) { return keys_.compare(a, b) < 0; });
      for (std::size_t i = first; i < last; ++i) {
        if (i > first && keys_.compare(entries[kept - 1], entries[i]) == 0) continue;
        entries[kept++] = entries[i];
      }
      return kept;
    }
    if (held_.size() < n) held_.resize(n);
    run_.assign(entries.begin() + static_cast<std::ptrdiff_t>(first),
                entries.begin() + static_cast<std::ptrdiff_t>(last));
    order_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      keys_.make(run_[i], held_[i]);
      order_.push_back(i);
    }
    std::sort(order_.begin(), order_.end(),
              [this](std::size_t a, std::size_t b) { return held_[a] < held_[b]; });
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0 && held_[order_[i]] == held_[order_[i - 1]]) continue;
      entries[kept++] = run_[order_[i]];
    }
    return kept;
  }

 private:
  KeyMaker<Source> keys_;
  std::vector<std::string> held_;
  std::vector<KeyEntry> run_;
  std::vector<std::size_t> order_;
};

// The entries of the projected rows, sorted, one of each distinct key kept,
// when the projected values agree in kind column by column and every row's
// place fits in an entry; otherwise empty and false. Raises "Row too short
// at project" for a row without a value at a requested position.
template <class Source>
bool sortedKeys(Source& source, const std::vector<std::size_t>& positions, KeyEntries& entries) {
  assert(!positions.empty());
  std::vector<char> isString;  // one flag per projected column
  std::vector<ValueView> views;
  std::string key;
  bool agree = source.placesFit();
  std::size_t keyLength = 0;  // of every key so far, while they are alike
  bool alike = true;          // every key has keyLength bytes, at most 8
  if (agree) entries.reserve(source.size());
  source.forEachPlaced(views, [&](std::uint32_t row, const std::vector<ValueView>& values) {
    for (const std::size_t position : positions) {
      if (position >= values.size()) throw QueryError(msg::kProjectShortRow);
    }
    if (!agree) return;
    if (isString.empty()) {
      for (const std::size_t position : positions)
        isString.push_back(static_cast<char>(values[position].isString));
    } else {
      for (std::size_t i = 0; i < positions.size(); ++i) {
        if (values[positions[i]].isString != static_cast<bool>(isString[i])) agree = false;
      }
      if (!agree) return;
    }
    key.clear();
    appendKey(values, positions, key);
    if (entries.empty()) keyLength = key.size();
    alike = alike && key.size() == keyLength && key.size() <= kPrefix;
    unsigned char head[kPrefix] = {};
    std::copy_n(key.begin(), std::min(key.size(), kPrefix), head);
    entries.push_back({loadBigEndian(head), loadBigEndian(head + 4), row});
  });
  if (!agree) {
    entries = KeyEntries();
    return false;
  }

  std::sort(entries.begin(), entries.end(),
            [](const KeyEntry& a, const KeyEntry& b) { return a.prefixLess(b); });
  // Of each run of equal keys one stays: they are equal rows.
  RunSorter<Source> runs(source, positions);
  std::size_t kept = 0;
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t last = first + 1;
    while (last < entries.size() && entries[last].samePrefix(entries[first])) ++last;
    if (alike || last - first == 1) {
      entries[kept++] = entries[first];
    } else {
      kept = runs.keepDistinct(entries, first, last, kept);
    }
    first = last;
  }
  entries.resize(kept);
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

// PROJECT over source, of the given name and schema, with the rows sorted
// by their keys where they can be.
template <class Source>
Table projectFrom(Source& source, const std::string& name, const Schema& schema,
                  const std::vector<std::string>& names, std::size_t longestLine,
                  RowWriter* writer) {
  std::vector<std::size_t> positions;
  positions.reserve(names.size());
  for (const std::string& attribute : names) {
    const int position = findAttribute(schema, attribute);
    if (position < 0) throw QueryError(msg::kProjectMismatch);
    positions.push_back(static_cast<std::size_t>(position));
  }

  Table result(name);
  result.schema.reserve(positions.size());
  for (const std::size_t position : positions) result.addAttribute(schema[position]);
  KeyEntries entries;
  if (!sortedKeys(source, positions, entries)) {
    projectEachRow(source, positions, result);
    return result;
  }

  std::vector<ValueView> views;
  std::vector<ValueView> projected;
  projected.reserve(positions.size());
  // The projected values of an entry's row, into projected.
  const auto project = [&](const KeyEntry& entry) {
    source.rowAt(entry.row, views);
    projected.clear();
    for (const std::size_t position : positions) projected.push_back(views[position]);
  };
  if (writer != nullptr) {
    // Nothing can fail from here on: the rows go out as they are read.
    writer->begin(result.name, result.schema, longestLine);
    for (const KeyEntry& entry : entries) {
      project(entry);
      writer->row(projected.data(), projected.size());
    }
    writer->end();
    return result;
  }
  for (const KeyEntry& entry : entries) {
    project(entry);
    result.addRow(projected.data(), projected.size());
  }
  return result;
}

}  // namespace

Table tableProject(const Relation& source, const std::vector<std::string>& names,
                   RowWriter* writer) {
  PackedSource rows(source);
  return projectFrom(rows, source.name(), source.schema(), names, longestLine(source), writer);
}

Table tableProject(const Product& chosen, const std::vector<std::string>& names,
                   RowWriter* writer) {
  ChosenSource rows(chosen);
  return projectFrom(rows, chosen.name(), chosen.schema(), names, longestLine(chosen), writer);
}
