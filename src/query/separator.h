// The step after an operand or an argument, which every form and every
// condition takes.
#pragma once

#include "query/trace.h"
#include "text/char_stream.h"
#include "text/chars.h"
#include "text/reading_steps.h"

// Consumes the character after an operand or an argument, after any blanks,
// without examining it: "," or ")" in well-formed text, but anything is
// taken, and recorded in trace as a delimiter unless it is a blank. The end
// of the text is no error. c is left on the last character read.
inline void separatorStep(CharStream& text, char& c, QueryTrace* trace) {
  if (nextNonBlank(text, c) && !isBlank(c)) recordDelimiter(trace, c, text.column());
}
