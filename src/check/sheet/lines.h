// The lines of a text the checker reads (a sheet, an answers file, a
// report's block): the one place where such a text is cut into lines.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct TextLine {
  std::string_view text;  // without its line end
  std::size_t number;     // from 1
};

// The lines of text. A line ends at LF, CRLF or CR alone (a file written
// with any of them reads the same); a final line end ends the last line and
// begins none; a byte-order mark stays (the readers drop it first,
// text/byte_order_mark.h).
std::vector<TextLine> splitLines(std::string_view text);
