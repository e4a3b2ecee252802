// A place in the query line (query_tree.h's TextSpan) as the hints give it:
// the text there, and its columns in words.
#pragma once

#include <string>
#include <string_view>

#include "query/query_tree.h"

// The text of query at span (columns from 1, after a byte-order mark);
// empty where span has no place or lies past the query.
std::string spanText(std::string_view query, TextSpan span);

// The columns of span as the hints say them: "columns 10-40", "column 7".
std::string columnsText(TextSpan span);
