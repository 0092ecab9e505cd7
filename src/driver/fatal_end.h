// The end of a run that a fatal error stopped.  The steps only make the
// error and unwind (FatalError); here, at the top and once, it is reported
// (the screen, the log, the batch lines, the debug pause and an abort that
// comes during it), the open files are closed and the console is put back.
#ifndef QUELDRAN_DRIVER_FATAL_END_H_
#define QUELDRAN_DRIVER_FATAL_END_H_

#include <functional>
#include <string>

#include "config/config_file.h"
#include "console/screen.h"
#include "platform/env.h"
#include "report/fatal.h"
#include "report/message_log.h"

namespace queldran {

struct RunState;

// Reports `fatal`, closes the run's files (the board's lock last) and puts
// the console back; the exit code the run ends with.  An abort at the
// report's debug pause takes the error's place: its report follows, and its
// exit code is the run's.  A log line that cannot be written ends the
// process as an unchecked failure (RunEnd) with nothing closed.
uint8_t EndFatally(RunState& rs, const FatalEnd& fatal);

// The report alone, as EndFatally makes it: `fatal` on the console and,
// when it is open, in the log, an abort at its pause reported in its place.
// `aborting` is the flag log.console reads.  Returns the error reported
// last, whose exit code the run ends with.  Closes nothing: for a caller
// that shows what a run would show (the tool, on a refused configuration).
FatalEnd ReportFatalEnd(const MessageLog& log, bool& aborting,
                        const RunSettings& settings, const FatalEnd& fatal);

// The screen contents stay for the sysop to read; the console is left
// plain for the shell behind it, as every run's end leaves it.
void ResetConsole(const Console& con);

// Runs `steps` the way the top of a run does: a fatal error they end with
// is ended (EndFatally), the scratch files of an unfinished overwrite are
// taken away, and the run ends as a RunEnd with the error's exit code.  An
// unchecked failure passes through as it came, once its scratch files are
// gone.
void RunReported(RunState& rs, const std::function<void()>& steps);

// The line that tells a sysop where the host files of before a run are
// and how to put them back, once a run that changed them ended early.
Text WayBackLine(std::string_view tbbsPath);

// When a failure may come from a drive letter that names no folder on this
// host: the line that says how to map the first such drive among the
// configured names (the log, the host path, the dBase file: the order in
// which a missing folder fails the run, since the board's lock passes a
// missing one on to the check of the host files), e.g.
// "Drive C: names no folder: set QUELDRAN_DRIVE_C=dir".
// Empty when every drive letter there is mapped, or the host has drives.
std::string DriveHint(Env& env, const RunSettings& settings);

}  // namespace queldran

#endif  // QUELDRAN_DRIVER_FATAL_END_H_
