// FatalError and FatalIoError: one report, the files closed, the console
// put back, and the run ended with the caller's exit code.
#include "report/fatal.h"

#include "console/screen.h"
#include "driver/run_state.h"
#include "platform/dos_names.h"
#include "platform/io_errors.h"
#include "report/message_log.h"
#include "report/run_end.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

// The run is ending: a file that will not close is not worth a second
// report, and the handle is gone either way.
void CloseQuietly(Env& env, FileHandle& file) {
  if (file == kNoFile) return;
  env.CloseFile(file);
  file = kNoFile;
}

void CloseFiles(RunState& rs) {
  CloseQuietly(rs.env, rs.dbfFile);
  CloseQuietly(rs.env, rs.userlogFile);
  CloseQuietly(rs.env, rs.configFile);
  CloseQuietly(rs.env, rs.errorLog);
  rs.LogOpen = false;
  // Last: until the log is closed, it is this run's.
  CloseQuietly(rs.env, rs.boardLock);
}

// The screen contents stay for the sysop to read; the console is left
// plain for the shell behind it.
void ResetConsole(RunState& rs) {
  SetWindow(rs, kWholeScreen);
  GotoXY(rs, 1, 25);
  CursorNormal(rs);
  SetTextColour(rs, 7);
  FlushScreen(rs);
}

Pstr<60> Named(const char* text, const Pstr<20>& name) {
  Pstr<60> t = text;
  t += name;
  return t;
}

}  // namespace

Pstr<240> ComposeFatalMessage(const RunState& rs, uint8_t code,
                              const Pstr<60>& text) {
  Pstr<240> m;
  switch (code) {
    case kErrMissingFile:
      m = "Can't find file \"";
      m += text;
      m += "\"";
      break;
    case kErrDbfLayout:
      m = "USERLOG.DBF is not the correct version ";
      m += text;
      break;
    case kErrConfig:
      m = "Config file error at line ";
      m += IntToText(rs.settings.configLineNo);
      m += ", ";
      m += text;
      break;
    case kErrCopy:
      m = "A problem occurred when copying ";
      m += text;
      break;
    case kErrTooMany:
      m = "Too many users in USERLOG.";
      m += text;
      break;
    case kErrDuplicate:
      m = "Duplicate user in USERLOG.BBS: user #";
      m += text;
      break;
    case kErrProgram:
      m = "Program Error: ";
      m += text;
      break;
    case kErrIoText:
    case kErrAbort:
      m = text;
      break;
    default:
      m = "...don't know what though!!!";
      break;
  }
  return m;
}

IoErrorText IoErrorMessage(uint8_t ioError, const Pstr<20>& name) {
  switch (ioError) {
    case 0: return {kErrIoText, Named("error zero ", name)};
    case kIoFileNotFound: {
      Pstr<60> t = Named("File: ", name);
      t += " not found";
      return {kErrIoText, t};
    }
    case kIoPathNotFound: return {kErrIoText, Named("Path not found: ", name)};
    case kIoTooManyOpen: return {kErrIoText, "Too many files open"};
    case kIoAccessDenied:
      return {kErrIoText, Named("File access denied: ", name)};
    case kIoBadHandle: return {kErrIoText, "File handle error"};
    case kIoBadAccessCode: return {kErrIoText, "Invalid file access code"};
    case kIoInvalidDrive:
      return {kErrIoText, Named("Invalid drive number: ", name)};
    case kIoCurrentDirectory:
      return {kErrIoText, Named("Can't remove current directory: ", name)};
    case kIoNotSameDevice: return {kErrIoText, "Can't rename across drives"};
    case kIoLockViolation: return {kErrIoText, Named("File locked: ", name)};
    case kIoReadPastEnd:
      return {kErrProgram, Named("Tried to read beyond eof: ", name)};
    case kIoDiskFull: return {kErrIoText, "The disk seems to be full!!"};
    case kIoNotAssigned:
      return {kErrProgram, Named("File not assigned: ", name)};
    case kIoNotOpen: return {kErrProgram, Named("File not open: ", name)};
    case kIoNotOpenForInput:
      return {kErrProgram, Named("File not open for input: ", name)};
    case kIoNotOpenForOutput:
      return {kErrProgram, Named("File not open for output:", name)};
    case kIoBadNumber:
      return {kErrIoText, Named("Invalid numeric format in input file ", name)};
    default: {
      Pstr<60> t = "unknown I/O error (";
      t += IntToText(ioError);
      t += ") filename: ";
      t += name;
      return {kErrIoText, t};
    }
  }
}

Text CauseOfIoError(uint8_t ioError) {
  Text t = "Cause: ";
  t += IoErrorCause(ioError);
  return t;
}

std::string DriveHint(RunState& rs) {
  const Pstr<40>* names[] = {&rs.settings.errorLogName, &rs.settings.tbbsPath,
                             &rs.settings.dbfName};
  for (const Pstr<40>* name : names) {
    const std::string_view text = name->View();
    if (!HasDriveLetter(text)) continue;
    const char letter = static_cast<char>(
        text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
    if (!rs.env.UnmappedDrive(letter)) continue;
    std::string hint = "Drive ";
    hint += letter;
    hint += ": names no folder: set ";
    hint += DriveMap::VariableName(letter);
    hint += "=dir";
    return hint;
  }
  return {};
}

void ReportFatal(RunState& rs, const Pstr<240>& message, const Text& detail,
                 std::string_view hint) {
  // In debug mode WriteStatus pauses, and an abort there enters FatalError
  // again and ends the run inside it: this message then stays on the
  // screen only, and the log gets the abort instead.  The lines that follow
  // the message share its pause, so the sysop reads them all before
  // pressing a key.
  std::string_view lines[3] = {message.View()};
  size_t count = 1;
  for (std::string_view more : {detail.View(), hint}) {
    if (!more.empty()) lines[count++] = more;
  }
  for (size_t i = 0; i + 1 < count; ++i) WriteStatusNoPause(rs, lines[i]);
  WriteStatus(rs, lines[count - 1]);
  if (!rs.LogOpen) return;
  WriteLogCopy(rs, "program aborted with error:");
  for (size_t i = 0; i < count; ++i) WriteLogCopy(rs, lines[i]);
  WriteLogCopy(rs, "");
}

void FatalError(RunState& rs, uint8_t code, uint8_t exitCode,
                const Pstr<60>& text) {
  FatalError(rs, code, exitCode, text, Text());
}

void FatalError(RunState& rs, uint8_t code, uint8_t exitCode,
                const Pstr<60>& text, const Text& detail) {
  rs.Aborting = false;
  const Pstr<240> message = ComposeFatalMessage(rs, code, text);
  if (code == kErrAbort) {
    rs.Aborting = true;
    ReportFatal(rs, message, detail);
  } else {
    Pstr<240> shown = "<< ERROR >> ";
    shown += message;
    // Only a failure to find or reach a file can come from a drive that
    // names no folder; the run's own checks (layout, counts, names,
    // configuration lines) cannot.
    const bool fileFailure = code == kErrMissingFile || code == kErrCopy ||
                             code == kErrProgram || code == kErrIoText;
    ReportFatal(rs, shown, detail,
                fileFailure ? DriveHint(rs) : std::string());
  }
  CloseFiles(rs);
  ResetConsole(rs);
  throw RunEnd{exitCode, ""};
}

void FatalIoError(RunState& rs, uint8_t ioError, const Pstr<20>& fileName) {
  const IoErrorText e = IoErrorMessage(ioError, fileName);
  FatalError(rs, e.code, kExitFileOp, e.text);
}

}  // namespace queldran
