// The parts of the JSON report that another of its sections writes too.
#pragma once

#include "check/compare/results.h"
#include "io/json_writer.h"

// {"input","rows","instanceRows","certified","answerResult",
// "referenceResult"}, or null for nullptr.
void counterexampleJson(JsonWriter& json, const Counterexample* c);
