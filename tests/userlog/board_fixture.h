// A user file made of named records, and a run state opened over it.
#ifndef QUELDRAN_TESTS_USERLOG_BOARD_FIXTURE_H_
#define QUELDRAN_TESTS_USERLOG_BOARD_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/fatal_end.h"
#include "driver/run_state.h"
#include "platform/test_env.h"
#include "text/run_end.h"
#include "support/temp_dir.h"

namespace queldran::testing {

// One 512-byte record: the name, a NUL, then `fill` bytes.
inline std::string NamedRecord(const std::string& name, char fill = 'x') {
  std::string r(512, fill);
  r.replace(0, name.size(), name);
  if (name.size() < 512) r[name.size()] = '\0';
  return r;
}

inline std::string UserFile(const std::vector<std::string>& names) {
  std::string all;
  for (const auto& n : names) all += NamedRecord(n);
  return all;
}

class BoardTest : public ::testing::Test {
 protected:
  BoardTest() : env(dir.path()), rs(std::make_unique<RunState>(env)) {}

  // Settings as the configuration would leave them for `mode`.
  void SetMode(bool update, bool append, bool overwrite = false) {
    rs->settings.modeUpdate = update;
    rs->settings.modeAppend = append;
    rs->settings.modeOverwrite = overwrite;
  }

  // Runs `step` as the top of a run would and answers the exit code it
  // ended with (-1 when it returned).
  template <typename F>
  int ExitOf(F step) {
    return ExitOf(*rs, step);
  }
  template <typename F>
  int ExitOf(RunState& run, F step) {
    try {
      RunReported(run, step);
    } catch (const RunEnd& end) {
      return end.exitCode;
    }
    return -1;
  }

  TempDir dir;
  TestEnv env;
  std::unique_ptr<RunState> rs;
};

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_USERLOG_BOARD_FIXTURE_H_
