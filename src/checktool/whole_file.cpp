#include "checktool/whole_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "checktool/check_error.h"
#include "platform/memory_limit.h"
#include "platform/open_file.h"

namespace {

// The first room a file of unknown size is given, and how much more is
// read before the text grows again.
constexpr std::size_t kPiece = std::size_t{1} << 16;

}  // namespace

std::string readWholeFile(const std::string& path) {
  const OpenFile in{std::fopen(path.c_str(), "rb")};
  if (in.file == nullptr) throw CheckError("cannot read " + path);
  // One string of the file's size where that is known: a sheet's instances
  // may be large, and no second copy is made. One byte more, so that the
  // end is seen without growing.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  std::string content;
  std::size_t room = error ? kPiece : static_cast<std::size_t>(size) + 1;
  std::size_t length = 0;
  for (;;) {
    requireMemory(room);
    content.resize(room);
    length += std::fread(content.data() + length, 1, room - length, in.file);
    if (std::ferror(in.file) != 0) throw CheckError("cannot read " + path);
    if (length < room) break;
    room = room + std::max(room, kPiece);
  }
  content.resize(length);
  return content;
}

void writeWholeFile(const std::string& path, const std::string& text) {
  bool whole = false;
  {
    const OpenFile out{std::fopen(path.c_str(), "wb")};
    if (out.file == nullptr) throw CheckError("cannot write " + path);
    whole = std::fwrite(text.data(), 1, text.size(), out.file) == text.size() &&
            std::fflush(out.file) == 0 && std::ferror(out.file) == 0;
  }
  if (!whole) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw CheckError("cannot write " + path);
  }
}
