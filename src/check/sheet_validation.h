// The second step of taking a sheet, after reading it: its references run.
#pragma once

#include "check/limits.h"
#include "check/sheet.h"

// Runs every reference of sheet on every instance of its exercise, under
// limits. Raises SheetError, at the reference's line, for a reference that
// raises an ERROR on one of its instances (the "ERROR: " line, and which
// reference and instance), runs past the limits or breaks its exercise's
// own rules, and for two references that disagree on an instance under the
// exercise's policies.
void validateSheet(const Sheet& sheet, const Limits& limits = Limits{});
