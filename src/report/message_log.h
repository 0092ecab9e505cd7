// The log (ERROR.LOG by default) and the two message routines that apply
// the log-level rule.  Every run appends to the same log; each line ends
// with CR LF and is written byte for byte, checked, and on its way to the
// file before the next step.  A failed log write ends the process at once
// with its I/O error number (UncheckedIoFailure).
#ifndef QUELDRAN_REPORT_MESSAGE_LOG_H_
#define QUELDRAN_REPORT_MESSAGE_LOG_H_

#include <cstdint>
#include <string_view>

#include "text/pstr.h"

namespace queldran {

struct RunState;

// Opens the log for appending (creating it when missing), writes the run
// header to the log and to the Progress window, pauses in debug mode, and
// only then switches LogOpen on.
void OpenLog(RunState& rs);

// Closes the log and switches LogOpen off.
void CloseLog(RunState& rs);

// Shows `text` in the Errors / Status window; logs it when the log is open
// and LOGLEVEL >= level.
void StatusMessage(RunState& rs, uint8_t level, std::string_view text);

// The same with the Progress window.
void ProgressMessage(RunState& rs, uint8_t level, std::string_view text);

// Writes one line to the log, whatever LOGLEVEL is.  Only called while the
// log is open (it does nothing otherwise).  The direct log lines of the
// record operations and the end of the run use it.  When the log is
// standard output and that is the terminal showing the screen, the line is
// shown in the Progress window instead, so that it does not tear the
// layout.
void WriteLogLine(RunState& rs, std::string_view text);

// The log copy of a text that the screen shows already (a message, a fatal
// error).  Only while the log is open.  When the log is standard output and
// that is the terminal showing the screen, the copy is not written again.
void WriteLogCopy(RunState& rs, std::string_view text);

// "Running in >>> Update and Append <<< mode." for the resolved mode.
Text ModeLine(const RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_REPORT_MESSAGE_LOG_H_
