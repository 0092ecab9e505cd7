// The real Env of the host the program was built for: each backend folder
// (posix/, windows/) defines it.
#ifndef QUELDRAN_PLATFORM_HOST_ENV_H_
#define QUELDRAN_PLATFORM_HOST_ENV_H_

#include <memory>
#include <string>

#include "platform/env.h"

namespace queldran {

// Relative DOS names start in `workingDirectory` ("." for the process's
// current directory).  On a host without drives the drive letters stand
// for the folders that the QUELDRAN_DRIVE_<letter> variables name.
std::unique_ptr<Env> NewHostEnv(const std::string& workingDirectory = ".");

// Standard input and output carry bytes as they are: a table piped
// through a program must not gain a carriage return before each line feed
// where the host's C library translates text streams.
void UseBinaryStandardStreams();

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_HOST_ENV_H_
