#include "text/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/test_env.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

class TextFileTest : public ::testing::Test {
 protected:
  TextFileTest() : env(dir.path()) {}

  // Every line of `bytes`, read as the configuration reader does: while
  // not at the end, read a line.
  std::vector<std::string> Lines(const std::string& bytes) {
    dir.Write("T.CFG", bytes);
    std::vector<std::string> lines;
    TextReader reader;
    EXPECT_EQ(OpenTextReader(env, "T.CFG", &reader), 0);
    bool atEnd = false;
    EXPECT_EQ(TextReaderAtEnd(reader, &atEnd), 0);
    while (!atEnd && lines.size() < 100) {
      Pstr<128> line;
      EXPECT_EQ(ReadTextLine(reader, &line, &atEnd), 0);
      lines.push_back(line.Str());
    }
    EXPECT_EQ(CloseTextReader(env, reader), 0);
    return lines;
  }

  TempDir dir;
  TestEnv env;
};

TEST_F(TextFileTest, LinesEndAtCrCrLfOrLfAndTheFileAtCtrlZ) {
  using V = std::vector<std::string>;
  struct Case {
    std::string bytes;
    V lines;
  };
  const std::string x128(128, 'x');
  const Case cases[] = {
      {"A\rB\r\nC\nD", {"A", "B", "C", "D"}},  // last line without an end
      {"A\r\n", {"A"}},
      {"A\r\n\r\n", {"A", ""}},
      {"\n\r", {"", ""}},
      {"", {}},
      {"\x1a" "A\r\n", {}},
      {"A\x1a" "B\r\n", {"A"}},
      {"A\r\n\x1a\r\n", {"A"}},
      {std::string(200, 'x') + "\r\nNEXT\r\n", {x128, "NEXT"}},
      // The CR is the buffer's last byte and its LF the next buffer's first.
      {std::string(511, 'x') + "\r\nB", {x128, "B"}},
      {std::string(1500, 'y') + "\nB", {std::string(128, 'y'), "B"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(c.bytes), c.lines) << c.bytes.substr(0, 20);
  }
}

TEST_F(TextFileTest, AFailedReadReportsItsNumber) {
  dir.Write("T.CFG", "A\r\nB\r\n");
  TextReader reader;
  ASSERT_EQ(OpenTextReader(env, "t.cfg", &reader), 0);
  env.FailCall(2, 162);  // the first read
  Pstr<128> line;
  bool atEnd = false;
  EXPECT_EQ(ReadTextLine(reader, &line, &atEnd), 162);
  EXPECT_EQ(CloseTextReader(env, reader), 0);
  EXPECT_EQ(OpenTextReader(env, "NONE.CFG", &reader), 2);
}

}  // namespace
}  // namespace queldran::testing
