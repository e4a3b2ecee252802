// The run's output where reading or memory fails part way, and the
// deliveries the echo's empty lines take.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "io/driver.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "io/table_loader.h"
#include "model/table.h"
#include "platform/memory_limit.h"

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A file that gives its first readable bytes of text and then fails.
struct FailingSource {
  std::string text;
  std::size_t readable;
  std::size_t at = 0;
};

ssize_t readSome(void* cookie, char* buffer, std::size_t size) {
  auto* source = static_cast<FailingSource*>(cookie);
  if (source->at >= source->readable) return -1;
  const std::size_t n = std::min(size, source->readable - source->at);
  std::memcpy(buffer, source->text.data() + source->at, n);
  source->at += n;
  return static_cast<ssize_t>(n);
}

// The output of a run on a file whose reading fails after readable bytes.
std::string runFailingAfter(const std::string& text, std::size_t readable, bool& withinMemory) {
  FailingSource source{text, readable};
  std::FILE* file = fopencookie(&source, "r", {readSome, nullptr, nullptr, nullptr});
  EXPECT_NE(file, nullptr);
  LineReader lines(file);
  StringOutput out;
  withinMemory = evaluateInputWithinMemory(lines, out);
  EXPECT_TRUE(lines.failed());
  std::fclose(file);
  return out.text();
}

TEST(DriverLimitsTest, AReadErrorAfterTheFirstPieceEndsTheEchoWithAnErrorLine) {
  std::string text = "PROJECT(T, a)\n\nT(a int)\n";
  while (text.size() < 3 * kPiece) text += "1234567\n";
  for (const std::size_t readable : {kPiece, 2 * kPiece + 3}) {
    bool withinMemory = false;
    const std::string output = runFailingAfter(text, readable, withinMemory);
    // The lines that stand whole in what was read, then the error.
    const std::string echoed = text.substr(0, text.rfind('\n', readable - 1) + 1);
    EXPECT_EQ(output, echoed + "ERROR: Cannot read input file\n") << readable;
    EXPECT_TRUE(withinMemory);
  }
}

// The input written to a file and read back in pieces, as raeval reads it.
std::string runFromFile(const std::string& text, bool& withinMemory) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  std::rewind(file);
  LineReader lines(file);
  StringOutput out;
  withinMemory = evaluateInputWithinMemory(lines, out);
  std::fclose(file);
  return out.text();
}

std::string manyRows(const std::string& query, std::size_t rows) {
  std::string text = query + "\n\nT(a int)\n";
  for (std::size_t i = 0; i < rows; ++i) text += std::to_string(i) + "\n";
  return text;
}

TEST(DriverLimitsTest, EveryLargeAllocationIsRefusedWithinTheLimit) {
  struct Case {
    const char* name;
    std::string input;
    std::uint64_t limit;
    bool loaded;  // memory runs out once the whole input is loaded
  };
  const std::vector<Case> cases = {
      {"the line reader's buffer", "T\n" + std::string(48 * kMiB, 'x') + "\nT(a int)\n", 32 * kMiB,
       false},
      {"the query", std::string(24 * kMiB, ' ') + "T\n\nT(a int)\n", 32 * kMiB, false},
      {"the packed rows' blocks", manyRows("T", 4000000), 24 * kMiB, false},
      {"sorting", manyRows("PROJECT(T, a)", 1000000), 28 * kMiB, true},
      {"a set operation", manyRows("UNION(T, T)", 1000000), 22 * kMiB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool withinMemory = true;
    const std::string whole = runFromFile(c.input, withinMemory);
    ASSERT_TRUE(withinMemory);
    ASSERT_EQ(whole.find("ERROR"), std::string::npos);
    const SimulatedMemoryLimit limit(c.limit);
    const std::string output = runFromFile(c.input, withinMemory);
    EXPECT_FALSE(withinMemory);
    const std::string error = "ERROR: Out of memory\n";
    ASSERT_TRUE(output.ends_with(error));
    const std::string echo = output.substr(0, output.size() - error.size());
    // The input ends with a newline: all of it echoed, and the empty line
    // before the result.
    const std::string loaded = c.input + "\n";
    EXPECT_TRUE(loaded.starts_with(echo));
    EXPECT_EQ(echo == loaded, c.loaded) << echo.size();
  }
}

// Counts the deliveries of an output collected in memory.
class CountingOutput : public StringOutput {
 public:
  std::size_t deliveries = 0;

 protected:
  void deliver(std::string_view line) override {
    ++deliveries;
    StringOutput::deliver(line);
  }
};

TEST(DriverLimitsTest, TheEmptyLinesBeforeALineGoOutTogether) {
  const std::size_t empty = 3 * kPiece + 5;
  const std::string tables = "A(x int)\n1\n" + std::string(empty, '\n') + "B(y int)\n2\n";
  LineReader lines(tables);
  CountingOutput out;
  TableRegistry registry;
  loadTables(lines, out, registry);
  EXPECT_EQ(out.text(), tables);
  // Four lines echoed, and the empty ones 65,536 at most to a delivery.
  const std::size_t atOnce = std::size_t{1} << 16;
  EXPECT_EQ(out.deliveries, 4 + (empty + atOnce - 1) / atOnce);
}

}  // namespace
