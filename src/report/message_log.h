// The log (ERROR.LOG by default) and the two message routines that apply
// the log-level rule.  Every run appends to the same log; each line ends
// with CR LF and is written byte for byte, checked, and on its way to the
// file before the next step, or, for the lines of a dBase record, before
// the next change of USERLOG.BBS (see HoldLogLine).  A failed log write
// ends the process at once with its I/O error number (UncheckedIoFailure).
#ifndef QUELDRAN_REPORT_MESSAGE_LOG_H_
#define QUELDRAN_REPORT_MESSAGE_LOG_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "platform/env.h"
#include "text/pstr.h"

namespace queldran {

// What the log's calls work on: the console its messages are shown on, and
// the log file with its state and its two settings.  The run state holds
// them.
struct MessageLog {
  Console console;
  FileHandle& file;      // kNoFile when closed
  bool& open;            // on once the run header is written
  bool& toStdout;        // ERROR_LOG is empty: the log is standard output
  const Pstr<40>& name;  // ERROR_LOG
  const uint8_t& level;  // LOGLEVEL
  // Where the lines of a record wait for FlushLog (see HoldLogLine);
  // nullptr: every line is written at once.
  std::string* held;
};

// Opens the log for appending (creating it when missing), writes the run
// header (ending in `modeLine`, see ModeLine) to the log and to the
// Progress window, pauses in debug mode, and only then switches `open` on.
void OpenLog(const MessageLog& log, std::string_view modeLine);

// Closes the log and switches `open` off.
void CloseLog(const MessageLog& log);

// Shows `text` in the Errors / Status window; logs it when the log is open
// and LOGLEVEL >= level.
void StatusMessage(const MessageLog& log, uint8_t level, std::string_view text);

// The same with the Progress window.
void ProgressMessage(const MessageLog& log, uint8_t level,
                     std::string_view text);

// Writes one line to the log, whatever LOGLEVEL is.  Only called while the
// log is open (it does nothing otherwise).  The direct log lines of the
// record operations and the end of the run use it.  When the log is
// standard output and that is the terminal showing the screen, the line is
// shown in the Progress window instead, so that it does not tear the
// layout.
void WriteLogLine(const MessageLog& log, std::string_view text);

// The lines of one dBase record (its warnings and its result line) may
// wait and go to the file together, in one write, with the lines held
// before them: HoldLogLine and StatusMessageHeld are WriteLogLine and
// StatusMessage for those lines.  Whatever is held is written before any
// other line, by FlushLog, and by CloseLog; the record operations flush it
// before they change USERLOG.BBS, so every line is in the file before the
// next change of the user file, as it is without holding.  Lines are held
// only in a log file with a place to hold them, and never in debug mode,
// whose pauses let the operator read the log.
void HoldLogLine(const MessageLog& log, std::string_view text);
void StatusMessageHeld(const MessageLog& log, uint8_t level,
                       std::string_view text);
// Writes the held lines, if any, in one write.
void FlushLog(const MessageLog& log);

// The log copy of a text that the screen shows already (a message, a fatal
// error).  Only while the log is open.  When the log is standard output and
// that is the terminal showing the screen, the copy is not written again.
void WriteLogCopy(const MessageLog& log, std::string_view text);

}  // namespace queldran

#endif  // QUELDRAN_REPORT_MESSAGE_LOG_H_
