// The parts of the JSON report that another of its sections writes too.
#pragma once

#include <string_view>

#include "check/compare/results.h"
#include "io/json_writer.h"

// {"input","rows","instanceRows","certified","answerResult",
// "referenceResult","heading","answerHeading","referenceHeading"} of a
// counterexample to the answer query, or null for nullptr.
void counterexampleJson(JsonWriter& json, const Counterexample* c, std::string_view query);
