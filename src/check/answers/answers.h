// Answers to a sheet's exercises, as students hand them in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The query of a student's raeval input file: its first line as raeval
// reads it (io/line_reader.h), with raeval's own reader: up to the first
// LF, after a leading UTF-8 byte-order mark, without a carriage return that
// ends it; a carriage return anywhere else stays (lines that end in CR alone
// are one line). The file's own tables are not read: each instance's tables
// are used instead.
std::string queryOfInputFile(std::string_view inputFileText);

// The exercise id an input file answers, by its file name: the name less a
// final ".txt", and less any folders before it.
std::string exerciseOfFileName(std::string_view fileName);

struct Answer {
  std::string exercise;
  std::string query;
  // Where the answer stands: its file, and the line of its query there (of
  // its header where it has no query line).
  std::string path;
  std::size_t line = 0;
  // What is wrong with the answer as its file holds it, as "PATH:LINE:
  // message"; empty when nothing is. An answer with a fault is not run.
  std::string fault;
};

// Where an answer stands, "PATH:LINE" (its header's line where it has no
// query line).
std::string placeOf(const Answer& answer);

// What an answers file holds: its answers in file order, and a note for
// each line that belongs to no answer, as "PATH:LINE: message".
struct AnswersFile {
  std::vector<Answer> answers;
  std::vector<std::string> notes;
};

// Reads an answers file: "#" comment lines and empty lines anywhere outside
// an answer, then for each exercise a line "=== ID" (blanks after the id
// dropped) and below it one line, the query; a query stands on one line. A
// line ends at LF, CRLF or CR alone. A fault touches only the answer it
// belongs to, which keeps it: a header without its space ("===Q2") is the
// answer to Q2 with a fault; a header whose next line is another header, or
// the end, has no query line; a further line that is neither empty, nor a
// comment, nor a header belongs to the answer above it (the query was
// wrapped, or a header is misspelt). A line before the first answer that is
// none of these, and a header without an id, are notes. Raises nothing.
AnswersFile readAnswers(std::string_view text, const std::string& path);
