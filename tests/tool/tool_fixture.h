// queldran-tool run in-process against a board in a temporary directory,
// with the importer run the same way, and user files of made-up users.
#ifndef QUELDRAN_TESTS_TOOL_TOOL_FIXTURE_H_
#define QUELDRAN_TESTS_TOOL_TOOL_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/records.h"
#include "tables/dbf_table.h"
#include "driver/driver.h"
#include "platform/test_env.h"
#include "support/temp_dir.h"
#include "tool.h"

namespace queldran::testing {

struct ToolResult {
  int code = -1;
  std::string out;
  std::string err;
};

inline ToolResult RunToolWith(Env& env, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  ToolResult r;
  r.code = tool::RunTool(args, env, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// A table file as the tests read one back: ReadFileBytes and
// ParseDbfTable; 0 or the I/O error number, and with 0 an empty *problem
// means the table was read.
inline uint8_t ReadDbfTable(Env& env, const std::string& name,
                            DbfTable* table, std::string* problem) {
  problem->clear();
  std::string bytes;
  const uint8_t err = ReadFileBytes(env, name, &bytes);
  if (err != 0) return err;
  ParseDbfTable(bytes, table, problem);
  return 0;
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string Bytes(const UserlogRecord& r) {
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// A table file as the tool writes it: the importer's header, declaring code
// page 437 in its language driver byte (29).
inline std::string ToolImage(const std::vector<DbfRecord>& records,
                             const DbfDate& lastUpdate) {
  std::string image = DbfTableImage(records, lastUpdate);
  image[29] = '\x01';
  return image;
}

inline std::string UserFileOf(const std::vector<UserlogRecord>& users) {
  std::string all;
  for (const UserlogRecord& u : users) all += Bytes(u);
  return all;
}

// Users of random bytes, made representable: each record is random, then
// only what a table cannot carry back is put right (see the README's list),
// under realistic, distinct upper-case names, some with code page 437
// letters.  With `readable`, every text byte is a printable character and
// every date a real one, as dBase readers demand.
class UserMaker {
 public:
  explicit UserMaker(uint32_t seed, bool readable = false)
      : rng_(seed), readable_(readable) {}

  UserlogRecord Make(const std::string& name);
  // `n` users; record 0 is the sysop.
  std::vector<UserlogRecord> Board(size_t n);
  // Distinct names "FIRST LAST" in upper case.
  std::string NameNumber(size_t k) const;

 private:
  int Uniform(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng_);
  }
  uint8_t TextByte();
  std::string Text(size_t length);  // no NUL, no trailing blank
  void Date(uint8_t* d);
  std::mt19937 rng_;
  bool readable_;
};

class ToolTest : public ::testing::Test {
 protected:
  ToolTest() : env(dir.path()) {}

  ToolResult Tool(const std::vector<std::string>& args) {
    return RunToolWith(env, args);
  }

  // A board in `dir`: the user file, a pointer file and the configuration.
  void Board(const std::vector<UserlogRecord>& users,
             const std::string& config = "MODE=UPDATE\r\n") {
    dir.Write("USERLOG.BBS", UserFileOf(users));
    dir.Write("USERLOG.PTR", std::string(128, '\x05'));
    dir.Write("QUELDRAN.CFG", config);
  }

  // A board of `count` readable users (from `seed`) exported to T.DBF, and
  // that table as read back: what the interoperability and repair tests
  // send through other programs.
  void ExportReadableBoard(uint32_t seed, int count) {
    users = UserMaker(seed, /*readable=*/true).Board(count);
    Board(users);
    ToolResult r = Tool({"export", "USERLOG.BBS", "T.DBF"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string problem;
    ASSERT_EQ(ReadDbfTable(env, "T.DBF", &table, &problem), 0);
    ASSERT_EQ(problem, "");
  }

  // queldran run in-process in `dir`; its exit code.
  int Import() {
    TestEnv run(dir.path());
    return RunQueldran(run);
  }

  TempDir dir;
  TestEnv env;
  std::vector<UserlogRecord> users;  // set by ExportReadableBoard
  DbfTable table;
};

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_TOOL_TOOL_FIXTURE_H_
