// The comparison of an answer's result with the reference's under an
// exercise's policies, and the one way two queries are run side by side on
// a database and compared.
#pragma once

#include <cstdint>

#include "check/compare/results.h"
#include "check/run/limits.h"
#include "check/sheet/sheet.h"
#include "model/relation.h"
#include "ops/tree_query.h"

// Whether the schemas agree: as many attributes, of the same type and
// declared length position by position, and under ColumnPolicy::NAMES the
// same names too. Table names never count.
bool schemasAgree(const Schema& answer, const Schema& reference, ColumnPolicy columns);

// Whether the rows agree under the policy: as sets, as bags or as lists.
// Rows are compared by value, kinds counting (the integer 5 is not '5').
bool rowsAgree(const Relation& answer, const Relation& reference, RowPolicy rows);

// Compares answer with reference and fills result's verdict (right,
// wrong-schema or wrong-result), its schemas, its row counts and, for a
// wrong result, its missing and excess rows or its first order difference.
// Neither relation may be an unbuilt product.
void compareResults(const Relation& answer, const Relation& reference, RowPolicy rows,
                    ColumnPolicy columns, InstanceResult& result);

// The rows part of compareResults, whatever the schemas: result's missing
// and excess rows (both empty where the rows agree but for their order) and
// under the list policy its first order difference; its verdict and counts
// are left as they are.
void compareRows(const Relation& answer, const Relation& reference, RowPolicy rows,
                 InstanceResult& result);

// What running a query beside a reference on one database gave: both gave
// a result and they agree under the policies, or they differ, or one gave
// no result (an error or a limit), which says nothing of either.
enum class Comparison { AGREE, DIFFER, NO_RESULT };

// What a comparison may hand back besides its outcome: the steps of work
// its runs took (added to), and what compareResults finds of the two
// results where both ran.
struct ComparedAlso {
  std::uint64_t* steps = nullptr;
  InstanceResult* details = nullptr;
};

// Runs query on tables under limits and compares its result with expected
// (the reference's there).
Comparison compareWith(const TreeQuery& query, const TableRegistry& tables,
                       const Relation& expected, RowPolicy rows, ColumnPolicy columns,
                       const Limits& limits, ComparedAlso also = {});

// Runs reference, then query, on tables and compares them: NO_RESULT where
// either gives none (query is not run where reference gives none).
Comparison compareOn(const TreeQuery& query, const TreeQuery& reference,
                     const TableRegistry& tables, RowPolicy rows, ColumnPolicy columns,
                     const Limits& limits, ComparedAlso also = {});
