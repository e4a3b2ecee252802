/*
 * Delivers runs of empty lines in batches, taken from one shared string of newlines, and writes
 * FileOutput lines straight to its file, skipping every write once one has failed.
 */
#include "io/output.h"

#include <algorithm>

void LineOutput::writeEmptyLines(std::size_t count) {
  assert(line_.empty());
  // The most empty lines one delivery holds.
  constexpr std::size_t kAtOnce = std::size_t{1} << 16;
  static const std::string newlines(kAtOnce, '\n');
  while (count > 0) {
    const std::size_t now = std::min(count, kAtOnce);
    deliver(std::string_view(newlines).substr(0, now));
    count -= now;
  }
}

FileOutput::~FileOutput() {
  if (file_ != nullptr) std::fclose(file_);
}

void FileOutput::deliver(std::string_view line) {
  if (failed_) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) failed_ = true;
}

bool FileOutput::close() {
  const bool closed = std::fclose(file_) == 0;
  // Cleared so that the destructor does not close the file a second time.
  file_ = nullptr;
  return closed && !failed_;
}
