/*
 * Turns hand-in text into answers. readAnswers walks the lines once and pairs each "===" header
 * with the single line below it as its query. A stray line becomes a note before the first answer,
 * or the first fault of the answer above it. The small helpers take a query from a raeval input
 * file, take an exercise id from a file name, and format an answer's place.
 */
#include "check/answers/answers.h"

#include "check/sheet/lines.h"
#include "io/line_reader.h"
#include "text/byte_order_mark.h"

namespace {

constexpr std::string_view kHeader = "===";

// The one "PATH:LINE: message" form shared by every note and every fault.
std::string placed(const std::string& path, std::size_t line, const std::string& message) {
  return path + ":" + std::to_string(line) + ": " + message;
}

}  // namespace

std::string queryOfInputFile(std::string_view inputFileText) {
  // raeval's own reader: its first line is the query, whatever it holds.
  LineReader lines(inputFileText);
  return std::string(lines.readLine());
}

std::string exerciseOfFileName(std::string_view fileName) {
  // Both separators count, so "dir\Q2.txt" and "dir/Q2.txt" both give "Q2".
  const std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  if (fileName.ends_with(".txt")) fileName.remove_suffix(4);
  return std::string(fileName);
}

std::string placeOf(const Answer& answer) {
  return answer.path + ":" + std::to_string(answer.line);
}

AnswersFile readAnswers(std::string_view text, const std::string& path) {
  AnswersFile file;
  const std::vector<TextLine> lines = splitLines(withoutByteOrderMark(text));
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const TextLine& line = lines[at];
    if (line.text.empty() || line.text.starts_with("#")) continue;
    if (!line.text.starts_with(kHeader)) {
      if (file.answers.empty()) {
        file.notes.push_back(
            placed(path, line.number, "expected \"=== ID\" or a \"#\" comment, not checked"));
      } else if (Answer& above = file.answers.back(); above.fault.empty()) {
        above.fault = placed(
            path, line.number,
            "a second line in the answer to " + above.exercise + ": a query stands on one line");
      }
      continue;
    }
    const bool spaced = line.text.starts_with("=== ");
    Answer answer;
    // Blanks after the id are no part of it: an editor may leave them.
    std::string_view id = line.text.substr(kHeader.size() + (spaced ? 1 : 0));
    // When the id is all blanks, npos + 1 wraps to 0 and the id becomes empty, so "=== Q2 " gives
    // "Q2" but "===  " gives "".
    id = id.substr(0, id.find_last_not_of(" \t") + 1);
    answer.exercise = std::string(id);
    answer.path = path;
    // At the last line of the text there is no next line, so hasQuery is false.
    const bool hasQuery = at + 1 < lines.size() && !lines[at + 1].text.starts_with(kHeader);
    answer.line = line.number;
    if (hasQuery) {
      ++at;
      answer.query = std::string(lines[at].text);
      answer.line = lines[at].number;
    }
    // The query line consumed above is dropped along with the id-less header.
    if (answer.exercise.empty()) {
      file.notes.push_back(
          placed(path, line.number, "\"=== \" without an exercise id, not checked"));
      continue;
    }
    // The id was taken right after "===", so "===Q2" still yields exercise Q2, kept with this
    // fault.
    if (!spaced) {
      answer.fault =
          placed(path, line.number, "\"===" + answer.exercise + "\" needs a space after \"===\"");
    } else if (!hasQuery) {
      answer.fault =
          placed(path, line.number, "exercise " + answer.exercise + " has no query line");
    }
    file.answers.push_back(std::move(answer));
  }
  return file;
}
