// QUELDRAN.CFG: key=value lines that set the run settings.
#ifndef QUELDRAN_CONFIG_CONFIG_FILE_H_
#define QUELDRAN_CONFIG_CONFIG_FILE_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "console/screen.h"
#include "platform/env.h"
#include "report/fatal.h"
#include "text/pstr.h"

namespace queldran {

struct RunSettings {
  Pstr<40> configName = "QUELDRAN.CFG";
  int16_t configLineNo = 1;
  bool debug = false;
  bool modeUpdate = false;
  bool modeAppend = false;
  bool modeOverwrite = false;
  bool overwritePointers = false;
  Pstr<40> errorLogName = "ERROR.LOG";
  Pstr<40> dbfName = "USERLOG.DBF";
  Pstr<40> tbbsPath;
  uint8_t logLevel = 5;
  // The lines that set ERROR_LOG, DBF_USERLOG and TBBS_PATH last (0: none
  // did), for a report on what the names together mean.
  int16_t errorLogLineNo = 0;
  int16_t dbfLineNo = 0;
  int16_t tbbsPathLineNo = 0;
  // The value those lines gave was longer than a name holds (40
  // characters) and is used cut: a failure on its file says so, since the
  // name it reports is then not the one the sysop wrote.
  bool errorLogCut = false;
  bool dbfNameCut = false;
  bool tbbsPathCut = false;
  // The configuration was refused because the log's name names one of
  // the board's own files (a refusal that no single line makes).
  bool logNamesBoardFile = false;
  // One warning per line that is taken but cannot do what it says (an
  // unknown key, an unknown value): the lines come before the log is
  // open, so the run shows and logs them once it is.
  std::vector<Text> configDoubts;
};

// The log level of those warnings: that of a value the run had to change.
constexpr uint8_t kConfigDoubtLevel = 2;

// "Running in >>> Update and Append <<< mode." for the resolved mode.
Text ModeLine(const RunSettings& s);

// What reading the configuration works on: the console it echoes the
// lines to in debug mode and polls for the abort key (and the Env it reads
// the file through), the settings it sets, and where the open file is held
// so that the end of a refused run closes it.  The console's debug flag is
// settings.debug: a DEBUG line turns the echo on for the lines after it.
struct ConfigReader {
  Console console;
  RunSettings& settings;
  FileHandle& file;  // kNoFile when closed
};

// Reads the file, applies every line, resolves the mode, shows the debug
// trailer.  Ends the run through FatalError on a missing file or a bad line,
// and when the log's name names one of the board's own files; the file then
// stays in reader.file, for the end of the run to close.
void ReadConfigFile(const ConfigReader& reader);

// ReadConfigFile for a caller that only asks whether the configuration is
// taken: the error a run would end with is returned (its line in
// settings.configLineNo) instead of unwinding, and nothing is reported.
// Empty when the configuration is taken.  An unchecked failure still
// unwinds as a RunEnd.
std::optional<FatalEnd> RefusalOfConfigFile(const ConfigReader& reader);

// Applies one line (at most 128 characters) to the settings.
void ParseConfigLine(const ConfigReader& reader, const Pstr<128>& line);

}  // namespace queldran

#endif  // QUELDRAN_CONFIG_CONFIG_FILE_H_
