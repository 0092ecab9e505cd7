// A run state over a test directory that holds USERLOG.DBF, and the way a
// step of the run ended.
#ifndef QUELDRAN_TESTS_DBF_DBF_TEST_FIXTURE_H_
#define QUELDRAN_TESTS_DBF_DBF_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/screen.h"
#include "dbf/dbf_file.h"
#include "driver/fatal_end.h"
#include "driver/run_state.h"
#include "platform/test_env.h"
#include "report/message_log.h"
#include "text/run_end.h"
#include "support/dbf_fixture.h"
#include "support/temp_dir.h"
#include "userlog/userlog_file.h"

namespace queldran::testing {

struct Outcome {
  int exitCode = -1;         // -1: the step returned
  std::string runtimeError;  // set by an unchecked I/O failure
};

class DbfTest : public ::testing::Test {
 protected:
  DbfTest()
      : env(dir.path()), state(std::make_unique<RunState>(env)), rs(*state) {}
  ~DbfTest() override {
    if (rs.dbfFile != kNoFile) env.CloseFile(rs.dbfFile);
    if (rs.errorLog != kNoFile) env.CloseFile(rs.errorLog);
  }

  std::string DbfPath() const { return dir.File("USERLOG.DBF"); }

  void StartLog(uint8_t level) {
    rs.settings.logLevel = level;
    OpenLog(rs.Log(), ModeLine(rs.settings));
  }

  template <typename F>
  Outcome Run(F step) {
    try {
      RunReported(rs, step);
    } catch (const RunEnd& end) {
      return {end.exitCode, end.runtimeError};
    }
    return {};
  }

  // CountUsers on the run's own files and counters, as the run calls it.
  void CountBothFiles() {
    CountUsers(rs.Dbf(), rs.Log(), HostFileName(rs.settings.tbbsPath, "USERLOG.BBS").View(),
               rs.settings.modeOverwrite, rs.counters.bbsUserCount);
  }

  // CountUsers, then ValidateDbf, as the run does them.
  Outcome CountAndValidate() {
    return Run([&] {
      CountBothFiles();
      ValidateDbf(rs.Dbf(), rs.Log());
    });
  }

  std::string Log() {
    if (rs.LogOpen) CloseLog(rs.Log());
    return dir.Read("ERROR.LOG");
  }
  // What the windows showed (batch runs stream them to standard error,
  // each line once it is ended).
  std::string Shown() {
    FlushScreen(rs.Con());
    return env.Stderr();
  }

  TempDir dir;
  TestEnv env;
  // The run state holds a whole name index: far too big to sit inside the
  // test object, where UBSan can no longer follow the test's own bases.
  std::unique_ptr<RunState> state;
  RunState& rs;
};

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_DBF_DBF_TEST_FIXTURE_H_
