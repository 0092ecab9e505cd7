// QUELDRAN.CFG: key=value lines that set the run settings.
#ifndef QUELDRAN_CONFIG_CONFIG_FILE_H_
#define QUELDRAN_CONFIG_CONFIG_FILE_H_

#include <cstdint>

#include "text/pstr.h"

namespace queldran {

struct RunState;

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
  // The configuration was refused because the log's name names one of
  // the board's own files (a refusal that no single line makes).
  bool logNamesBoardFile = false;
};

// "Running in >>> Update and Append <<< mode." for the resolved mode.
Text ModeLine(const RunSettings& s);

// Reads the file, applies every line, resolves the mode, shows the debug
// trailer.  Ends the run through FatalError on a missing file or a bad line,
// and when the log's name names one of the board's own files.
void ReadConfigFile(RunState& rs);

// Applies one line (at most 128 characters) to the settings.
void ParseConfigLine(RunState& rs, const Pstr<128>& line);

}  // namespace queldran

#endif  // QUELDRAN_CONFIG_CONFIG_FILE_H_
