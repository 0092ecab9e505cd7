// Arbitrary bytes as QUELDRAN.CFG: the whole reading of the configuration
// file and the opening of the log it names: in batch, where the first
// debug pause ends the run, and on the screen with Enter at every pause.
// A run may end only through RunEnd, with every file closed again; one
// that goes on must hold exactly one mode, a log level of 1 to 5 and
// names the host can take.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "config/config_file.h"
#include "console/screen.h"
#include "driver/driver.h"
#include "driver/fatal_end.h"
#include "driver/run_state.h"
#include "platform/mem_env.h"
#include "platform/test_env.h"
#include "report/message_log.h"
#include "text/run_end.h"

namespace queldran::fuzz {
namespace {

void Expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_config: %s\n", what);
  std::abort();
}

void CheckSettings(const RunSettings& s) {
  const int modes = (s.modeOverwrite ? 1 : 0) +
                    (s.modeUpdate || s.modeAppend ? 1 : 0);
  Expect(modes == 1, "not exactly one mode after the configuration");
  Expect(!(s.modeOverwrite && (s.modeUpdate || s.modeAppend)),
         "overwrite together with another mode");
  Expect(s.logLevel >= 1 && s.logLevel <= 5, "log level outside 1..5");
}

void ReadOnce(std::string_view config, bool terminal) {
  MemEnv files;
  TestEnv env(files);
  env.AbortOnTerminalBreach();
  env.SetTerminal(terminal);
  env.AnswerEveryPause(terminal);
  files.PutFile("QUELDRAN.CFG", config);
  // On the stack: the run state holds the name index, over a megabyte, and
  // a heap block that size made and freed for every input costs more in
  // page faults than the run itself.  The stack's pages stay mapped.
  RunState rs(env);
  try {
    RunReported(rs, [&] {
      SetDefaults(rs);
      DrawScreen(rs.Con());
      ReadConfigFile(rs.Config());
      CheckSettings(rs.settings);
      Expect(env.NameFitsHost(rs.settings.errorLogName.View()) &&
                 env.NameFitsHost(rs.settings.dbfName.View()) &&
                 env.NameFitsHost(rs.settings.tbbsPath.View()),
             "a name the host cannot take after the configuration");
      OpenLog(rs.Log(), ModeLine(rs.settings));
      CloseLog(rs.Log());
    });
  } catch (const RunEnd&) {
    // The one way a run may end early.
  }
  Expect(files.OpenCount() == 0, "a file left open");
}

}  // namespace
}  // namespace queldran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view config(reinterpret_cast<const char*>(data), size);
  queldran::fuzz::ReadOnce(config, false);
  queldran::fuzz::ReadOnce(config, true);
  return 0;
}
