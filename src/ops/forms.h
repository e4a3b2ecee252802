// The query forms: the one table from keyword to form that the evaluator is
// handed, each form reading its arguments and calling its operator.
#pragma once

#include <array>

#include "query/evaluator.h"
#include "query/keywords.h"

// The forms, one of each operator, in the order of kOperatorKeywords, in
// which their keywords are tried.
extern const std::array<OperatorForm, kOperatorKeywords.size()> kOperatorForms;
