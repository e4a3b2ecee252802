/*
 * Shortens long texts for display, counting characters as jsonCharacterBytes splits them rather
 * than bytes, so a cut never splits a UTF-8 sequence. shownLine keeps up to kLineShown characters
 * and counts the rest. caretLines maps a byte column to a character index through the start offset
 * of each character. It then shows a window of kLineShown / 2 characters on each side, with a
 * caret line aligned under that character.
 */
#include "check/report/shown_text.h"

#include <algorithm>

#include "io/json_writer.h"

namespace {

// The byte at which each character of text starts.
std::vector<std::size_t> characterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); at += jsonCharacterBytes(text, at))
    starts.push_back(at);
  return starts;
}

std::string moreCharacters(std::size_t count) {
  return " ... (" + std::to_string(count) + " more characters)";
}

}  // namespace

std::string shownLine(std::string_view line) {
  std::size_t at = 0;
  std::size_t characters = 0;
  // For example, a line of 300 characters stops after 240; the next loop counts the 60 left,
  // giving " ... (60 more characters)".
  for (; at < line.size() && characters < kLineShown; ++characters)
    at += jsonCharacterBytes(line, at);
  if (at == line.size()) return std::string(line);
  std::size_t more = 0;
  for (std::size_t rest = at; rest < line.size(); ++more) rest += jsonCharacterBytes(line, rest);
  return std::string(line.substr(0, at)) + moreCharacters(more);
}

std::vector<std::string> caretLines(std::string_view label, std::string_view query,
                                    std::size_t column) {
  const std::vector<std::size_t> starts = characterStarts(query);
  const std::size_t count = starts.size();
  // The character that holds byte column - 1; count past the end.
  const std::size_t byte = column > 0 ? column - 1 : 0;
  // upper_bound counts the starts at or before byte, and minus one gives the character holding it.
  // For query "ab" and column 2, byte is 1, starts are {0,1}, and caret is 2-1=1 ('b'). For column
  // 3, byte 2 is past the end, so caret is count (2). Column 0 is treated as 1.
  const std::size_t caret =
      static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), byte) -
                               starts.begin()) -
      (byte < query.size() ? 1 : 0);
  const std::size_t keep = kLineShown / 2;
  const std::size_t first = caret > keep ? caret - keep : 0;
  const std::size_t last = std::min(count, caret + keep);
  const auto byteOf = [&](std::size_t character) {
    return character < count ? starts[character] : query.size();
  };
  const std::string head =
      first > 0 ? "... (" + std::to_string(first) + " characters) " : std::string();
  std::string line = std::string(label) + head +
                     std::string(query.substr(byteOf(first), byteOf(last) - byteOf(first)));
  if (last < count) line += moreCharacters(count - last);
  // The blanks count one per character before the caret, so the ^ lines up where each shown
  // character takes one column.
  return {line, std::string(label.size() + head.size() + (caret - first), ' ') + "^"};
}
