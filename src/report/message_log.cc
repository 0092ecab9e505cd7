// The log: opened for appending, the run header, the level rule of the two
// message routines, and one checked write per line.
//
// Each line, CR LF included, goes to the file in one write and is checked
// at once, so a full disk ends the run at the line that did not fit and
// nothing of the log waits in a buffer that could hide the failure.
//
// An empty ERROR_LOG sends the log to standard output.  When standard
// output is the terminal that shows the screen, raw log lines would tear
// the layout apart: the copies of texts that the screen shows anyway (the
// messages, the run header, a fatal error) are then not written again, and
// the direct log lines that have no place on the screen otherwise (the
// per-record lines, the totals) are shown in the Progress window instead.
#include "report/message_log.h"

#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "driver/run_state.h"
#include "platform/io_errors.h"
#include "report/fatal.h"
#include "report/run_end.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

constexpr char kLogWrite[] = "log write";
// Every text the program logs is a Pstr of at most 255 characters.
constexpr size_t kMaxLogLine = 255;

bool LogIsScreen(RunState& rs) {
  return rs.logToStdout && rs.env.StdoutIsTerminal();
}

// One line to the file or to standard output, unconditionally.
void PutLine(RunState& rs, std::string_view text) {
  // A message is a Pstr of at most 255 bytes, so the line is put together
  // on the stack; a longer text (none is logged) would take the heap.
  char shortLine[kMaxLogLine + 2];
  std::string longLine;
  char* line = shortLine;
  if (text.size() > kMaxLogLine) {
    longLine.resize(text.size() + 2);
    line = longLine.data();
  }
  if (!text.empty()) std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\r';
  line[text.size() + 1] = '\n';
  const auto* bytes = reinterpret_cast<const uint8_t*>(line);
  const auto n = static_cast<uint32_t>(text.size() + 2);
  if (rs.logToStdout) {
    const uint8_t err = rs.env.WriteStdout(bytes, n);
    if (err != kIoOk) UncheckedIoFailure(err, kLogWrite);
    return;
  }
  uint32_t put = 0;
  const uint8_t err = rs.env.WriteFile(rs.errorLog, bytes, n, &put);
  if (err != kIoOk) UncheckedIoFailure(err, kLogWrite);
  if (put < n) UncheckedIoFailure(kIoDiskFull, kLogWrite);
}

// A header line, written before LogOpen is on.
void PutCopy(RunState& rs, std::string_view text) {
  if (!LogIsScreen(rs)) PutLine(rs, text);
}

// Opens the log file for writing at its end, creating it when missing.
void OpenLogFile(RunState& rs) {
  const std::string name = rs.settings.errorLogName.Str();
  FileHandle file = kNoFile;
  uint8_t err = rs.env.OpenFile(name, OpenMode::kWrite, &file);
  if (err == kIoFileNotFound) {
    err = rs.env.CreateFile(name, &file);
    if (err != kIoOk) FatalIoError(err, rs.settings.errorLogName);
    rs.errorLog = file;
    return;
  }
  if (err != kIoOk) FatalIoError(err, rs.settings.errorLogName);
  // Held in the run state at once, so that a failure from here on closes it.
  rs.errorLog = file;
  uint64_t size = 0;
  err = rs.env.FileSize(file, &size);
  if (err == kIoOk) err = rs.env.SeekFile(file, size);
  if (err != kIoOk) FatalIoError(err, rs.settings.errorLogName);
}

}  // namespace

Text ModeLine(const RunState& rs) {
  const RunSettings& s = rs.settings;
  Text t = "Running in >>> ";
  if (s.modeOverwrite) t += "Overwrite";
  if (s.modeUpdate) t += "Update";
  if (s.modeUpdate && s.modeAppend) t += " and ";
  if (s.modeAppend) t += "Append";
  t += " <<< mode.";
  return t;
}

void OpenLog(RunState& rs) {
  rs.logToStdout = rs.settings.errorLogName.Empty();
  if (!rs.logToStdout) OpenLogFile(rs);

  const Text mode = ModeLine(rs);
  Text stamp = DateText(rs.env);
  stamp += ", ";
  stamp += TimeText(rs.env);
  PutCopy(rs, "");
  PutCopy(rs, Replicate(78, '='));
  PutCopy(rs, stamp);
  PutCopy(rs, "");
  PutCopy(rs, mode);

  // The header opens the Progress window without a line break of its own;
  // the clock is read again for it.
  Text shown = DateText(rs.env);
  shown += ", ";
  shown += TimeText(rs.env);
  ConsoleWrite(rs, shown);
  ConsoleLineBreak(rs);
  ConsoleWrite(rs, mode);
  if (rs.settings.debug) {
    ConsoleWrite(rs, "  <press a key>...");
    WaitForEnter(rs);
  }
  rs.LogOpen = true;
}

void CloseLog(RunState& rs) {
  // The log counts as closed before a failure is reported, so that the
  // report does not try to write into the file that just failed.
  const FileHandle file = rs.errorLog;
  rs.errorLog = kNoFile;
  rs.LogOpen = false;
  if (file == kNoFile) return;
  const uint8_t err = rs.env.CloseFile(file);
  if (err != kIoOk) FatalIoError(err, rs.settings.errorLogName);
}

void StatusMessage(RunState& rs, uint8_t level, std::string_view text) {
  WriteStatus(rs, text);
  if (rs.settings.logLevel >= level) WriteLogCopy(rs, text);
}

void ProgressMessage(RunState& rs, uint8_t level, std::string_view text) {
  WriteProgress(rs, text);
  if (rs.settings.logLevel >= level) WriteLogCopy(rs, text);
}

void WriteLogCopy(RunState& rs, std::string_view text) {
  if (!rs.LogOpen) return;
  PutCopy(rs, text);
}

void WriteLogLine(RunState& rs, std::string_view text) {
  if (!rs.LogOpen) return;
  if (LogIsScreen(rs)) {
    WriteProgress(rs, text);
    return;
  }
  PutLine(rs, text);
}

}  // namespace queldran
