/*
 * Builds relations that either borrow a stored table's packed rows or own an operator's rows on
 * the heap; rows_ points at the rows read in both cases. The free functions below read only
 * through rows().
 */
#include "model/relation.h"

#include <algorithm>

Relation::Relation(const Table& stored)
    : name_(stored.name), schema_(stored.schema), rows_(&stored.rows()) {}

// owned_ is declared before rows_, so it is set first and rows_ can take its address; a move
// carries the unique_ptr, so that address stays valid.
Relation::Relation(Table&& owned)
    : name_(std::move(owned.name)),
      schema_(std::move(owned.schema)),
      owned_(std::make_unique<PackedRows>(std::move(owned).takeRows())),
      rows_(owned_.get()) {}

Rows generalRows(const Relation& relation) { return unpackRows(relation.rows()); }

void viewsOfParts(const Row* const* parts, std::size_t count, std::vector<ValueView>& views) {
  views.clear();
  for (std::size_t i = 0; i < count; ++i) {
    for (const Value& value : *parts[i]) views.push_back(viewOf(value));
  }
}

std::size_t longestLine(const Relation& relation) { return relation.rows().longestLine(); }

std::size_t widestRow(const Relation& relation) { return relation.rows().longestRow(); }
