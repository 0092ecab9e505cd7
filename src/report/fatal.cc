// FatalIoError, which makes a failed file operation a fatal error; the
// texts of a fatal error and its report, which the driver makes at the top.
#include "report/fatal.h"

#include "console/screen.h"
#include "platform/env.h"
#include "platform/io_errors.h"
#include "report/message_log.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

Pstr<60> Named(const char* text, const Pstr<20>& name) {
  Pstr<60> t = text;
  t += name;
  return t;
}

}  // namespace

Pstr<240> ComposeFatalMessage(int16_t configLineNo, uint8_t code,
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
      m += IntToText(configLineNo);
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

Pstr<240> ShownFatalMessage(int16_t configLineNo, const FatalEnd& fatal) {
  const Pstr<240> message =
      ComposeFatalMessage(configLineNo, fatal.code, fatal.text);
  if (fatal.code == kErrAbort) return message;
  Pstr<240> shown = "<< ERROR >> ";
  shown += message;
  return shown;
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

// Every Env refuses the time of a directory (5), and a directory is what
// a name with a separator after it reaches.  Either alone could mistake a
// file for one: a time can be refused for want of permission, and a host
// may take "FILE\" as the file; both together cannot.
bool NamesDirectory(Env& env, std::string_view name) {
  if (name.empty()) return false;
  const std::string plain(name);
  FileTime when;
  if (env.FileModified(plain, &when) != kIoAccessDenied) return false;
  bool same = false;
  return env.SameFile(plain, plain + "\\", &same) == kIoOk && same;
}

Text WorkingDirectoryLine(Env& env, std::string_view lead) {
  std::string directory;
  if (env.WorkingDirectory(&directory) != kIoOk) return Text();
  Text t = lead;
  t += " the working directory \"";
  t += directory;
  t += "\"";
  return t;
}

Text CauseOfFileError(Env& env, std::string_view name, uint8_t ioError) {
  if (ioError != kIoAccessDenied || !NamesDirectory(env, name)) {
    return CauseOfIoError(ioError);
  }
  Text t = "Cause: ";
  t += name;
  t += " is a directory, not a file";
  return t;
}

void FatalFileError(Env& env, uint8_t ioError, const Pstr<20>& fileName,
                    std::string_view name, NamedBy namedBy) {
  const IoErrorText e = IoErrorMessage(ioError, fileName);
  const Text detail = ioError == kIoAccessDenied && NamesDirectory(env, name)
                          ? CauseOfFileError(env, name, ioError)
                          : Text();
  FatalError(e.code, kExitFileOp, e.text, detail, namedBy);
}

void ReportFatal(const MessageLog& log, const Pstr<240>& message,
                 const std::vector<Text>& more) {
  // In debug mode WriteStatus pauses, and an abort there leaves this
  // report with an abort of its own, which the driver reports instead: this
  // message then stays on the screen only, and the log gets the abort.
  // The lines that follow
  // the message share its pause, so the sysop reads them all before
  // pressing a key.
  std::vector<std::string_view> lines = {message.View()};
  for (const Text& line : more) {
    if (!line.Empty()) lines.push_back(line.View());
  }
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    WriteStatusNoPause(log.console, lines[i]);
  }
  WriteStatus(log.console, lines.back());
  if (!log.open) return;
  WriteLogCopy(log, "program aborted with error:");
  for (std::string_view line : lines) WriteLogCopy(log, line);
  WriteLogCopy(log, "");
}

void FatalIoError(uint8_t ioError, const Pstr<20>& fileName, NamedBy namedBy) {
  const IoErrorText e = IoErrorMessage(ioError, fileName);
  FatalError(e.code, kExitFileOp, e.text, Text(), namedBy);
}

}  // namespace queldran
