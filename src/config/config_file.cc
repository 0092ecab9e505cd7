// QUELDRAN.CFG: read once before the log is opened, so everything shown
// here (the debug echo, the errors) reaches the screen only.
#include "config/config_file.h"

#include <string>
#include <string_view>
#include <vector>

#include "config/config_doubts.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/dos_names.h"
#include "platform/io_errors.h"
#include "text/text_file.h"
#include "report/fatal.h"
#include "text/run_end.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

// 1-based position of the first `c` in `line`, or 0.
int PositionOf(const Pstr<128>& line, char c) {
  const size_t at = line.View().find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// A name the host could not take as it stands would reach another file
// than the one named (a NUL cuts it short), or none at all.
void RefuseUnfitName(Env& env, const Pstr<20>& key, const Pstr<40>& value) {
  if (env.NameFitsHost(value.View())) return;
  Pstr<60> text = key;
  text += " holds a character no file name can hold";
  FatalError(kErrConfig, kExitConfig, text);
}

void ApplySetting(const ConfigReader& reader, const Pstr<20>& key,
                  const Pstr<40>& value, bool cut) {
  RunSettings& s = reader.settings;
  if (key == "ERROR_LOG" || key == "DBF_USERLOG" || key == "TBBS_PATH") {
    RefuseUnfitName(reader.console.env, key, value);
  }
  // Flags once set stay set: no value switches DEBUG or a mode off again.
  if (key == "DEBUG") {
    if (value == "TRUE" || value == "ON") s.debug = true;
  } else if (key == "MODE") {
    if (value == "UPDATE") s.modeUpdate = true;
    if (value == "APPEND") s.modeAppend = true;
    if (value == "OVERWRITE") s.modeOverwrite = true;
  } else if (key == "ERROR_LOG") {
    s.errorLogName = value;
    s.errorLogLineNo = s.configLineNo;
    s.errorLogCut = cut;
  } else if (key == "DBF_USERLOG") {
    s.dbfName = value;
    s.dbfLineNo = s.configLineNo;
    s.dbfNameCut = cut;
  } else if (key == "TBBS_PATH") {
    s.tbbsPath = value;
    s.tbbsPathLineNo = s.configLineNo;
    s.tbbsPathCut = cut;
  } else if (key == "OVERWRITE_POINTERS") {
    if (value == "TRUE") s.overwritePointers = true;
  } else if (key == "LOGLEVEL") {
    const int16_t level = TextToInt(value);
    if (level < 1 || level > 5) {
      FatalError(kErrConfig, kExitConfig, "LOGLEVEL not in range");
    }
    s.logLevel = static_cast<uint8_t>(level);
  }
}

// The files the importer and its tool keep beside the host files.
constexpr const char* kBoardFiles[] = {
    "USERLOG.BBS", "USERLOG.PTR", "USERLOG.INX", "ULOGBBS.BAK",
    "ULOGPTR.BAK", "ULOGBBS.NEW", "ULOGPTR.NEW", "ULOGBBS.RST",
    "ULOGPTR.RST", "QUELDRAN.LCK"};

// The name as a path of DOS components, so that two spellings of one
// name compare equal: letters upper-cased, "/" as a backslash, "." and empty
// components dropped, ".." taking away the component before it.
std::string NormalName(std::string_view name) {
  std::string start;
  if (HasDriveLetter(name)) {
    start = UpperCaseText(name.substr(0, 2)).Str();
    name.remove_prefix(2);
  }
  if (!name.empty() && IsDosSeparator(name.front())) start += '\\';
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsDosSeparator(name[i])) continue;
    const std::string_view part = name.substr(from, i - from);
    from = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else {
      parts.push_back(UpperCaseText(part).Str());
    }
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) start += '\\';
    start += parts[i];
  }
  return start;
}

// Where the last component of a name starts: after its last separator,
// or after the drive of "C:NAME".
size_t LastComponentAt(std::string_view name) {
  size_t at = name.size();
  while (at > 0 && !IsDosSeparator(name[at - 1]) &&
         !(at == 2 && HasDriveLetter(name))) {
    --at;
  }
  return at;
}

// True when `a` and `b` name one file: spelt alike, or (for names that
// exist) one file reached through links or another path, or (for a file
// yet to be made) the same last component in one directory.  A question
// the host cannot answer is no evidence either way.
bool NameOneFile(Env& env, std::string_view a, std::string_view b) {
  if (NormalName(a) == NormalName(b)) return true;
  bool same = false;
  if (env.SameFile(std::string(a), std::string(b), &same) == kIoOk && same) {
    return true;
  }
  const size_t ca = LastComponentAt(a), cb = LastComponentAt(b);
  if (!EqualIgnoringCase(a.substr(ca), b.substr(cb))) return false;
  return env.SameFile(std::string(a.substr(0, ca)),
                      std::string(b.substr(0, cb)), &same) == kIoOk &&
         same;
}

// A log written into one of the board's files would put lines of text
// into it, before its backup is even taken: the log must be a file of its
// own.  The report names the line that set the log (or, when none did,
// the one that set the name it meets).
void RefuseLogOnBoardFile(Env& env, RunSettings& s) {
  const std::string log = s.errorLogName.Str();
  if (log.empty()) return;  // standard output
  std::string label;
  int16_t otherLine = 0;
  for (const char* bare : kBoardFiles) {
    if (NameOneFile(env, log, s.tbbsPath.Str() + bare)) {
      label = bare;
      otherLine = s.tbbsPathLineNo;
      break;
    }
  }
  if (label.empty() && NameOneFile(env, log, s.dbfName.View())) {
    label = "table (DBF_USERLOG)";
    otherLine = s.dbfLineNo;
  }
  if (label.empty() && NameOneFile(env, log, s.configName.View())) {
    label = s.configName.Str();
  }
  if (label.empty()) return;
  s.logNamesBoardFile = true;
  if (s.errorLogLineNo != 0) {
    s.configLineNo = s.errorLogLineNo;
  } else if (otherLine != 0) {
    s.configLineNo = otherLine;
  }
  Pstr<60> text = "ERROR_LOG names the board's ";
  text += label;
  FatalError(kErrConfig, kExitConfig, text);
}

void ResolveMode(RunSettings& s) {
  if (s.modeOverwrite) {
    s.modeUpdate = false;
    s.modeAppend = false;
  }
  if (!s.modeUpdate && !s.modeAppend && !s.modeOverwrite) s.modeUpdate = true;
}

void NoteDoubt(RunSettings& s, const Pstr<20>& key, const Pstr<40>& value) {
  const std::string doubt = ConfigLineDoubt(key.View(), value.View());
  if (doubt.empty()) return;
  Text t = "Warning: ";
  t += s.configName;
  t += " line ";
  t += std::to_string(s.configLineNo);
  t += ": ";
  t += doubt;
  s.configDoubts.push_back(t);
}

void ShowSyntaxOk(const Console& con) {
  ConsoleLineBreak(con);
  ConsoleLineBreak(con);
  ConsoleWrite(con, "** config file syntax seems ok **");
  ConsoleLineBreak(con);
  ConsoleLineBreak(con);
}

}  // namespace

void ParseConfigLine(const ConfigReader& reader, const Pstr<128>& line) {
  const Console& con = reader.console;
  PollAbortKey(con);
  // The "=" is looked for in the whole line, comment included.
  const int e = PositionOf(line, '=');
  const int l = line.Length();
  const int semicolon = PositionOf(line, ';');
  const int s = semicolon == 0 ? l + 1 : semicolon;
  if (l == 0 || s <= 1) return;  // empty line or comment line
  if (e == 0) FatalError(kErrConfig, kExitConfig, "missing equal sign");

  const std::string_view cut = line.View().substr(0, static_cast<size_t>(s - 1));
  if (reader.settings.debug) {
    WriteProgress(con, cut);
    ConsoleWrite(con, "   <press a key>...");
    WaitForEnter(con);
  }

  // Key and value keep their blanks: "MODE = UPDATE" is no MODE line.
  const Pstr<20> key = UpperCaseText(cut.substr(0, static_cast<size_t>(e - 1)));
  // A name holds 40 characters; a longer value is cut to them (and the
  // setting remembers it was).
  Pstr<40> value;
  const int count = s - e - 1;
  if (count > 0) {
    value = UpperCaseText(cut.substr(static_cast<size_t>(e), static_cast<size_t>(count)));
  }
  ApplySetting(reader, key, value, count > 40);
  // With the "=" inside the comment the line names no value to doubt.
  if (e < s) NoteDoubt(reader.settings, key, value);
}

void ReadConfigFile(const ConfigReader& reader) {
  RunSettings& s = reader.settings;
  const Console& con = reader.console;
  Env& env = con.env;
  PollAbortKey(con);
  s.configLineNo = 1;
  // The configuration is always looked for in the working directory,
  // which a program started by cron or a service does not share with the
  // sysop's shell: the report names it.
  if (!FileExists(env, s.configName)) {
    FatalErrorWithHints(kErrMissingFile, kExitMissingFile, s.configName,
                        Text(), {WorkingDirectoryLine(env, "Looked in")});
  }

  TextReader lines;
  uint8_t err = OpenTextReader(env, s.configName.Str(), &lines);
  if (err != kIoOk) FatalFileError(env, err, s.configName, s.configName);
  // Held where the end of the run finds it, so that a fatal error closes it.
  reader.file = lines.file;

  bool atEnd = false;
  err = TextReaderAtEnd(lines, &atEnd);
  if (err != kIoOk) UncheckedIoFailure(err, "config read");
  while (!atEnd) {
    PollAbortKey(con);
    Pstr<128> line;
    err = ReadTextLine(lines, &line, &atEnd);
    if (err != kIoOk) UncheckedIoFailure(err, "config read");
    // Anywhere in a line, a comment too: a name that a NUL cut short once
    // made a run erase another file than the one it named.
    if (lines.lineHeldNul) {
      FatalError(kErrConfig, kExitConfig, "the line holds a NUL byte");
    }
    ParseConfigLine(reader, line);
    // Every physical line counts, so the number in an error message is the
    // one an editor shows.  Signed 16-bit, as it always was.
    s.configLineNo = static_cast<int16_t>(s.configLineNo + 1);
  }

  reader.file = kNoFile;
  err = CloseTextReader(env, lines);
  if (err != kIoOk) UncheckedIoFailure(err, "config close");

  RefuseLogOnBoardFile(env, s);

  ResolveMode(s);
  if (s.debug) ShowSyntaxOk(con);
}

std::optional<FatalEnd> RefusalOfConfigFile(const ConfigReader& reader) {
  try {
    ReadConfigFile(reader);
  } catch (const FatalEnd& refusal) {
    return refusal;
  }
  return std::nullopt;
}

Text ModeLine(const RunSettings& s) {
  Text t = "Running in >>> ";
  if (s.modeOverwrite) t += "Overwrite";
  if (s.modeUpdate) t += "Update";
  if (s.modeUpdate && s.modeAppend) t += " and ";
  if (s.modeAppend) t += "Append";
  t += " <<< mode.";
  return t;
}

}  // namespace queldran
