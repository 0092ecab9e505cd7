// What ERROR.LOG tells about the last run of queldran: when it started
// (the date and time of its header) and how it ended (its closing line
// with the time, the abort lines with the message, or nothing at all when
// it was killed or a log write failed).
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_RUN_LOG_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_RUN_LOG_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock_reading.h"
#include "platform/env.h"

namespace queldran::tool {

struct LoggedRun {
  enum class End {
    kFinished,    // "**** program finished normally, at ... ****"
    kAborted,     // "program aborted with error:" and the message
    kUnrecorded,  // neither: the log stops inside the run
  };
  ClockReading start;
  End end = End::kUnrecorded;
  ClockReading finished;     // kFinished: the header's date with the
                             // closing time (the next day when earlier)
  std::string abortMessage;  // kAborted: the message as logged (cp437)
  // A line after the header and the configuration's warnings (and before
  // the end lines): the run got past its backups, which nothing logs, to
  // the counts or the record loop.
  bool loggedAfterHeader = false;
};

// True when the run ended with an error that only the checks before its
// backups give (a host file or the table missing, a host file that is a
// link, a user file without the sysop's record): such a run erased and
// wrote nothing, so the backups on the board are an earlier run's.
bool EndedBeforeItsBackups(const LoggedRun& run);

// The last run in the log's bytes; nothing when the log holds no run
// header.
std::optional<LoggedRun> LastLoggedRun(std::string_view log);

// The same, found as the log's bytes come in pieces of any size: a log
// keeps every run a board ever had, and only the last run's state and one
// line are held.
class LastLoggedRunScan {
 public:
  // The next bytes of the log, in order.
  void Add(std::string_view bytes);
  // After the last bytes.
  std::optional<LoggedRun> Finish();

 private:
  void Line(std::string_view line);

  std::string partial_;  // the bytes of a line whose end has not come
  std::optional<LoggedRun> run_;
  bool afterRule_ = false;     // the line before was a rule
  int skip_ = 0;               // header lines still to pass over
  bool ended_ = false;         // the run's end lines were seen
  bool wantsMessage_ = false;  // the next line is the abort message
};

// "Friday December 1, 1995, 10:00:00 a.m." as a clock reading.
std::optional<ClockReading> ParseLogDateTime(std::string_view line);

// "1995-12-01 10:00:02"
std::string ReadingText(const ClockReading& r);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_RUN_LOG_H_
