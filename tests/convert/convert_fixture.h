// A run state with its log open, a dBase record to write field texts into,
// and the warnings the log received.
#ifndef QUELDRAN_TESTS_CONVERT_CONVERT_FIXTURE_H_
#define QUELDRAN_TESTS_CONVERT_CONVERT_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_state.h"
#include "platform/test_env.h"
#include "report/message_log.h"
#include "support/temp_dir.h"

namespace queldran::testing {

class ConvertTest : public ::testing::Test {
 protected:
  ConvertTest() : env(dir.path()), rs(env) {}

  void SetUp() override {
    rs.counters.dbfRecordNo = 7;
    OpenLog(rs.Log(), ModeLine(rs.settings));
  }
  void TearDown() override {
    if (rs.LogOpen) CloseLog(rs.Log());
  }

  // Writes `text` into the dBase record from byte `position` on.
  void Put(int position, std::string_view text) {
    std::memcpy(rs.dbfRecord.data() + position, text.data(), text.size());
  }
  void BlankRecord() { rs.dbfRecord.fill(' '); }

  // Every "Warning" line of the log, in order.  Closes the log.
  std::vector<std::string> Warnings() {
    if (rs.LogOpen) CloseLog(rs.Log());
    std::string log = dir.Read("ERROR.LOG");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
      size_t end = log.find("\r\n", start);
      if (end == std::string::npos) end = log.size();
      std::string line = log.substr(start, end - start);
      if (line.rfind("Warning", 0) == 0) lines.push_back(line);
      start = end + 2;
    }
    return lines;
  }

  TempDir dir;
  TestEnv env;
  RunState rs;
};

// A text of exactly the bytes given, NULs included.
inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_CONVERT_CONVERT_FIXTURE_H_
