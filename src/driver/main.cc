// QUELDRAN takes no arguments: QUELDRAN.CFG in the current directory steers
// the whole run, and the exit code tells how it went.  An argument only
// ever asks for help or the version, or is refused: none starts a run.
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/host_env.h"

int main(int argc, char** argv) {
  auto env = queldran::NewHostEnv(".");
  if (argc > 1) {
    return queldran::AnswerArguments(
        *env, std::vector<std::string>(argv + 1, argv + argc));
  }
  return queldran::RunQueldran(*env);
}
