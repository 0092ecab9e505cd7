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
  // Empty when queldran would take the configuration; else the message
  // it would refuse it with ("<< ERROR >> Can't find file ..."), in UTF-8,
  // or for a read that fails unchecked the exit code it would end with.
  std::string refusal;
  // When refused: everything queldran would show up to its end (a debug
  // echo, the report), in code page 437; and the exit code of its refusal
  // (0 when it took the configuration).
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

struct Io;

// The board's lock, the one queldran holds while it runs (QUELDRAN.LCK
// beside the host files): a command that changes the board, or runs the
// importer against it, holds it from before it reads any board file until
// it ends, so that it never works on a board that a run is changing, nor
// changes one under a run.  Let go when the object goes.
//
// The host's lock belongs to the process on POSIX, and closing any handle
// of the lock file there lets it go: nothing else in the tool opens it.
class BoardLock {
 public:
  explicit BoardLock(Env& board) : board_(board) {}
  ~BoardLock();
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  // False, with the line written, when another program holds the board or
  // its lock cannot be had.  A TBBS_PATH that names no directory has no
  // board to lock: the command goes on and finds its files missing.
  bool Take(Io& io, const RunSettings& settings);

 private:
  Env& board_;
  FileHandle handle_ = kNoFile;
};

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_BOARD_SETTINGS_H_
