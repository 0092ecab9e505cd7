// The real Env on a Unix host.
#ifndef QUELDRAN_PLATFORM_POSIX_POSIX_ENV_H_
#define QUELDRAN_PLATFORM_POSIX_POSIX_ENV_H_

#include <memory>
#include <string>

#include "platform/env.h"

namespace queldran {

// `workingDirectory` is where relative DOS names start ("." for the
// process's current directory; tests give a temporary directory).  The
// terminal is taken (raw keyboard, screen drawing) only when standard
// output is a terminal, and only on the first PresentScreen or key read.
std::unique_ptr<Env> NewPosixEnv(const std::string& workingDirectory = ".");

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_POSIX_POSIX_ENV_H_
