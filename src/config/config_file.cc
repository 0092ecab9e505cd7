// QUELDRAN.CFG: read once before the log is opened, so everything shown
// here (the debug echo, the errors) reaches the screen only.
#include "config/config_file.h"

#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/screen.h"
#include "driver/run_state.h"
#include "platform/io_errors.h"
#include "platform/text_file.h"
#include "report/fatal.h"
#include "report/run_end.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

// 1-based position of the first `c` in `line`, or 0.
int PositionOf(const Pstr<128>& line, char c) {
  const size_t at = line.View().find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void ApplySetting(RunState& rs, const Pstr<20>& key, const Pstr<40>& value) {
  RunSettings& s = rs.settings;
  // Flags once set stay set: no value switches DEBUG or a mode off again.
  if (key == "DEBUG") {
    if (value == "TRUE" || value == "ON") s.debug = true;
  } else if (key == "MODE") {
    if (value == "UPDATE") s.modeUpdate = true;
    if (value == "APPEND") s.modeAppend = true;
    if (value == "OVERWRITE") s.modeOverwrite = true;
  } else if (key == "ERROR_LOG") {
    s.errorLogName = value;
  } else if (key == "DBF_USERLOG") {
    s.dbfName = value;
  } else if (key == "TBBS_PATH") {
    s.tbbsPath = value;
  } else if (key == "OVERWRITE_POINTERS") {
    if (value == "TRUE") s.overwritePointers = true;
  } else if (key == "LOGLEVEL") {
    const int16_t level = TextToInt(value);
    if (level < 1 || level > 5) {
      FatalError(rs, kErrConfig, kExitConfig, "LOGLEVEL not in range");
    }
    s.logLevel = static_cast<uint8_t>(level);
  }
}

void ResolveMode(RunSettings& s) {
  if (s.modeOverwrite) {
    s.modeUpdate = false;
    s.modeAppend = false;
  }
  if (!s.modeUpdate && !s.modeAppend && !s.modeOverwrite) s.modeUpdate = true;
}

void ShowSyntaxOk(RunState& rs) {
  ConsoleLineBreak(rs);
  ConsoleLineBreak(rs);
  ConsoleWrite(rs, "** config file syntax seems ok **");
  ConsoleLineBreak(rs);
  ConsoleLineBreak(rs);
}

}  // namespace

void ParseConfigLine(RunState& rs, const Pstr<128>& line) {
  PollAbortKey(rs);
  // The "=" is looked for in the whole line, comment included.
  const int e = PositionOf(line, '=');
  const int l = line.Length();
  const int semicolon = PositionOf(line, ';');
  const int s = semicolon == 0 ? l + 1 : semicolon;
  if (l == 0 || s <= 1) return;  // empty line or comment line
  if (e == 0) FatalError(rs, kErrConfig, kExitConfig, "missing equal sign");

  const std::string_view cut = line.View().substr(0, static_cast<size_t>(s - 1));
  if (rs.settings.debug) {
    WriteProgress(rs, cut);
    ConsoleWrite(rs, "   <press a key>...");
    WaitForEnter(rs);
  }

  // Key and value keep their blanks: "MODE = UPDATE" is no MODE line.
  const Pstr<20> key = UpperCaseText(cut.substr(0, static_cast<size_t>(e - 1)));
  Pstr<40> value;
  const int count = s - e - 1;
  if (count > 0) {
    value = UpperCaseText(cut.substr(static_cast<size_t>(e), static_cast<size_t>(count)));
  }
  ApplySetting(rs, key, value);
}

void ReadConfigFile(RunState& rs) {
  RunSettings& s = rs.settings;
  PollAbortKey(rs);
  s.configLineNo = 1;
  if (!FileExists(rs.env, s.configName)) {
    FatalError(rs, kErrMissingFile, kExitMissingFile, s.configName);
  }

  TextReader reader;
  uint8_t err = OpenTextReader(rs.env, s.configName.Str(), &reader);
  if (err != kIoOk) FatalIoError(rs, err, s.configName);
  // Held in the run state while open, so that a fatal error closes it.
  rs.configFile = reader.file;

  bool atEnd = false;
  err = TextReaderAtEnd(reader, &atEnd);
  if (err != kIoOk) UncheckedIoFailure(err, "config read");
  while (!atEnd) {
    PollAbortKey(rs);
    Pstr<128> line;
    err = ReadTextLine(reader, &line, &atEnd);
    if (err != kIoOk) UncheckedIoFailure(err, "config read");
    ParseConfigLine(rs, line);
    // Every physical line counts, so the number in an error message is the
    // one an editor shows.  Signed 16-bit, as it always was.
    s.configLineNo = static_cast<int16_t>(s.configLineNo + 1);
  }

  rs.configFile = kNoFile;
  err = CloseTextReader(rs.env, reader);
  if (err != kIoOk) UncheckedIoFailure(err, "config close");

  ResolveMode(s);
  if (s.debug) ShowSyntaxOk(rs);
}

}  // namespace queldran
