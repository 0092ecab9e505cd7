// QUELDRAN takes no arguments: QUELDRAN.CFG in the current directory steers
// the whole run, and the exit code tells how it went.
#include "driver/driver.h"
#include "platform/host_env.h"

int main() {
  auto env = queldran::NewHostEnv(".");
  return queldran::RunQueldran(*env);
}
