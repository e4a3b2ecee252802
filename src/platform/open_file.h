// A file opened with std::fopen, closed however the scope that holds it
// ends.
#pragma once

#include <cstdio>

struct OpenFile {
  // Takes opened (nullptr where the open failed: nothing to close).
  explicit OpenFile(std::FILE* opened) : file(opened) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (file != nullptr) std::fclose(file);
  }
  std::FILE* file;
};
