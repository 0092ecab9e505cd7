// The run driver: start values, the fixed order of the run's seventeen
// steps, the record loop with its mode dispatch, and the end of the run.
#ifndef QUELDRAN_DRIVER_DRIVER_H_
#define QUELDRAN_DRIVER_DRIVER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"

namespace queldran {

struct RunState;

// Start values of the settings, the counters and the console.
void SetDefaults(RunState& rs);

// One whole run against `env`; returns the process exit code.  Never calls
// exit: fatal errors unwind to here.  The terminal is given back on every
// path.
uint8_t RunQueldran(Env& env);

// The program was given arguments: "--help" or "-h" prints the usage,
// "--version" the version, both on standard output with exit code 0;
// anything else is refused with one line on standard error and exit code
// 3.  Nothing is read, written or drawn, and no run starts.
uint8_t AnswerArguments(Env& env, const std::vector<std::string>& args);

// The steps of the run, in order, for a state already made (the tests and
// the table fuzz target run them on a state of their own).
void RunSteps(RunState& rs);

// The mode dispatch of one decoded record.
void DispatchRecord(RunState& rs);

// Opens the board's USERLOG.BBS as the mode needs it: a mode that appends
// (append, overwrite) refuses a file that ends part way through a record.
void OpenUserFile(RunState& rs);

// Builds the name index over the records the mode looks names up in: all
// of USERLOG.BBS as counted, or in overwrite mode the sysop's record alone,
// the one record the fresh file holds.
void IndexUserFile(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_DRIVER_DRIVER_H_
