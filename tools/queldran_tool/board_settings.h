// The settings of the board in the current directory, read from
// QUELDRAN.CFG by the importer's own reader, so that every subcommand
// that works on a board finds the files exactly where queldran would.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_BOARD_SETTINGS_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_BOARD_SETTINGS_H_

#include <string>
#include <vector>

#include "config/config_file.h"
#include "platform/env.h"

namespace queldran::tool {

struct BoardSettings {
  RunSettings settings;
  // Empty when queldran would take the configuration; else what it would
  // show when it refuses it ("<< ERROR >> Can't find file ..."), in UTF-8.
  std::string refusal;
  // Everything the reader showed on its way, in code page 437, and the
  // exit code of its refusal (0 when it took the configuration).
  std::vector<std::string> shown;
  int exitCode = 0;
};

// Reads the configuration as queldran would at its start.  Debug pauses
// are answered at once.  A configuration that queldran would refuse
// leaves the settings its good lines made.
BoardSettings ReadBoardSettings(Env& board);

// TBBS_PATH followed directly by the bare name, as the importer names the
// host files.
std::string HostFile(const RunSettings& settings, const std::string& bare);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_BOARD_SETTINGS_H_
