// The log: opened for appending, the run header, the level rule of the two
// message routines, and one checked write per line, or per record.
//
// Each line, CR LF included, goes to the file in one write and is checked
// at once, so a full disk ends the run at the line that did not fit.  The
// lines of one dBase record are the exception: they wait, at most until
// the record is written, and then go out in one checked write, so that a
// board whose table makes thousands of warnings does not pay a write for
// each.  Nothing waits past a change of USERLOG.BBS, so no failure can
// hide a line behind a record that was already written.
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
#include "platform/io_errors.h"
#include "report/fatal.h"
#include "text/run_end.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

constexpr char kLogWrite[] = "log write";
// Every text the program logs is a Pstr of at most 255 characters.
constexpr size_t kMaxLogLine = 255;

bool LogIsScreen(const MessageLog& log) {
  return log.toStdout && log.console.env.StdoutIsTerminal();
}

// Writes `n` bytes to the log file, checked.
void PutBytes(const MessageLog& log, const uint8_t* bytes, uint32_t n) {
  uint32_t put = 0;
  const uint8_t err = log.console.env.WriteFile(log.file, bytes, n, &put);
  if (err != kIoOk) UncheckedIoFailure(err, kLogWrite);
  if (put < n) UncheckedIoFailure(kIoDiskFull, kLogWrite);
}

// A record rarely has more lines than this; a record that has is written
// in pieces of whole lines, in order.
constexpr size_t kHeldBytes = 4096;

void Flush(const MessageLog& log) {
  if (log.held == nullptr || log.held->empty()) return;
  // Emptied before the write: a failed write ends the run, and nothing
  // must try these lines again on the way out.
  std::string lines;
  lines.swap(*log.held);
  PutBytes(log, reinterpret_cast<const uint8_t*>(lines.data()),
           static_cast<uint32_t>(lines.size()));
  lines.clear();
  lines.swap(*log.held);  // the buffer is kept for the next record
}

bool Holds(const MessageLog& log) {
  return log.held != nullptr && !log.toStdout && !log.console.debug;
}

// One line to the file or to standard output, unconditionally; the held
// lines go before it.
void PutLine(const MessageLog& log, std::string_view text) {
  Flush(log);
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
  if (log.toStdout) {
    const uint8_t err = log.console.env.WriteStdout(bytes, n);
    if (err != kIoOk) UncheckedIoFailure(err, kLogWrite);
    return;
  }
  PutBytes(log, bytes, n);
}

// A line that may wait for the next flush.
void HoldLine(const MessageLog& log, std::string_view text) {
  if (!Holds(log)) {
    PutLine(log, text);
    return;
  }
  if (log.held->size() + text.size() + 2 > kHeldBytes) Flush(log);
  log.held->append(text);
  log.held->append("\r\n", 2);
}

// A header line, written before the log counts as open.
void PutCopy(const MessageLog& log, std::string_view text) {
  if (!LogIsScreen(log)) PutLine(log, text);
}

// Opens the log file for writing at its end, creating it when missing.
void OpenLogFile(const MessageLog& log) {
  const std::string name = log.name.Str();
  FileHandle file = kNoFile;
  uint8_t err = log.console.env.OpenFile(name, OpenMode::kWrite, &file);
  if (err == kIoFileNotFound) {
    err = log.console.env.CreateFile(name, &file);
    if (err != kIoOk) FatalIoError(err, log.name, NamedBy::kErrorLog);
    log.file = file;
    return;
  }
  if (err != kIoOk) {
    FatalFileError(log.console.env, err, log.name, name, NamedBy::kErrorLog);
  }
  // Held in the run state at once, so that a failure from here on closes it.
  log.file = file;
  uint64_t size = 0;
  err = log.console.env.FileSize(file, &size);
  if (err == kIoOk) err = log.console.env.SeekFile(file, size);
  if (err != kIoOk) FatalIoError(err, log.name, NamedBy::kErrorLog);
}

}  // namespace

void OpenLog(const MessageLog& log, std::string_view modeLine) {
  log.toStdout = log.name.Empty();
  if (!log.toStdout) OpenLogFile(log);

  Text stamp = DateText(log.console.env);
  stamp += ", ";
  stamp += TimeText(log.console.env);
  PutCopy(log, "");
  PutCopy(log, Replicate(78, '='));
  PutCopy(log, stamp);
  PutCopy(log, "");
  PutCopy(log, modeLine);

  // The header opens the Progress window without a line break of its own;
  // the clock is read again for it.
  Text shown = DateText(log.console.env);
  shown += ", ";
  shown += TimeText(log.console.env);
  ConsoleWrite(log.console, shown);
  ConsoleLineBreak(log.console);
  ConsoleWrite(log.console, modeLine);
  if (log.console.debug) {
    ConsoleWrite(log.console, "  <press a key>...");
    WaitForEnter(log.console);
  }
  log.open = true;
}

void CloseLog(const MessageLog& log) {
  // The log counts as closed before a failure is reported, so that the
  // report does not try to write into the file that just failed.
  Flush(log);
  const FileHandle file = log.file;
  log.file = kNoFile;
  log.open = false;
  if (file == kNoFile) return;
  const uint8_t err = log.console.env.CloseFile(file);
  if (err != kIoOk) FatalIoError(err, log.name, NamedBy::kErrorLog);
}

void StatusMessage(const MessageLog& log, uint8_t level,
                   std::string_view text) {
  WriteStatus(log.console, text);
  if (log.level >= level) WriteLogCopy(log, text);
}

void ProgressMessage(const MessageLog& log, uint8_t level,
                     std::string_view text) {
  WriteProgress(log.console, text);
  if (log.level >= level) WriteLogCopy(log, text);
}

void WriteLogCopy(const MessageLog& log, std::string_view text) {
  if (!log.open) return;
  PutCopy(log, text);
}

void WriteLogLine(const MessageLog& log, std::string_view text) {
  if (!log.open) return;
  if (LogIsScreen(log)) {
    WriteProgress(log.console, text);
    return;
  }
  PutLine(log, text);
}

}  // namespace queldran

namespace queldran {

void HoldLogLine(const MessageLog& log, std::string_view text) {
  if (!log.open) return;
  if (LogIsScreen(log)) {
    WriteProgress(log.console, text);
    return;
  }
  HoldLine(log, text);
}

void StatusMessageHeld(const MessageLog& log, uint8_t level,
                       std::string_view text) {
  WriteStatus(log.console, text);
  if (log.level >= level && log.open && !LogIsScreen(log)) HoldLine(log, text);
}

void FlushLog(const MessageLog& log) { Flush(log); }

}  // namespace queldran
