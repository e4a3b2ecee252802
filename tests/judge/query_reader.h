// Queries read back from their text into the judge's trees: the operator
// forms and conditions as raeval's language writes them, keywords in any
// case, blanks between tokens.
#pragma once

#include <optional>
#include <string_view>

#include "queries.h"

namespace judge {

// The query text reads as, or nothing where it is not one the judge's trees
// hold (a name with blanks, an unclosed form, text after the query).
std::optional<Query> readQuery(std::string_view text);

}  // namespace judge
