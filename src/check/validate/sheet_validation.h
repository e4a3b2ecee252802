// The second step of taking a sheet, after reading it: its references run.
#pragma once

#include "check/run/limits.h"
#include "check/sheet/sheet.h"

// Checks every instance against the sheet's schema and constraints (without
// a schema, against its exercises' first instances), then runs every
// reference of sheet on every instance of its exercise, under limits.
// Raises SheetError, at the instance's line, for an instance whose tables
// differ from the schema (or from the first instance of an exercise it
// belongs to) or break a constraint; at a row's line, for a row that
// differs from its table's header (in its number of values or a value's
// kind); at the reference's line, for a reference that
// raises an ERROR on one of its instances (the "ERROR: " line, and which
// reference and instance), runs past the limits or breaks its exercise's
// own rules, and for two references that disagree on an instance under the
// exercise's policies.
void validateSheet(const Sheet& sheet, const Limits& limits = Limits{});
