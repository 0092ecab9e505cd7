#include "run_log.h"

#include <cstdio>
#include <regex>

namespace queldran::tool {

namespace {

constexpr const char* kMonths[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDays[7] = {"Sunday",   "Monday", "Tuesday",
                                  "Wednesday", "Thursday", "Friday",
                                  "Saturday"};
constexpr size_t kRuleLength = 78;
constexpr std::string_view kAbortLine = "program aborted with error:";
constexpr std::string_view kConfigWarning = "Warning: QUELDRAN.CFG line ";
// How the closing line starts: the pattern is matched only on such lines,
// of the many a log holds.
constexpr std::string_view kClosingStart = "**** program finished normally";

// The 24-hour clock of "h:mm:ss a.m." / "p.m." as the log writes it
// (0 to 11 a.m., 12 p.m. for noon, then 1 to 11 p.m.).
bool SetTime(const std::string& hour, const std::string& minute,
             const std::string& second, char half, ClockReading* r) {
  int h = std::stoi(hour), m = std::stoi(minute), s = std::stoi(second);
  if (h > 12 || m > 59 || s > 59) return false;
  if (half == 'p' && h != 12) h += 12;
  if (half == 'a' && h == 12) h = 0;
  r->hour = static_cast<uint8_t>(h);
  r->minute = static_cast<uint8_t>(m);
  r->second = static_cast<uint8_t>(s);
  return true;
}

std::optional<ClockReading> ParseClosingTime(std::string_view line,
                                             const ClockReading& date) {
  static const std::regex kClosing(
      R"(^\*\*\*\* program finished normally, at  ?(\d{1,2}):(\d\d):(\d\d) ([ap])\.m\. \*\*\*\*$)");
  std::cmatch m;
  if (!std::regex_match(line.begin(), line.end(), m, kClosing)) {
    return std::nullopt;
  }
  ClockReading r = date;
  if (!SetTime(m[1], m[2], m[3], m[4].str()[0], &r)) return std::nullopt;
  return r;
}

bool IsRule(std::string_view line) {
  return line.size() == kRuleLength &&
         line.find_first_not_of('=') == std::string_view::npos;
}

}  // namespace

std::optional<ClockReading> ParseLogDateTime(std::string_view line) {
  static const std::regex kHeader(
      R"(^([A-Za-z]+) ([A-Za-z]+) (\d{1,2}), (\d{4}),  ?(\d{1,2}):(\d\d):(\d\d) ([ap])\.m\.$)");
  std::cmatch m;
  if (!std::regex_match(line.begin(), line.end(), m, kHeader)) {
    return std::nullopt;
  }
  ClockReading r;
  int day = -1, month = -1;
  for (int k = 0; k < 7; ++k) {
    if (m[1] == kDays[k]) day = k;
  }
  for (int k = 0; k < 12; ++k) {
    if (m[2] == kMonths[k]) month = k + 1;
  }
  int dayOfMonth = std::stoi(m[3]);
  if (day < 0 || month < 0 || dayOfMonth < 1 || dayOfMonth > 31) {
    return std::nullopt;
  }
  r.dayOfWeek = static_cast<uint8_t>(day);
  r.month = static_cast<uint8_t>(month);
  r.day = static_cast<uint8_t>(dayOfMonth);
  r.year = static_cast<uint16_t>(std::stoi(m[4]));
  if (!SetTime(m[5], m[6], m[7], m[8].str()[0], &r)) return std::nullopt;
  return r;
}

bool EndedBeforeItsBackups(const LoggedRun& run) {
  if (run.end != LoggedRun::End::kAborted) return false;
  // The messages as the log gives them.  A missing file is reported only
  // by the configuration (before the log is opened) and by the host-file
  // checks; too many users in USERLOG.BBS is left out, since the count
  // after the backups says it too.
  static constexpr std::string_view kBeforeBackups[] = {
      "<< ERROR >> Can't find file \"",
      "<< ERROR >> USERLOG.BBS is a symbolic link",
      "<< ERROR >> USERLOG.PTR is a symbolic link",
      "<< ERROR >> USERLOG.BBS holds no sysop record",
  };
  for (std::string_view m : kBeforeBackups) {
    if (run.abortMessage.starts_with(m)) return true;
  }
  return false;
}

std::optional<LoggedRun> LastLoggedRun(std::string_view log) {
  LastLoggedRunScan scan;
  scan.Add(log);
  return scan.Finish();
}

void LastLoggedRunScan::Add(std::string_view bytes) {
  size_t start = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string_view::npos;
       start = end + 1) {
    std::string_view piece = bytes.substr(start, end - start);
    if (partial_.empty()) {
      Line(piece);
    } else {
      partial_.append(piece);
      Line(partial_);
      partial_.clear();
    }
  }
  partial_.append(bytes.substr(start));
}

std::optional<LoggedRun> LastLoggedRunScan::Finish() {
  // A last line without its line feed is a line all the same.
  if (!partial_.empty()) Line(partial_);
  partial_.clear();
  return run_;
}

void LastLoggedRunScan::Line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (wantsMessage_) {
    run_->abortMessage = std::string(line);
    wantsMessage_ = false;
  }
  // A run's header is a rule followed by its date and time; the rule that
  // closes a finished run is followed by nothing or by an empty line.  A
  // later header starts the run over.
  if (afterRule_) {
    if (std::optional<ClockReading> start = ParseLogDateTime(line)) {
      run_ = LoggedRun();
      run_->start = *start;
      // An empty line and the mode line follow the date.
      skip_ = 2;
      ended_ = false;
      wantsMessage_ = false;
      afterRule_ = false;
      return;
    }
  }
  afterRule_ = IsRule(line);
  if (!run_ || ended_) return;
  if (skip_ > 0) {
    --skip_;
    return;
  }
  if (line == kAbortLine) {
    run_->end = LoggedRun::End::kAborted;
    ended_ = true;
    wantsMessage_ = true;
    return;
  }
  if (line.starts_with(kClosingStart)) {
    if (std::optional<ClockReading> t = ParseClosingTime(line, run_->start)) {
      run_->end = LoggedRun::End::kFinished;
      run_->finished = ReadingSeconds(*t) < ReadingSeconds(run_->start)
                           ? AddSeconds(*t, 86400)
                           : *t;
      ended_ = true;
      return;
    }
  }
  // The configuration's warnings follow the header at once, before the
  // backups: a run stopped while it made them has logged only these.
  if (!run_->loggedAfterHeader && line.starts_with(kConfigWarning)) return;
  if (!line.empty()) run_->loggedAfterHeader = true;
}

std::string ReadingText(const ClockReading& r) {
  char t[32];
  std::snprintf(t, sizeof t, "%04u-%02u-%02u %02u:%02u:%02u", r.year, r.month,
                r.day, r.hour, r.minute, r.second);
  return t;
}

}  // namespace queldran::tool
