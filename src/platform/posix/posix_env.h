// The real Env on a Unix host.
#ifndef QUELDRAN_PLATFORM_POSIX_POSIX_ENV_H_
#define QUELDRAN_PLATFORM_POSIX_POSIX_ENV_H_

#include <memory>
#include <string>

#include "platform/dos_names.h"
#include "platform/env.h"

namespace queldran {

// `workingDirectory` is where relative DOS names start ("." for the
// process's current directory; tests give a temporary directory), and
// `drives` the folders that drive letters stand for (NewHostEnv takes them
// from the QUELDRAN_DRIVE_<letter> variables).  The terminal is taken (raw
// keyboard, screen drawing) only when standard output is a terminal, and
// only on the first PresentScreen or key read.
std::unique_ptr<Env> NewPosixEnv(const std::string& workingDirectory = ".",
                                 DriveMap drives = DriveMap());

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_POSIX_POSIX_ENV_H_
