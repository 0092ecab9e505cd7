// The texts of the Windows zip (scripts/windows-docs.sh): what a sysop
// opens in Notepad must read there.  The README is the Windows one, and the
// manual pages keep their tables.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/dbf_layout.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

std::vector<std::string> CrlfLines(const std::string& text, const char* name) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string::npos) << name << " ends without a line end";
    if (end == std::string::npos) break;
    std::string line = text.substr(start, end - start);
    EXPECT_TRUE(!line.empty() && line.back() == '\r')
        << name << " line " << lines.size() + 1 << " has no CR";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The exit codes a text lists as lines "  N  what", N a number.
std::set<int> ListedExitCodes(const std::vector<std::string>& lines) {
  std::set<int> codes;
  for (const std::string& line : lines) {
    if (line.size() < 5 || line.compare(0, 2, "  ") != 0) continue;
    size_t digits = 2;
    while (digits < line.size() && isdigit(static_cast<unsigned char>(line[digits]))) {
      ++digits;
    }
    if (digits == 2 || line.compare(digits, 2, "  ") != 0) continue;
    codes.insert(std::stoi(line.substr(2, digits - 2)));
  }
  return codes;
}

class WindowsDocsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunIn(".", "command -v tbl && command -v nroff && command -v col") != 0) {
      GTEST_SKIP() << "groff (tbl, nroff) or col is not installed: not checked";
    }
    std::string output;
    ASSERT_EQ(RunIn(dir_.path(),
                    std::string("bash '") + QUELDRAN_SOURCE_DIR +
                        "/scripts/windows-docs.sh' zip 2>&1",
                    &output),
              0)
        << output;
    // tbl and nroff say so when a table does not fit the page.
    EXPECT_EQ(output, "");
  }
  TempDir dir_;
};

TEST_F(WindowsDocsTest, ReadmeIsWrittenForWindows) {
  const std::string text = dir_.Read("zip/README.txt");
  const std::vector<std::string> lines = CrlfLines(text, "README.txt");
  for (const char* unix : {"bash ", "scripts/", "cmake", "```", "./"}) {
    EXPECT_EQ(text.find(unix), std::string::npos) << unix;
  }
  for (const char* windows : {"queldran.exe", "queldran-tool restore", "sample\\",
                              "C:\\", "errorlevel", "queldran.txt"}) {
    EXPECT_NE(text.find(windows), std::string::npos) << windows;
  }
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 78u) << line;
    for (unsigned char c : line) EXPECT_LT(c, 0x80) << line;
  }
  // The same exit codes as the program's own usage.
  std::string help;
  ASSERT_EQ(RunIn(dir_.path(), std::string("'") + QUELDRAN_BINARY + "' --help", &help), 0);
  std::vector<std::string> helpLines;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) helpLines.push_back(line);
  EXPECT_EQ(ListedExitCodes(lines), ListedExitCodes(helpLines));
  EXPECT_FALSE(ListedExitCodes(lines).empty());
}

TEST_F(WindowsDocsTest, ManualsKeepTheFieldGuideAsATable) {
  const std::vector<std::string> tool =
      CrlfLines(dir_.Read("zip/queldran-tool.txt"), "queldran-tool.txt");
  CrlfLines(dir_.Read("zip/queldran.txt"), "queldran.txt");
  // Each field starts a row of its own, its type beside it; run together
  // as one paragraph, the rows would share lines.
  size_t found = 0;
  for (const DbfField& field : DbfFields()) {
    const std::string name(field.name);
    bool row = false;
    for (const std::string& line : tool) {
      const size_t at = line.find_first_not_of(' ');
      if (at == std::string::npos || line.compare(at, name.size(), name) != 0) continue;
      const size_t after = at + name.size();
      if (after < line.size() && line[after] == ' ' &&
          line.find_first_not_of(' ', after) != std::string::npos &&
          line[line.find_first_not_of(' ', after)] == field.type) {
        row = true;
        break;
      }
    }
    EXPECT_TRUE(row) << name << " starts no row of the field guide";
    found += row;
  }
  EXPECT_EQ(found, DbfFields().size());
}

}  // namespace
}  // namespace queldran::testing
